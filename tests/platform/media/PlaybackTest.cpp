// Every generated kind through RenderFile: the splitter and the decoders
// give the tone's frequency, the file's duration and RGB frames; seeking and
// rates give the right times and amounts; the kinds nobody plays fail.
#include "MediaGraphFixture.h"

#include <chrono>
#include <thread>

#include "platform/dshow/DShowErrors.h"
#include "support/WaitUntil.h"

namespace {

constexpr double kSeconds = 4.0;

// Within 1% of the tone's length or of the length the container states
// (which holds the codec's padding where the container keeps no trim).
::testing::AssertionResult LengthMatches(double got, double tone, double file, double tolerance = -1) {
    const double tTone = tolerance >= 0 ? tolerance : tone * 0.01;
    const double tFile = tolerance >= 0 ? tolerance : file * 0.01;
    if (std::abs(got - tone) <= tTone || std::abs(got - file) <= tFile) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " s is neither near " << tone << " s nor " << file << " s";
}

class PlaybackTest : public MediaGraphFixture {};

TEST_F(PlaybackTest, EveryKindPlaysTheToneForTheFilesDuration) {
    for (const FixtureKind& kind : PlaybackKinds()) {
        SCOPED_TRACE(kind.file);
        const std::string path = Fixture(kind.file, kind.spec);
        NewGraph();
        HRESULT hr = RenderWithCatchers(path);
        ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
        ASSERT_NE(pcm_, nullptr);
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        // The file's duration holds the codec's padding (a frame or two) beside the 4 s of tone.
        LONGLONG duration = 0;
        EXPECT_EQ(seeking_->GetDuration(&duration), S_OK);
        const double fileSeconds = double(duration) / UNITS;
        EXPECT_NEAR(fileSeconds, kSeconds, 0.1);
        EXPECT_NEAR(pcm_->Frequency(), 440.0, 440.0 * 0.01);
        EXPECT_TRUE(LengthMatches(pcm_->Seconds(), kSeconds, fileSeconds));
        EXPECT_TRUE(LengthMatches(double(pcm_->LastStop()) / UNITS, kSeconds, fileSeconds));
        if (kind.spec.video != AV_CODEC_ID_NONE) {
            ASSERT_NE(rgb_, nullptr);
            EXPECT_NEAR(rgb_->Frames(), kSeconds * 25, 2);
        } else {
            EXPECT_EQ(rgb_, nullptr);
        }
    }
}

TEST_F(PlaybackTest, VideoFramesArriveAsBottomUpRgb) {
    FixtureSpec spec;
    spec.container = "avi";
    spec.audio = AV_CODEC_ID_MP3;
    spec.video = AV_CODEC_ID_MSMPEG4V3;
    spec.seconds = 1.0;
    const std::string path = Fixture("clip.avi", spec);
    ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(path)));
    ASSERT_NE(rgb_, nullptr);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    const BITMAPINFOHEADER bih = rgb_->Header();
    ASSERT_EQ(bih.biWidth, 160);
    ASSERT_EQ(bih.biHeight, 120);  // positive: bottom-up
    const std::vector<std::uint8_t> frame = rgb_->LastFrame();
    ASSERT_EQ(frame.size(), DibImageSize(bih));
    const std::size_t stride = ((160 * bih.biBitCount + 31) / 32) * 4;
    const std::size_t px = bih.biBitCount / 8;
    auto luma = [&](int x, int row) { return frame[static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x) * px + 1]; };
    // Row 0 of the buffer is the bottom of the picture: dark left, bright right.
    EXPECT_LT(luma(20, 10), 70);
    EXPECT_GT(luma(140, 10), 170);
    // The last rows are the grey top quarter.
    EXPECT_NEAR(luma(20, 115), 120, 25);
    EXPECT_NEAR(luma(140, 115), 120, 25);
}

