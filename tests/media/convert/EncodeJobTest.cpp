// The conversion jobs on generated inputs (tone WAV, test-pattern AVI with and
// without audio, a corrupt file): every output is read back with FFmpeg for
// its container, codecs, rate, channels, length and tone, with the left-only
// tone still left. Failures set the failure flag and leave no file; Cancel
// stops a running job promptly and leaves no file either.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "media/convert/CEncodeJob.h"
#include "media/convert/EncodeGlobals.h"
#include "platform/base/Module.h"
#include "platform/media/MediaPlatform.h"
#include "platform/video/CaptureGraphBuilder.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "support/DecodedMedia.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace {

using Outcome = CEncodeJob::Outcome;

// The tone's frequency away from the ends, where a lossy codec's delay and
// padding hold near-silence whose noise would count as crossings.
double Frequency(const fixtures::DecodedMedia& m, int channel) {
    // Copies the decoded media and cuts 0.3 s off its end: 10 s of 44,100 Hz stereo keeps 9.7 ×
    // 44,100 × 2 = 855,540 samples. Media under 0.3 s keeps none.
    fixtures::DecodedMedia inner = m;
    const double keep = std::max(0.0, m.AudioSeconds() - 0.3);
    inner.samples.resize(std::size_t(keep * m.sampleRate) * std::size_t(m.channels));
    return fixtures::ToneFrequency(inner, channel, 0.2);
}

// Lossy codecs add a fixed delay (about 50 ms for MP3 without a gapless
// tag), so the lossy cases use inputs long enough for 1 % to hold it.
void ExpectSeconds(double actual, double expected) { EXPECT_NEAR(actual, expected, expected * 0.01); }

// The largest sample of the channel in the first 50 ms: header bytes read as
// samples would show as a click far above the tone's 0.5.
double StartPeak(const fixtures::DecodedMedia& m, int channel) {
    // Takes at most a twentieth of a second of frames: 44,100 / 20 = 2,205 frames, or fewer when
    // the media is shorter. Samples are interleaved, so frame i of the channel sits at i ×
    // channels + channel. The peak is divided by 32,768 so that full scale is 1.0.
    const std::size_t frames = std::min(m.samples.size() / std::size_t(m.channels), std::size_t(m.sampleRate / 20));
    int peak = 0;
    for (std::size_t i = 0; i < frames; ++i) peak = std::max(peak, std::abs(int(m.samples[i * m.channels + channel])));
    return peak / 32768.0;
}

// Before each test, sets a COM registry file inside the test's own temporary folder, points the
// program folder at LX_PROGRAM_DIR, and registers the media platform and the capture graph
// builder. The scripted boxes collect the texts of the message boxes a job raises.
class EncodeJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LX_COM_REGISTRY", dir.File("registry").c_str(), 1);
        OverrideProgramFolder(std::getenv("LX_PROGRAM_DIR"));
        media::RegisterMediaPlatform();
        video::RegisterCaptureGraphBuilder();
    }
    // Clears the override, so a test that points the program folder elsewhere, as the
    // missing-library test does, does not affect the next test.
    void TearDown() override { OverrideProgramFolder(""); }

    // The tone is on the left channel only, so the right channel shows whether a conversion keeps
    // the channels in place.
    std::string LeftToneWav(const char* name, double seconds, int rate = 44100, int channels = 2, int bits = 16) {
        fixtures::Tone tone;
        tone.right = false;
        return fixtures::WriteToneWav(dir.File(name), rate, channels, bits, seconds, tone);
    }
    std::string Avi(const char* name, fixtures::AviSpec spec) {
        const std::string path = dir.File(name);
        fixtures::WriteTestAvi(path, spec);
        return path;
    }
    // A RIFF signature followed by bytes that form no media; the failure cases use it where they
    // need an unreadable source.
    std::string Corrupt() {
        const std::string path = dir.File("corrupt.avi");
        std::ofstream out(path, std::ios::binary);
        out << "RIFF\x10\x00\x00\x00" "AVI LIST garbage that is no media at all";
        for (int i = 0; i < 2000; ++i) out.put(char(i * 7));
        return path;
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    // Runs the job, keeping the progress it reported.
    Outcome Run(CEncodeJob& job, const std::string& in, const std::string& out) {
        // Progress is cleared first, so each run's checks see only its own reports.
        job.m_strSource = FromUtf8(in);
        job.m_strDest = FromUtf8(out);
        progress.clear();
        return job.RunJob([this](int p) { progress.push_back(p); });
    }
    // Every report must be a percentage in 0..100; an empty list passes.
    void ExpectProgressSane() {
        for (int p : progress) {
            EXPECT_GE(p, 0);
            EXPECT_LE(p, 100);
        }
    }

    TempDir dir;
    win::ScriptedMessageBoxes boxes;
    std::vector<int> progress;
};

