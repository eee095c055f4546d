// The MP3 job through the real encoder library: each input layout comes back
// from FFmpeg with its rate, channels, length and tone, channels in place
// and no click from header bytes; failures, cancel and library fallbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "media/convert/CMp3Encoder.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "support/DecodedMedia.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

namespace {

// Both helpers join a file name onto the directory named by an environment variable; LibFile looks
// one level deeper, in the lib subfolder of the build directory.
std::string ProgramFile(const char* name) { return std::string(std::getenv("LX_PROGRAM_DIR")) + "/" + name; }
std::string LibFile(const char* name) { return std::string(std::getenv("LX_BUILD_DIR")) + "/lib/" + name; }

// Reads at most the given number of bytes from the start of the file and trims the string to what
// was actually read, so a short or unopenable file yields a shorter or empty string instead of
// trailing zero bytes.
std::string Head(const std::string& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string s(bytes, '\0');
    in.read(s.data(), static_cast<std::streamsize>(bytes));
    s.resize(static_cast<std::size_t>(in.gcount()));
    return s;
}

// An encoder's header frame carries the tag Info or Xing near the start of the file; only the
// first 512 bytes are searched, so a tag placed later is not seen.
bool HasHeaderFrame(const std::string& path) {
    const std::string head = Head(path, 512);
    return head.find("Info") != std::string::npos || head.find("Xing") != std::string::npos;
}

// Gives the peak of one channel over the first seconds, bounded by the frames the decode actually
// holds; samples are interleaved, so frame i of channel c sits at i*channels+c. Example: 0.05 s at
// 22050 Hz scans 1102 frames, and a peak of 16384 gives 0.5 of 16-bit full scale.
double MaxAbs(const fixtures::DecodedMedia& m, int channel, double seconds) {
    const std::size_t frames = std::min(m.samples.size() / m.channels, std::size_t(seconds * m.sampleRate));
    int peak = 0;
    for (std::size_t i = 0; i < frames; ++i) peak = std::max(peak, std::abs(int(m.samples[i * m.channels + channel])));
    return peak / 32768.0;
}

// One input WAV shape: sample rate, channel count, bits per sample and the header length in bytes
// handed to WriteToneWav.
struct Layout {
    int rate, channels, bits, header;
};

class Mp3EncoderTest : public ::testing::TestWithParam<Layout> {
protected:
    TempDir dir;
    // Records the message boxes raised during the test; Count and Texts are checked after each
    // job.
    win::ScriptedMessageBoxes boxes;
};

TEST_P(Mp3EncoderTest, EncodesTheFileAsItIs) {
    const Layout l = GetParam();
    fixtures::Tone tone;
    tone.right = false;  // a left-only tone must stay left
    const std::string wav = fixtures::WriteToneWav(dir.File("in.wav"), l.rate, l.channels, l.bits, 2.0, tone, l.header);
    CMp3Encoder encoder;
    // LoadEncoderLibrary returns 1 only when the library and its entries were found, and every job
    // below needs that.
    ASSERT_EQ(encoder.LoadEncoderLibrary(ProgramFile("mp3_enc.so")), 1);
    std::vector<int> progress;
    const std::string mp3 = dir.File("out.mp3");
    // Each progress report is kept; LastFailure is printed only when the job does not finish with
    // kDone.
    ASSERT_EQ(encoder.EncodeMp3(FromUtf8(wav), FromUtf8(mp3), [&](int p) { progress.push_back(p); }), CMp3Encoder::kDone)
        << ToUtf8(encoder.LastFailure());
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_FALSE(progress.empty());
    // Progress may repeat a value but must never go backwards, and it must end at exactly 100.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);

    const fixtures::DecodedMedia m = fixtures::DecodeMedia(mp3);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.container, "mp3");
    ASSERT_EQ(m.streams.size(), 1u);
    EXPECT_EQ(m.streams[0].codec, "mp3");
    EXPECT_EQ(m.sampleRate, l.rate);
    EXPECT_EQ(m.channels, l.channels);
    // Length must be within 20 ms of the 2 s written, and pitch within 1 % of 440 Hz, that is 4.4
    // Hz.
    EXPECT_NEAR(m.AudioSeconds(), 2.0, 0.02);
    EXPECT_NEAR(fixtures::ToneFrequency(m, 0), 440.0, 440.0 * 0.01);
    // The header frame must be present for every layout.
    EXPECT_TRUE(HasHeaderFrame(mp3));
    // Header bytes read as samples would make a click in the first frames.
    EXPECT_LT(MaxAbs(m, 0, 0.05), tone.amplitude * 1.2);
    // For stereo the silent right channel must stay silent: left RMS above 0.25, right RMS below
    // 0.02 and a right peak under 0.05 in the first 50 ms, so swapped or mixed channels fail.
    if (l.channels == 2) {
        EXPECT_GT(fixtures::ChannelRms(m, 0), 0.25);
        EXPECT_LT(fixtures::ChannelRms(m, 1), 0.02);
        EXPECT_LT(MaxAbs(m, 1, 0.05), 0.05);
    }
}