TEST_F(PlaybackTest, SeekToTheMiddleAndRatesGiveTheRightTimesAndAmounts) {
    const std::vector<FixtureKind> kinds = {PlaybackKinds()[0], PlaybackKinds()[1], PlaybackKinds()[2]};
    for (const FixtureKind& kind : kinds) {
        const std::string path = Fixture(kind.file, kind.spec);
        struct Case {
            double start, rate;
        };
        for (Case c : {Case{2.0, 1.0}, Case{0.0, 2.0}, Case{0.0, 0.5}, Case{1.0, 2.0}}) {
            SCOPED_TRACE(std::string(kind.file) + " start " + std::to_string(c.start) + " rate " + std::to_string(c.rate));
            NewGraph();
            ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(path)));
            ASSERT_NE(pcm_, nullptr);
            LONGLONG duration = 0;
            ASSERT_EQ(seeking_->GetDuration(&duration), S_OK);
            LONGLONG start = static_cast<LONGLONG>(c.start * UNITS);
            ASSERT_EQ(seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
            ASSERT_EQ(seeking_->SetRate(c.rate), S_OK);
            EXPECT_EQ(RunToEnd(), EC_COMPLETE);
            const double media = double(duration) / UNITS - c.start;
            // Within 1% of the whole file (a codec frame of padding at the end).
            const double tolerance = double(duration) / UNITS * 0.01;
            EXPECT_TRUE(LengthMatches(pcm_->Seconds(), kSeconds - c.start, media, tolerance));
            EXPECT_NEAR(double(pcm_->FirstStart()) / UNITS, 0.0, 0.03);
            EXPECT_TRUE(LengthMatches(double(pcm_->LastStop()) / UNITS * c.rate, kSeconds - c.start, media, tolerance));
            EXPECT_NEAR(pcm_->Frequency(), 440.0, 440.0 * 0.01);
        }
    }
}

TEST_F(PlaybackTest, MidiCdTracksAndPlayListsFailWithAClearError) {
    for (const char* name : {"song.mid", "song.RMI", "track01.cda", "list.m3u", "list.asx", "list.ram"}) {
        SCOPED_TRACE(name);
        const std::string path = WriteFile(tmp_.File(name), "not played");
        std::string why;
        EXPECT_EQ(media::CheckPlayableKind(FromUtf8(path), &why), VFW_E_UNSUPPORTED_STREAM);
        EXPECT_FALSE(why.empty());
        const WString file = FromUtf8(path);
        EXPECT_EQ(graph_->RenderFile(file.c_str(), nullptr), VFW_E_UNSUPPORTED_STREAM);
    }
    const WString missing = FromUtf8(tmp_.File("missing.wav"));
    EXPECT_TRUE(FAILED(graph_->RenderFile(missing.c_str(), nullptr)));
    const WString garbage = FromUtf8(WriteFile(tmp_.File("garbage.avi"), std::string(4096, 'x')));
    EXPECT_TRUE(FAILED(graph_->RenderFile(garbage.c_str(), nullptr)));
}

}  // namespace

namespace {

TEST_F(PlaybackTest, AStoppedGraphPlaysFromTheStartAgain) {
    for (int k : {0, 2}) {  // tone.wav, clip.avi
        const FixtureKind kind = PlaybackKinds()[static_cast<std::size_t>(k)];
        SCOPED_TRACE(kind.file);
        const std::string path = Fixture(kind.file, kind.spec);
        NewGraph();
        ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(path)));
        ASSERT_NE(pcm_, nullptr);
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        const double first = pcm_->Seconds();
        pcm_->Clear();
        LONGLONG zero = 0;
        ASSERT_EQ(seeking_->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        EXPECT_NEAR(pcm_->Seconds(), first, 0.001);
        EXPECT_NEAR(pcm_->Frequency(), 440.0, 4.4);
    }
}

}  // namespace

namespace {

// The other kinds of lesson files FFmpeg can write here: MPEG audio and
// elementary video, VCD, VOB and transport streams, RealMedia, the other
// names of the AIFF, AU and QuickTime kinds.
TEST_F(PlaybackTest, TheOtherKindsPlay) {
    struct Kind {
        const char* file;
        const char* container;
        AVCodecID audio;
        AVCodecID video;
        int rate;
        int channels;
    };
    const Kind kinds[] = {
        {"tone.mp2", "mp2", AV_CODEC_ID_MP2, AV_CODEC_ID_NONE, 44100, 2},
        {"tone.mpa", "mp2", AV_CODEC_ID_MP2, AV_CODEC_ID_NONE, 44100, 2},
        {"tone.m2a", "mp2", AV_CODEC_ID_MP2, AV_CODEC_ID_NONE, 44100, 2},
        {"clip.mpv", "mpeg1video", AV_CODEC_ID_NONE, AV_CODEC_ID_MPEG1VIDEO, 0, 0},
        {"clip.m2v", "mpeg2video", AV_CODEC_ID_NONE, AV_CODEC_ID_MPEG2VIDEO, 0, 0},
        {"clip.dat", "vcd", AV_CODEC_ID_MP2, AV_CODEC_ID_MPEG1VIDEO, 44100, 2},
        {"clip.vob", "vob", AV_CODEC_ID_MP2, AV_CODEC_ID_MPEG2VIDEO, 48000, 2},
        {"clip.mpeg", "mpegts", AV_CODEC_ID_MP2, AV_CODEC_ID_MPEG2VIDEO, 48000, 2},
        {"tone.rm", "rm", AV_CODEC_ID_RA_144, AV_CODEC_ID_NONE, 8000, 1},
        {"tone.snd", "au", AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_NONE, 22050, 1},
        {"tone.aifc", "aiff", AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_NONE, 22050, 1},
        {"clip.qt", "mov", AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_MJPEG, 22050, 2},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        FixtureSpec spec;
        spec.container = k.container;
        spec.audio = k.audio;
        spec.video = k.video;
        spec.sampleRate = k.rate ? k.rate : 44100;
        spec.channels = k.channels ? k.channels : 2;
        spec.seconds = 2.0;
        const std::string path = Fixture(k.file, spec);
        NewGraph();
        ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(path)));
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        if (k.audio != AV_CODEC_ID_NONE) {
            ASSERT_NE(pcm_, nullptr);
            EXPECT_NEAR(pcm_->Seconds(), 2.0, 0.08);
            if (k.audio != AV_CODEC_ID_RA_144) EXPECT_NEAR(pcm_->Frequency(), 440.0, 4.4);  // a speech codec: length only
        } else {
            EXPECT_EQ(pcm_, nullptr);
        }
        if (k.video != AV_CODEC_ID_NONE) {
            ASSERT_NE(rgb_, nullptr);
            EXPECT_NEAR(rgb_->Frames(), 50, 3);
        } else {
            EXPECT_EQ(rgb_, nullptr);
        }
    }
}

}  // namespace