struct PcmCase {
    int channels, rate, bits;
};

// One left-tone source is converted to four formats in turn. Each run must finish, report 100
// last, set the finish event, and leave the last-WAV globals at the wanted rate and channels.
TEST_F(EncodeJobTest, PcmJobWritesTheWantedFormatWithTheToneInPlace) {
    const std::string in = LeftToneWav("in.wav", 3.0);
    for (PcmCase c : {PcmCase{2, 22050, 16}, PcmCase{1, 11025, 8}, PcmCase{2, 44100, 16}, PcmCase{2, 8000, 8}}) {
        SCOPED_TRACE(c.rate);
        CEncodeJob job;
        job.m_nJobType = 0;
        job.m_strAudioCompressor = u"PCM";
        job.m_nChannels = c.channels;
        job.m_nSamplesPerSec = c.rate;
        job.m_nBitsPerSample = c.bits;
        Event finished(true, false);
        job.m_pFinishEvent = &finished;
        const std::string out = dir.File("out.wav");
        ASSERT_EQ(Run(job, in, out), Outcome::Done);
        EXPECT_FALSE(job.m_bFailed);
        EXPECT_FALSE(job.m_bCancel);
        EXPECT_TRUE(finished.IsSet());
        EXPECT_EQ(g_nLastWavRate, c.rate);
        EXPECT_EQ(g_nLastWavChannels, c.channels);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 100);
        ExpectProgressSane();

        const auto m = fixtures::DecodeMedia(out);
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.container, "wav");
        ASSERT_EQ(m.streams.size(), 1u);
        // 8-bit output is read as unsigned PCM, and 16-bit output as signed little-endian.
        EXPECT_EQ(m.streams[0].codec, c.bits == 8 ? "pcm_u8" : "pcm_s16le");
        EXPECT_EQ(m.sampleRate, c.rate);
        EXPECT_EQ(m.channels, c.channels);
        ExpectSeconds(m.AudioSeconds(), 3.0);
        EXPECT_NEAR(fixtures::ToneFrequency(m, 0), 440.0, 4.4);
        // Mono mixes the left-only tone at half its level.
        EXPECT_GT(fixtures::ChannelRms(m, 0), c.channels == 2 ? 0.3 : 0.15);
        if (c.channels == 2) EXPECT_LT(fixtures::ChannelRms(m, 1), 0.01);  // left stays left
        EXPECT_LT(StartPeak(m, 0), 0.6);
    }
}

// No rate or channels are set, so the result takes the codec's format. The 10 s input keeps the
// codec's delay of about 50 ms inside 1 %, which is 0.1 s.
TEST_F(EncodeJobTest, MpegLayer3ThroughTheGraphWritesMp3InWave) {
    const std::string in = LeftToneWav("in.wav", 10.0, 22050);
    CEncodeJob job;
    job.m_strAudioCompressor = u"MPEG Layer-3";
    const std::string out = dir.File("out.wav");
    ASSERT_EQ(Run(job, in, out), Outcome::Done);
    const auto m = fixtures::DecodeMedia(out);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.container, "wav");
    ASSERT_EQ(m.streams.size(), 1u);
    EXPECT_EQ(m.streams[0].codec, "mp3");
    EXPECT_EQ(m.sampleRate, 44100);  // the codec's 2-channel 44,100 Hz format
    EXPECT_EQ(m.channels, 2);
    ExpectSeconds(m.AudioSeconds(), 10.0);
    EXPECT_NEAR(Frequency(m, 0), 440.0, 4.4);
    // Left-only input must stay left: silence on the right and the tone on the left.
    EXPECT_LT(fixtures::ChannelRms(m, 1, 0.2), 0.02);
    EXPECT_GT(fixtures::ChannelRms(m, 0, 0.2), 0.2);
}

