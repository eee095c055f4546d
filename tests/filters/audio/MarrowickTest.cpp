// The audio grab filter in a graph: the ring buffer and the WAV recording
// hold exactly the bytes that passed, in the connected format (also for
// formats no PCM preset names); the file is made as soon as the format is
// known; a full ring buffer drops only its own excess.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "AudioFilterTestSupport.h"
#include "filters/Marrowick/IMarrowick.h"
#include "media/wave/CRingBuffer.h"
#include "media/wave/CWaveFile.h"
#include "support/AlsaFileDevice.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace {

using namespace audiotest;

// Each test gets the plug-in registered anew and a temporary folder for its files.
class MarrowickTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugins_.Ok()) << plugins_.Error(); }

    // A graph tone -> Marrowick -> collector, connected, without a clock.
    struct Rig {
        Graph g;
        ComPtr<IBaseFilter> tone;
        ComPtr<IBaseFilter> grab = Create(CLSID_Marrowick);
        // The control interface of the same filter object that grab holds.
        ComPtr<IMarrowick> control = Interface<IMarrowick>(grab.Get(), IID_IMarrowick);
        ComPtr<SampleCollector> passed{new SampleCollector};

        Rig(DWORD rate, WORD channels, WORD bits, REFERENCE_TIME duration) {
            // Without a clock, samples are delivered as fast as they are made, so a two-second
            // tone takes far less time.
            EXPECT_EQ(g.builder.As<IMediaFilter>()->SetSyncSource(nullptr), S_OK);
            tone = ToneSource(rate, channels, bits, 440, duration);
            g.Add(tone.Get(), u"Tone");
            g.Add(grab.Get(), u"AudioGrab");
        }
        // Kept out of the constructor so a test can start a recording before the pin has a type.
        void Connect() {
            EXPECT_EQ(g.Connect(tone.Get(), grab.Get()), S_OK);
            // The collector after the filter catches what it passes downstream.
            g.AddCollector(passed.Get(), grab.Get());
        }
        void RunToEnd() {
            EXPECT_EQ(g.control->Run(), S_OK);
            EXPECT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
            g.control->Stop();
        }
    };

    // The count that Read returns must equal DataSize, so one call empties the ring.
    static std::vector<std::uint8_t> Drain(CRingBuffer& ring) {
        std::vector<std::uint8_t> out(ring.DataSize());
        EXPECT_EQ(ring.Read(out.data(), static_cast<std::uint32_t>(out.size())), out.size());
        return out;
    }

    AudioPlugins plugins_{"Marrowick"};
    TempDir dir_;
};

TEST_F(MarrowickTest, RingBufferAndRecordingHoldExactlyWhatPassed) {
    struct Case {
        DWORD rate;
        WORD channels, bits;
    };
    // 8000 Hz 8-bit mono is preset 0, 48000 Hz has no preset at all.
    for (const Case c : {Case{22050, 2, 16}, Case{8000, 1, 8}, Case{48000, 2, 16}, Case{11025, 2, 8}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << "/" << c.channels << "/" << c.bits);
        Rig rig(c.rate, c.channels, c.bits, 2 * UNITS);
        rig.Connect();
        CRingBuffer ring;
        // 4 MiB is well above the largest case, 48000 x 2 x 2 bytes x 2 s = 384000.
        ASSERT_TRUE(ring.Alloc(4 * 1024 * 1024));
        const std::string path = dir_.File("rec.wav");
        ASSERT_EQ(rig.control->SetSink(&ring), S_OK);
        ASSERT_EQ(rig.control->StartRecord(FromUtf8(path).c_str()), S_OK);
        // The pin is already connected, so the file is created by StartRecord itself.
        EXPECT_TRUE(std::filesystem::exists(path));  // connected: made at once
        ASSERT_EQ(rig.control->SetRecording(1), S_OK);
        rig.RunToEnd();
        // The sink is detached because ring is declared after rig and is destroyed first; the
        // filter must not keep its pointer.
        ASSERT_EQ(rig.control->SetRecording(0), S_OK);
        ASSERT_EQ(rig.control->CloseRecord(), S_OK);
        ASSERT_EQ(rig.control->SetSink(nullptr), S_OK);

        const auto passed = rig.passed->Bytes();
        // A tolerance of one frame: 2 s at 22050 Hz, 2 channels, 16 bits is 176400 bytes, give or
        // take 4.
        ASSERT_NEAR(static_cast<double>(passed.size()), 2.0 * c.rate * c.channels * c.bits / 8, c.channels * c.bits / 8);
        EXPECT_EQ(Drain(ring), passed);

        CWaveFile wav;
        ASSERT_TRUE(wav.Open(FromUtf8(path).c_str()));
        const WAVEFORMATEX wfx = wav.Format();
        EXPECT_EQ(DWORD{wfx.nSamplesPerSec}, c.rate);
        EXPECT_EQ(WORD{wfx.nChannels}, c.channels);
        EXPECT_EQ(WORD{wfx.wBitsPerSample}, c.bits);
        // nBlockAlign is the bytes per frame: 4 for 16-bit stereo, 1 for 8-bit mono.
        EXPECT_EQ(WORD{wfx.nBlockAlign}, c.channels * c.bits / 8);
        std::vector<std::uint8_t> recorded(static_cast<std::size_t>(wav.DataLength()));
        ASSERT_EQ(wav.Read(recorded.data(), static_cast<int>(recorded.size())), static_cast<int>(recorded.size()));
        EXPECT_EQ(recorded, passed);
    }
}