namespace {

// A seek while the graph runs on its clock: the splitter flushes every
// stream and plays on from the new position to the end.
TEST_F(PlaybackTest, SeekWhileRunningFlushesAndPlaysOnFromThere) {
    for (int k : {0, 2}) {  // tone.wav, clip.avi
        const FixtureKind kind = PlaybackKinds()[static_cast<std::size_t>(k)];
        SCOPED_TRACE(kind.file);
        const std::string path = Fixture(kind.file, kind.spec);
        NewGraph();
        ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(path)));
        ASSERT_NE(pcm_, nullptr);
        ASSERT_EQ(control_->Run(), S_OK);
        testwait::WaitUntil([&] { return pcm_->RenderedCount() >= 3; });
        ASSERT_GE(pcm_->RenderedCount(), 3);
        LONGLONG target = 3 * UNITS;
        ASSERT_EQ(seeking_->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
        pcm_->Clear();
        long code = 0;
        EXPECT_EQ(events_->WaitForCompletion(60000, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        LONGLONG position = 0;
        EXPECT_EQ(seeking_->GetCurrentPosition(&position), S_OK);
        control_->Stop();
        // What came after the seek: about the last second, from stream time 0.
        EXPECT_NEAR(pcm_->Seconds(), 1.0, 0.1);
        EXPECT_NEAR(double(pcm_->LastStop()) / UNITS, 1.0, 0.1);
        EXPECT_NEAR(double(position) / UNITS, 4.0, 0.1);
        EXPECT_NEAR(pcm_->Frequency(), 440.0, 4.4);
    }
}

}  // namespace

namespace {

// A rate change while the graph runs: the position reached stays, the rest
// of the file plays at the new rate and the graph ends at the file's end.
TEST_F(PlaybackTest, RateChangeWhileRunningKeepsThePositionAndPlaysTheRest) {
    const FixtureKind kind = PlaybackKinds()[0];  // tone.wav, 4 s
    const std::string path = Fixture(kind.file, kind.spec);
    ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(path)));
    ASSERT_NE(pcm_, nullptr);
    ASSERT_EQ(control_->Run(), S_OK);
    LONGLONG before = 0;
    testwait::WaitUntil([&] {
        seeking_->GetCurrentPosition(&before);
        return before >= UNITS;
    });
    ASSERT_EQ(seeking_->SetRate(2.0), S_OK);
    LONGLONG after = 0;
    EXPECT_EQ(seeking_->GetCurrentPosition(&after), S_OK);
    // The position does not jump: it is where playing had got to (later under load, never earlier).
    EXPECT_GE(after, before);
    EXPECT_LT(after, 4 * UNITS);
    long code = 0;
    EXPECT_EQ(events_->WaitForCompletion(60000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    LONGLONG end = 0;
    seeking_->GetCurrentPosition(&end);
    control_->Stop();
    EXPECT_NEAR(double(end) / UNITS, 4.0, 0.1);
    // Every second of the tone arrived once at least (what was queued before the change came again).
    EXPECT_GE(pcm_->Seconds(), 3.9);
    EXPECT_NEAR(pcm_->Frequency(), 440.0, 4.4);
}

}  // namespace