// With the encoder library, a lower-case name is accepted, and the output is an MP3 file at the
// input's 22,050 Hz. The finish event must still be set.
TEST_F(EncodeJobTest, MpegLayer3WithTheEncoderLibraryBuildsNoGraph) {
    const std::string in = LeftToneWav("in.wav", 3.0, 22050);
    CEncodeJob job;
    job.m_strAudioCompressor = u"mpeg layer-3";
    job.m_bUseLame = true;
    Event finished(true, false);
    job.m_pFinishEvent = &finished;
    const std::string out = dir.File("out.mp3");
    ASSERT_EQ(Run(job, in, out), Outcome::Done);
    EXPECT_TRUE(finished.IsSet());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0);  // the bar is reset after the encoding
    const auto m = fixtures::DecodeMedia(out);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.container, "mp3");
    EXPECT_EQ(m.sampleRate, 22050);
    EXPECT_EQ(m.channels, 2);
    ExpectSeconds(m.AudioSeconds(), 3.0);
    EXPECT_NEAR(Frequency(m, 0), 440.0, 4.4);
    EXPECT_LT(fixtures::ChannelRms(m, 1, 0.2), 0.02);
    EXPECT_LT(StartPeak(m, 0), 0.6);
    // The left-only input leaves the right channel near silence, so its start peak must stay under
    // 0.05.
    EXPECT_LT(StartPeak(m, 1), 0.05);
}

// Only the sound of the 660 Hz test AVI is taken: the output holds one PCM stream at the wanted
// 22,050 Hz stereo.
TEST_F(EncodeJobTest, AudioJobTakesTheSoundOfAVideoFile) {
    fixtures::AviSpec spec;
    spec.seconds = 3.0;
    spec.toneHz = 660.0;
    const std::string in = Avi("in.avi", spec);
    CEncodeJob job;
    job.m_strAudioCompressor = u"PCM";
    job.m_nChannels = 2;
    job.m_nSamplesPerSec = 22050;
    const std::string out = dir.File("out.wav");
    ASSERT_EQ(Run(job, in, out), Outcome::Done);
    const auto m = fixtures::DecodeMedia(out);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.container, "wav");
    ASSERT_EQ(m.streams.size(), 1u);
    EXPECT_EQ(m.streams[0].codec, "pcm_s16le");
    EXPECT_EQ(m.sampleRate, 22050);
    EXPECT_EQ(m.channels, 2);
    ExpectSeconds(m.AudioSeconds(), 3.0);
    EXPECT_NEAR(fixtures::ToneFrequency(m, 0), 660.0, 6.6);
}

// An empty folder as program folder leaves the encoder library unfound. Ready is then false, and
// the job fails with one box and no output.
TEST_F(EncodeJobTest, MissingEncoderLibraryFailsCleanly) {
    TempDir empty;
    OverrideProgramFolder(empty.File(""));
    CEncodeJob job;
    EXPECT_FALSE(job.Mp3Encoder().Ready());
    job.m_strAudioCompressor = u"MPEG Layer-3";
    job.m_bUseLame = true;
    const std::string out = dir.File("out.mp3");
    EXPECT_EQ(Run(job, LeftToneWav("in.wav", 1.0), out), Outcome::Failed);
    EXPECT_TRUE(job.m_bFailed);
    EXPECT_FALSE(job.m_bCancel);
    EXPECT_FALSE(Exists(out));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Unable to get LAME interfaces");
}

// 0.2 s of 22,050 Hz mono 16-bit data is 0.2 × 22,050 × 2 = 8,820 bytes, well under 88,200. PCM
// keeps the length to within 2 ms.
TEST_F(EncodeJobTest, ShortSourceHasNoEstimateAndStillConverts) {
    // Under 88,200 bytes the fallback estimate is 0: no division by it.
    CEncodeJob job;
    job.m_strAudioCompressor = u"PCM";
    const std::string out = dir.File("out.wav");
    ASSERT_EQ(Run(job, LeftToneWav("in.wav", 0.2, 22050, 1, 16), out), Outcome::Done);
    const auto m = fixtures::DecodeMedia(out);
    ASSERT_TRUE(m.ok);
    EXPECT_NEAR(m.AudioSeconds(), 0.2, 0.002);
}