TEST_F(MarrowickTest, RecordingStartedBeforeConnectionIsMadeWhenTheTypeIsSet) {
    Rig rig(44100, 1, 16, UNITS / 2);
    const std::string path = dir_.File("early.wav");
    ASSERT_EQ(rig.control->StartRecord(FromUtf8(path).c_str()), S_OK);
    // Without a connection there is no format yet, so no file is made.
    EXPECT_FALSE(std::filesystem::exists(path));
    rig.Connect();
    // Connecting sets the type, and that creates the pending file.
    EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_EQ(rig.control->SetRecording(1), S_OK);
    rig.RunToEnd();
    ASSERT_EQ(rig.control->CloseRecord(), S_OK);
    CWaveFile wav;
    ASSERT_TRUE(wav.Open(FromUtf8(path).c_str()));
    // The data chunk holds every byte that passed, nothing more and nothing less.
    EXPECT_EQ(static_cast<std::size_t>(wav.DataLength()), rig.passed->TotalBytes());
}

TEST_F(MarrowickTest, SeekRecordOverwritesFromTheDataStart) {
    // A quarter second of 8000 Hz 8-bit mono is 2000 bytes.
    Rig rig(8000, 1, 8, UNITS / 4);
    rig.Connect();
    const std::string path = dir_.File("seek.wav");
    ASSERT_EQ(rig.control->StartRecord(FromUtf8(path).c_str()), S_OK);
    ASSERT_EQ(rig.control->SetRecording(1), S_OK);
    rig.RunToEnd();
    // Rewinding to the data start makes the second run overwrite the first, so the length stays
    // 2000 rather than 4000.
    ASSERT_EQ(rig.control->SeekRecord(0), S_OK);
    rig.RunToEnd();  // the same quarter second again over the first
    ASSERT_EQ(rig.control->CloseRecord(), S_OK);
    CWaveFile wav;
    ASSERT_TRUE(wav.Open(FromUtf8(path).c_str()));
    EXPECT_EQ(wav.DataLength(), 2000);
}

TEST_F(MarrowickTest, FullSinkDropsItsExcessAndTheStreamGoesOn) {
    // One second of 22050 Hz 16-bit stereo is 88200 bytes.
    Rig rig(22050, 2, 16, UNITS);
    rig.Connect();
    CRingBuffer ring;
    ASSERT_TRUE(ring.Alloc(1000));
    ASSERT_EQ(rig.control->SetSink(&ring), S_OK);
    rig.RunToEnd();
    ASSERT_EQ(rig.control->SetSink(nullptr), S_OK);
    const auto passed = rig.passed->Bytes();
    EXPECT_EQ(passed.size(), 88200u);
    const auto kept = Drain(ring);
    ASSERT_EQ(kept.size(), 1000u);
    // The ring keeps the first 1000 bytes; later bytes that do not fit are dropped rather than
    // written over older ones, and the stream still runs to its end.
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), passed.begin()));
}