// Covers mono and stereo, 8 and 16 bits and both header lengths; the name generator turns each
// layout into a case name such as 22050Hz_2ch_16bit_58byteHeader.
INSTANTIATE_TEST_SUITE_P(Layouts, Mp3EncoderTest,
                         ::testing::Values(Layout{22050, 2, 16, 58}, Layout{44100, 2, 16, 44}, Layout{44100, 1, 16, 58},
                                           Layout{22050, 2, 8, 58}, Layout{16000, 1, 8, 44}),
                         [](const auto& info) {
                             const Layout& l = info.param;
                             return std::to_string(l.rate) + "Hz_" + std::to_string(l.channels) + "ch_" +
                                    std::to_string(l.bits) + "bit_" + std::to_string(l.header) + "byteHeader";
                         });

TEST(Mp3EncoderJob, AHeaderWithoutSamplesGivesOnlyTheFlushAndTheTag) {
    TempDir dir;
    win::ScriptedMessageBoxes boxes;
    // A zero-length tone with a 44-byte header; the size check confirms the file holds the header
    // and no sample bytes.
    const std::string wav = fixtures::WriteToneWav(dir.File("empty.wav"), 22050, 2, 16, 0.0, {}, 44);
    ASSERT_EQ(std::filesystem::file_size(wav), 44u);
    CMp3Encoder encoder;
    ASSERT_EQ(encoder.LoadEncoderLibrary(ProgramFile("mp3_enc.so")), 1);
    ASSERT_EQ(encoder.EncodeMp3(FromUtf8(wav), FromUtf8(dir.File("empty.mp3"))), CMp3Encoder::kDone);
    EXPECT_TRUE(HasHeaderFrame(dir.File("empty.mp3")));
    // Only the encoder's flush can produce audio here, so the result must decode to under 0.1 s.
    EXPECT_LT(fixtures::DecodeMedia(dir.File("empty.mp3")).AudioSeconds(), 0.1);
}

TEST(Mp3EncoderJob, WithoutTheInfoTagEntryTheHeaderFrameIsWrittenInstead) {
    TempDir dir;
    win::ScriptedMessageBoxes boxes;
    const std::string wav = fixtures::WriteToneWav(dir.File("in.wav"), 22050, 2, 16, 1.0);
    CMp3Encoder encoder;
    // A test build of the encoder library without the info-tag entry still loads, and HasInfoTag
    // reports the entry as absent.
    ASSERT_EQ(encoder.LoadEncoderLibrary(LibFile("mp3_enc_noinfotag.so")), 1);
    EXPECT_FALSE(encoder.HasInfoTag());
    ASSERT_EQ(encoder.EncodeMp3(FromUtf8(wav), FromUtf8(dir.File("out.mp3"))), CMp3Encoder::kDone);
    // The header frame and the one-second length must still come out.
    EXPECT_TRUE(HasHeaderFrame(dir.File("out.mp3")));
    EXPECT_NEAR(fixtures::DecodeMedia(dir.File("out.mp3")).AudioSeconds(), 1.0, 0.02);
}