// Progress must never go back and must end at 100. The video stream comes first at width 64, and
// the audio comes second.
TEST_F(EncodeJobTest, AviJobWritesVideoAndMpegLayer3) {
    fixtures::AviSpec spec;
    spec.seconds = 10.0;
    const std::string in = Avi("in.avi", spec);
    CEncodeJob job;
    job.m_nJobType = 1;
    job.m_strAudioCompressor = u"MPEG Layer-3";
    job.m_strVideoCompressor = u"Microsoft MPEG-4 Video Codec V3";
    const std::string out = dir.File("out.avi");
    ASSERT_EQ(Run(job, in, out), Outcome::Done);
    EXPECT_FALSE(job.m_bFailed);
    ExpectProgressSane();
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    const auto m = fixtures::DecodeMedia(out);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.container, "avi");
    ASSERT_EQ(m.streams.size(), 2u);
    EXPECT_EQ(m.streams[0].codec, "msmpeg4v3");
    EXPECT_EQ(m.streams[0].width, 64);
    ExpectSeconds(m.streams[0].seconds, 10.0);
    EXPECT_EQ(m.streams[1].codec, "mp3");
    EXPECT_EQ(m.sampleRate, 22050);  // the codec keeps its input's rate
    EXPECT_EQ(m.channels, 2);
    ExpectSeconds(m.AudioSeconds(), 10.0);
    EXPECT_NEAR(Frequency(m, 0), 440.0, 4.4);
}

// A source without sound gives a video-only AVI, even though an audio compressor is named.
TEST_F(EncodeJobTest, AviJobWithoutAudioWritesVideoOnly) {
    fixtures::AviSpec spec;
    spec.seconds = 3.0;
    spec.audio = false;
    const std::string in = Avi("in.avi", spec);
    CEncodeJob job;
    job.m_nJobType = 1;
    job.m_strAudioCompressor = u"MPEG Layer-3";
    job.m_strVideoCompressor = u"Microsoft MPEG-4 Video Codec V3";
    const std::string out = dir.File("out.avi");
    ASSERT_EQ(Run(job, in, out), Outcome::Done);
    const auto m = fixtures::DecodeMedia(out, false);
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(m.streams.size(), 1u);
    EXPECT_EQ(m.streams[0].codec, "msmpeg4v3");
    ExpectSeconds(m.streams[0].seconds, 3.0);
}

// Type 2 writes sound only and type 3 writes sound and video, both in ASF, and each holds 10 s of
// the 440 Hz tone.
TEST_F(EncodeJobTest, WindowsMediaJobsWriteAudioOnlyAndAudioVideo) {
    fixtures::AviSpec spec;
    spec.seconds = 10.0;
    const std::string in = Avi("in.avi", spec);
    for (int type : {2, 3}) {
        SCOPED_TRACE(type);
        CEncodeJob job;
        job.m_nJobType = type;
        const std::string out = dir.File(type == 2 ? "out.wma" : "out.wmv");
        ASSERT_EQ(Run(job, in, out), Outcome::Done);
        EXPECT_FALSE(job.m_bFailed);
        ExpectProgressSane();
        const auto m = fixtures::DecodeMedia(out);
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.container, "asf");
        EXPECT_EQ(m.CountOf("audio"), 1);
        EXPECT_EQ(m.CountOf("video"), type == 2 ? 0 : 1);
        ExpectSeconds(m.AudioSeconds(), 10.0);
        EXPECT_NEAR(Frequency(m, 0), 440.0, 4.4);
    }
}