TEST_F(MarrowickTest, PurePassThroughAndRefusedTypes) {
    Rig rig(11025, 1, 16, UNITS / 2);
    // A grabber before the filter records its input, so the output can be compared with exactly
    // what went in.
    ComPtr<IBaseFilter> before = Create(CLSID_SampleGrabber);
    ComPtr<SampleCollector> source(new SampleCollector);
    rig.g.Add(before.Get(), u"Before");
    ASSERT_EQ(Interface<ISampleGrabber>(before.Get(), IID_ISampleGrabber)->SetCallback(source.Get(), 0), S_OK);
    ASSERT_EQ(rig.g.Connect(rig.tone.Get(), before.Get()), S_OK);
    ASSERT_EQ(rig.g.Connect(before.Get(), rig.grab.Get()), S_OK);
    rig.g.AddCollector(rig.passed.Get(), rig.grab.Get());
    rig.RunToEnd();
    EXPECT_EQ(rig.passed->Bytes(), source->Bytes());

    Graph g;
    ComPtr<IBaseFilter> grab = Create(CLSID_Marrowick);
    ComPtr<IBaseFilter> pattern = Create(CLSID_TestPatternSource);
    // 24-bit PCM is refused, like video.
    ComPtr<IBaseFilter> tone24 = ToneSource(44100, 2, 24, 440, UNITS);
    g.Add(pattern.Get(), u"Pattern");
    g.Add(tone24.Get(), u"Tone24");
    g.Add(grab.Get(), u"AudioGrab");
    EXPECT_TRUE(FAILED(g.Connect(pattern.Get(), grab.Get())));
    EXPECT_TRUE(FAILED(g.Connect(tone24.Get(), grab.Get())));
}

}  // namespace

namespace {

using namespace audiotest;

// Monitoring through the filter's own player, on real ALSA whose default
// device writes into a file: with pass-through off the downstream samples
// are empty while the whole stream arrives in the device.
TEST_F(MarrowickTest, MonitorPlaysTheStreamAndDownstreamGetsEmptySamples) {
    TempDir tmp;
    AlsaFileDevice alsa(tmp.Path().string());
    Rig rig(22050, 2, 16, UNITS);
    ComPtr<IBaseFilter> before = Create(CLSID_SampleGrabber);
    ComPtr<SampleCollector> source(new SampleCollector);
    rig.g.Add(before.Get(), u"Before");
    ASSERT_EQ(Interface<ISampleGrabber>(before.Get(), IID_ISampleGrabber)->SetCallback(source.Get(), 0), S_OK);
    ASSERT_EQ(rig.control->SetPlayback(FALSE, TRUE), S_OK);
    ASSERT_EQ(rig.control->SetBufferMs(4000), S_OK);  // room for the whole second
    ASSERT_EQ(rig.control->SetLowDelay(FALSE), S_OK);
    ASSERT_EQ(rig.control->SetVolume(0), S_OK);
    ASSERT_EQ(rig.g.Connect(rig.tone.Get(), before.Get()), S_OK);
    ASSERT_EQ(rig.g.Connect(before.Get(), rig.grab.Get()), S_OK);
    rig.g.AddCollector(rig.passed.Get(), rig.grab.Get());
    ASSERT_EQ(rig.g.control->Run(), S_OK);
    // The graph is not stopped here; it keeps running until the device has written the whole
    // stream.
    EXPECT_EQ(rig.g.WaitForCompletion(60s), EC_COMPLETE);

    const auto sent = source->Bytes();
    // 88200 bytes is one second of 22050 Hz 16-bit stereo.
    ASSERT_EQ(sent.size(), 88200u);
    // The device gets a silent lead, then the stream; a slow machine lets the
    // player fill gaps with silent frames, so whole zero frames are left out
    // on both sides before the bytes are compared.
    auto sound = [](const std::vector<std::uint8_t>& pcm) {
        std::vector<std::uint8_t> kept;
        // Steps over whole 4-byte frames; any trailing part frame is ignored.
        for (std::size_t i = 0; i + 4 <= pcm.size(); i += 4) {
            // A frame is kept when any of its four bytes is non-zero.
            if (pcm[i] | pcm[i + 1] | pcm[i + 2] | pcm[i + 3]) kept.insert(kept.end(), pcm.begin() + i, pcm.begin() + i + 4);
        }
        return kept;
    };
    const std::vector<std::uint8_t> expected = sound(sent);
    std::vector<std::uint8_t> heard;
    // Polls the device's file until it holds at least as many sounding bytes as were sent; the
    // assertion below fails if that never happens.
    testwait::WaitUntil([&] {
        heard = sound(alsa.Played());
        return heard.size() >= expected.size();
    });
    rig.g.control->Stop();
    ASSERT_GE(heard.size(), expected.size());
    // Only the leading part of what was heard is compared, because the device may hold more than
    // the stream.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
    // Downstream samples still arrive (the count check below) but carry no bytes.
    for (const auto& s : rig.passed->Samples()) EXPECT_TRUE(s.bytes.empty());
    EXPECT_GT(rig.passed->Count(), 0u);
}

}  // namespace