TEST(Mp3EncoderJob, MissingOrIncompleteLibraries) {
    TempDir dir;
    win::ScriptedMessageBoxes boxes;
    CMp3Encoder encoder;
    // Missing: no message, and a job fails cleanly without calling anything.
    EXPECT_EQ(encoder.LoadEncoderLibrary(dir.File("mp3_enc.so")), 0);
    EXPECT_EQ(boxes.Count(), 0u);
    const std::string wav = fixtures::WriteToneWav(dir.File("in.wav"), 22050, 2, 16, 0.5);
    // With nothing loaded the job returns kFailed.
    EXPECT_EQ(encoder.EncodeMp3(FromUtf8(wav), FromUtf8(dir.File("out.mp3"))), CMp3Encoder::kFailed);
    // Incomplete: another library of the program folder lacks the entries.
    boxes.Clear();
    EXPECT_EQ(encoder.LoadEncoderLibrary(ProgramFile("audio.so")), 0);
    ASSERT_EQ(boxes.Texts(), std::vector<WString>{u"Unable to get LAME interfaces"});
    EXPECT_FALSE(encoder.Ready());
}

TEST(Mp3EncoderJob, FailuresShowTheirMessage) {
    TempDir dir;
    win::ScriptedMessageBoxes boxes;
    CMp3Encoder encoder;
    ASSERT_EQ(encoder.LoadEncoderLibrary(ProgramFile("mp3_enc.so")), 1);
    const std::string wav = fixtures::WriteToneWav(dir.File("in.wav"), 22050, 2, 16, 0.5);
    // A .wav name over plain text, so the open failure is reached with a file that exists.
    std::ofstream(dir.File("text.wav")) << "not a wave file at all, just text";
    struct Case {
        std::string source, destination;
        const char16_t* message;
    } cases[] = {
        {dir.File("missing.wav"), dir.File("a.mp3"), u"Error opening"},
        {dir.File("text.wav"), dir.File("b.mp3"), u"Error opening"},
        {wav, dir.File("no/such/folder/c.mp3"), u"Error creating file"},
    };
    // Each case clears the recorded boxes first so exactly one message per case is compared; the
    // source path labels any failure.
    for (const Case& c : cases) {
        boxes.Clear();
        EXPECT_EQ(encoder.EncodeMp3(FromUtf8(c.source), FromUtf8(c.destination)), CMp3Encoder::kFailed) << c.source;
        EXPECT_EQ(boxes.Texts(), std::vector<WString>{c.message}) << c.source;
    }
}

TEST(Mp3EncoderJob, CancelStopsAndRemovesTheHalfWrittenFile) {
    TempDir dir;
    win::ScriptedMessageBoxes boxes;
    // Twenty seconds of stereo, so the job reports progress many times before it would end.
    const std::string wav = fixtures::WriteToneWav(dir.File("in.wav"), 44100, 2, 16, 20.0);
    CMp3Encoder encoder;
    ASSERT_EQ(encoder.LoadEncoderLibrary(ProgramFile("mp3_enc.so")), 1);
    std::atomic<bool> cancel{false};
    int calls = 0;
    const std::string mp3 = dir.File("out.mp3");
    EXPECT_EQ(encoder.EncodeMp3(FromUtf8(wav), FromUtf8(mp3),
                                [&](int) {
                                    // Cancel is raised inside the third progress report; calls
                                    // staying at 3 shows that no further report follows once the
                                    // flag is set.
                                    if (++calls == 3) cancel = true;
                                },
                                &cancel),
              CMp3Encoder::kFailed);
    EXPECT_TRUE(encoder.Cancelled());
    EXPECT_EQ(calls, 3);
    // A cancelled job returns kFailed, reports itself cancelled, leaves no output file and shows
    // no message.
    EXPECT_FALSE(std::filesystem::exists(mp3));
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