// Each case must fail, set the failure flag, leave no output and raise at least one box. The first
// box's text is compared only where the case gives one.
TEST_F(EncodeJobTest, FailuresAreReportedAndLeaveNoFile) {
    const std::string corrupt = Corrupt();
    fixtures::AviSpec noAudio;
    noAudio.audio = false;
    const std::string silent = Avi("silent.avi", noAudio);
    const std::string tone = LeftToneWav("tone.wav", 1.0);
    struct Case {
        int type;
        std::string source;
        const char16_t* video;
        const char16_t* message;  // the first box, when it must be exactly this
    };
    const std::vector<Case> cases = {
        {0, corrupt, u"", nullptr},  // the media error of the failed connection
        {0, silent, u"", nullptr},
        {0, dir.File("missing.wav"), u"", u"Could not add source filter!"},
        {1, corrupt, u"Microsoft MPEG-4 Video Codec V3", u"Cannot connect up video chain"},
        {1, tone, u"Microsoft MPEG-4 Video Codec V3", u"Cannot connect up video chain"},
        {1, silent, u"No Such Codec", nullptr},
        {1, dir.File("missing.avi"), u"Microsoft MPEG-4 Video Codec V3",
         u"The specified input file does not exist.\r\n\r\nPlease provide a valid media filename."},
        {2, corrupt, u"", u"Failed to render source file!"},
        {3, tone, u"", u"Failed to render source file!"},  // profile 10 needs video too
        {2, dir.File("missing.avi"), u"",
         u"The specified input file does not exist.\r\n\r\nPlease provide a valid media filename."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.source);
        // Boxes are cleared for each case, so the first text belongs to this case.
        boxes.Clear();
        CEncodeJob job;
        job.m_nJobType = c.type;
        // Type 0 uses PCM and the others use MPEG Layer-3. These cases therefore fail on the
        // source, the chain or the video codec, not on a missing audio compressor.
        job.m_strAudioCompressor = c.type == 0 ? u"PCM" : u"MPEG Layer-3";
        job.m_strVideoCompressor = c.video;
        const std::string out = dir.File("out.bin");
        EXPECT_EQ(Run(job, c.source, out), Outcome::Failed);
        EXPECT_TRUE(job.m_bFailed);
        EXPECT_FALSE(job.m_bCancel);
        EXPECT_FALSE(Exists(out));
        ASSERT_GE(boxes.Count(), 1u);
        if (c.message) EXPECT_EQ(boxes.Texts()[0], c.message);
    }
}

TEST_F(EncodeJobTest, AnUnwritableDestinationEndsTheRunAsAFailure) {
    // The writer fails once the graph runs: every job must end on that, not
    // wait for a completion that never comes.
    fixtures::AviSpec spec;
    spec.seconds = 2.0;
    const std::string avi = Avi("in.avi", spec);
    const std::string wav = LeftToneWav("in.wav", 2.0);
    // The folder does not exist, so the output can never be created.
    const std::string out = dir.File("no such folder") + "/out.bin";
    for (int type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        boxes.Clear();
        CEncodeJob job;
        job.m_nJobType = type;
        job.m_strAudioCompressor = type == 0 ? u"PCM" : u"MPEG Layer-3";
        job.m_strVideoCompressor = u"Microsoft MPEG-4 Video Codec V3";
        job.m_strSource = FromUtf8(type == 0 ? wav : avi);
        job.m_strDest = FromUtf8(out);
        std::atomic<bool> ended{false};
        Outcome outcome = Outcome::NoJob;
        // The job runs on its own thread, so a hang shows up as ended still being false once
        // WaitUntil gives up, rather than as a test that never returns. The outcome is read only
        // after join.
        std::thread worker([&] {
            outcome = job.RunJob();
            ended = true;
        });
        testwait::WaitUntil([&] { return ended.load(); });
        if (!ended) job.Cancel();  // a hang: unblock the worker so the test can fail
        worker.join();
        EXPECT_EQ(outcome, Outcome::Failed);
        EXPECT_TRUE(job.m_bFailed);
        EXPECT_GE(boxes.Count(), 1u);
        EXPECT_FALSE(Exists(out));
    }
}

// Lower-case pcm matches no compressor for either type and gives NoCompressor, with one box and no
// file. Type 7 is no job at all.
TEST_F(EncodeJobTest, UnknownCompressorLeavesTheJobOpen) {
    for (int type : {0, 1}) {
        boxes.Clear();
        CEncodeJob job;
        job.m_nJobType = type;
        job.m_strAudioCompressor = u"pcm";  // names compare with letter case
        const std::string out = dir.File("out.bin");
        EXPECT_EQ(Run(job, LeftToneWav("in.wav", 1.0), out), Outcome::NoCompressor);
        EXPECT_FALSE(Exists(out));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Texts()[0], u"Not found audio compressor!");
    }
    CEncodeJob job;
    job.m_nJobType = 7;
    EXPECT_EQ(Run(job, LeftToneWav("in.wav", 1.0), dir.File("out.bin")), Outcome::NoJob);
}

// Runs the job on a thread, cancels it after its first progress report and
// measures how long it takes to return.
struct CancelRun {
    Outcome outcome = Outcome::NoJob;
    bool cancelled = false;  // false: the job ended before it reported progress
    // Measured only when cancelled is true.
    double secondsToStop = 0;
};

// The worker's progress callback and the worker's end both set a flag under the mutex and notify.
// The caller waits up to 60 s for either one. Only if the job is still running does it record the
// time, cancel, and wait up to 60 s more for the end.
CancelRun CancelMidJob(CEncodeJob& job) {
    std::mutex m;
    std::condition_variable cv;
    bool reported = false, ended = false;
    CancelRun r;
    std::thread worker([&] {
        const Outcome o = job.RunJob([&](int) {
            std::lock_guard lock(m);
            reported = true;
            cv.notify_all();
        });
        std::lock_guard lock(m);
        r.outcome = o;
        ended = true;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    cv.wait_for(lock, std::chrono::seconds(60), [&] { return reported || ended; });
    if (!ended) {
        const auto t0 = std::chrono::steady_clock::now();
        // The mutex is released during Cancel, so the worker can still take it to report progress
        // or its end while Cancel runs.
        lock.unlock();
        job.Cancel();
        lock.lock();
        cv.wait_for(lock, std::chrono::seconds(60), [&] { return ended; });
        r.secondsToStop = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.cancelled = true;
    }
    // Released before join: if the 60 s wait runs out, the worker still needs the mutex to record
    // its outcome.
    lock.unlock();
    worker.join();
    return r;
}

// Long inputs, a 600 s WAV and a 60 s 320 × 240 AVI, keep each job running past its first progress
// report, so every case can be cancelled mid-job. The cases are MP3 through the graph and through
// the encoder library, AVI, and both Windows Media types.
TEST_F(EncodeJobTest, CancelStopsEveryJobAndLeavesNoFile) {
    fixtures::AviSpec spec;
    spec.seconds = 60.0;
    spec.width = 320;
    spec.height = 240;
    const std::string avi = Avi("long.avi", spec);
    const std::string wav = LeftToneWav("long.wav", 600.0);
    struct Case {
        int type;
        const char16_t* codec;
        bool lame;
        std::string source;
    };
    for (const Case& c : {Case{0, u"MPEG Layer-3", false, wav}, Case{0, u"MPEG Layer-3", true, wav},
                          Case{1, u"MPEG Layer-3", false, avi}, Case{2, u"", false, avi}, Case{3, u"", false, avi}}) {
        // Labels the case as type × 10 + library: 0 and 1 for the two MP3 routes, and 10, 20 and
        // 30 for the rest.
        SCOPED_TRACE(c.type * 10 + c.lame);
        CEncodeJob job;
        job.m_nJobType = c.type;
        job.m_strAudioCompressor = c.codec;
        job.m_strVideoCompressor = u"Microsoft MPEG-4 Video Codec V3";
        job.m_bUseLame = c.lame;
        job.m_strSource = FromUtf8(c.source);
        const std::string out = dir.File("out.bin");
        job.m_strDest = FromUtf8(out);
        const CancelRun r = CancelMidJob(job);
        ASSERT_TRUE(r.cancelled) << "the job ended before it could be cancelled";
        std::printf("job %d%s stopped %.3f s after Cancel\n", c.type, c.lame ? " (encoder library)" : "", r.secondsToStop);
        EXPECT_EQ(r.outcome, Outcome::Cancelled);
        EXPECT_TRUE(job.m_bCancel);
        EXPECT_FALSE(job.m_bFailed);
        EXPECT_FALSE(Exists(out));
        EXPECT_LT(r.secondsToStop, 20.0);  // promptly (about 0.1 s); generous for a loaded machine
    }
}

}  // namespace
