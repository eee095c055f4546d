// The multicast source in graphs: its pins and their types, what it
// delivers from forged datagrams (hostile ones included), the receiving
// switch, key frames, per-pin sequence numbers, and a quick stop.
#include <gtest/gtest.h>

#include <thread>

#include "CastTestSupport.h"
#include "platform/dshow/MediaGuids.h"
#include "support/NetHosts.h"

namespace {

using namespace casttest;

// Each test starts with the three plug-ins registered and two send sockets on host 0, one per
// group, both on port 4062; receivers are made on host 1.
class CastSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private namespace of the test command";
        ASSERT_TRUE(hosts_.Ok());
        ASSERT_TRUE(plugins_.Ok()) << plugins_.Error();
        // The send sockets belong to host 0 for their whole life, since a socket keeps the
        // namespace it was made in.
        NetHosts::Enter in(hosts_, 0);
        ASSERT_TRUE(audioTx_.CreateSendSocket(kGroup, 4062, 3, 1, 1));
        ASSERT_TRUE(videoTx_.CreateSendSocket(kVideoGroup, 4062, 3, 1, 1));
    }

    // A Hathermoor in host 1 with an audio and/or a video pin on base port 62.
    ComPtr<IBaseFilter> Receiver(bool audio, bool video, const char* audioGroup = kGroup) {
        ComPtr<IBaseFilter> f = Create(CLSID_Hathermoor);
        auto rx = Interface<IHathermoor>(f.Get(), IID_IHathermoor);
        NetHosts::Enter in(hosts_, 1);
        // The pin count is announced before any pin is added; adding more pins than announced
        // returns E_UNEXPECTED.
        EXPECT_EQ(rx->SetPinCount((audio ? 1 : 0) + (video ? 1 : 0)), S_OK);
        if (audio) {
            EXPECT_EQ(rx->AddAudioPin(PcmBlock(22050, 2, 16).data(), audioGroup, 62), S_OK);
        }
        if (video) {
            EXPECT_EQ(rx->AddVideoPin(RgbBlock(160, 120).data(), kVideoGroup, 62), S_OK);
        }
        return f;
    }
    // Fills a payload of n bytes with one value so that a delivered sample can be matched to the
    // datagram that carried it.
    static std::vector<std::uint8_t> Payload(std::size_t n, std::uint8_t fill) { return std::vector<std::uint8_t>(n, fill); }
    void SendAudio(std::uint32_t sequence, std::size_t n, std::uint8_t fill) {
        // ASSERT_TRUE inside this void helper ends only the helper, not the calling test.
        ASSERT_TRUE(audioTx_.Send(Forge(CAST_MAGIC_AUDIO, sequence, Payload(n, fill))));
    }

    static constexpr const char* kGroup = "236.9.2.1";
    static constexpr const char* kVideoGroup = "236.9.2.2";
    NetHosts hosts_{2};
    CastPlugins plugins_;
    CCastSocket audioTx_;
    CCastSocket videoTx_;
};

// Checks which media type blocks the receiver takes as pins, their names, the types the video pin
// offers and accepts, and that the pin count is fixed once pins exist.
TEST_F(CastSourceTest, PinsComeFromTheBlocksThatFit) {
    ComPtr<IBaseFilter> f = Create(CLSID_Hathermoor);
    auto rx = Interface<IHathermoor>(f.Get(), IID_IHathermoor);
    NetHosts::Enter in(hosts_, 1);

    // A block is read for exactly 200 bytes (AddressSanitizer watches the end of this one).
    auto exact = std::make_unique<std::uint8_t[]>(kMediaTypeBlockCopySize);
    const auto pcm = PcmBlock(22050, 2, 16);
    // Only the first kMediaTypeBlockCopySize bytes of the PCM block are copied, so reading past
    // them lands outside the allocation.
    std::copy_n(pcm.begin(), kMediaTypeBlockCopySize, exact.get());
    std::vector<std::uint8_t> tooBig(kAudioMediaTypeBlockSize);
    CMediaType big = MakeAudioType(MakePcmWaveFormat(22050, 2, 16));
    // A 129-byte format buffer makes the written block too big to fit in the copied block, so the
    // pin is refused with E_INVALIDARG.
    big.AllocFormatBuffer(129);
    ASSERT_TRUE(WriteMediaTypeBlock(big, tooBig));

    EXPECT_EQ(rx->SetPinCount(2), S_OK);
    EXPECT_EQ(rx->AddAudioPin(tooBig.data(), kGroup, 62), E_INVALIDARG);
    EXPECT_EQ(rx->AddAudioPin(nullptr, kGroup, 62), E_POINTER);
    EXPECT_EQ(rx->AddAudioPin(pcm.data(), nullptr, 62), E_POINTER);
    // The three refused calls leave no pin behind.
    EXPECT_EQ(PinCount(f.Get()), 0) << "only pins actually added are exposed";
    EXPECT_EQ(rx->AddAudioPin(exact.get(), kGroup, 62), S_OK);
    EXPECT_EQ(rx->AddVideoPin(RgbBlock(160, 120).data(), kVideoGroup, 62), S_OK);
    EXPECT_EQ(rx->AddVideoPin(RgbBlock(160, 120).data(), kVideoGroup, 62), E_UNEXPECTED) << "more than announced";
    ASSERT_EQ(PinCount(f.Get()), 2);

    PIN_INFO info;
    PinOf(f.Get(), PINDIR_OUTPUT, 0)->QueryPinInfo(&info);
    EXPECT_EQ(std::u16string(info.achName), u"Audio");
    // QueryPinInfo hands back a reference to the owning filter in the info, which ReleasePinInfo
    // drops.
    ReleasePinInfo(info);
    ComPtr<IPin> video = PinOf(f.Get(), PINDIR_OUTPUT, 1);
    video->QueryPinInfo(&info);
    EXPECT_EQ(std::u16string(info.achName), u"Video");
    ReleasePinInfo(info);

    // The video pin offers its type at positions 0 and 1, and takes any video type.
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(video->EnumMediaTypes(types.ReleaseAndGetAddressOf()), S_OK);
    AM_MEDIA_TYPE* offered[3] = {};
    ULONG fetched = 0;
    // Asking for three types when only two exist gives S_FALSE and a fetched count of 2.
    EXPECT_EQ(types->Next(3, offered, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    const CMediaType rgb = MakeRgbVideoType(160, 120, 24, UNITS / 25);
    EXPECT_TRUE(MediaTypesEqual(*offered[0], rgb));
    EXPECT_TRUE(MediaTypesEqual(*offered[1], rgb));
    DeleteMediaType(offered[0]);
    DeleteMediaType(offered[1]);
    CMediaType otherVideo = MakeRgbVideoType(320, 240, 32, UNITS / 25);
    CMediaType audio = MakeAudioType(MakePcmWaveFormat(22050, 2, 16));
    // A video type of another size and depth is still accepted; only a non-video type is refused.
    EXPECT_EQ(video->QueryAccept(&otherVideo), S_OK);
    EXPECT_NE(video->QueryAccept(&audio), S_OK);

    // Announcing again changes nothing: the pins may be held elsewhere.
    EXPECT_EQ(rx->SetPinCount(0), S_OK);
    // Once pins exist, SetPinCount(0) is accepted as a no-op, and any other count is refused.
    EXPECT_EQ(rx->SetPinCount(1), E_UNEXPECTED);
    EXPECT_EQ(PinCount(f.Get()), 2);
}

TEST_F(CastSourceTest, ConnectsWithTheBlockTypeAndDeliversForgedAudio) {
    ComPtr<IBaseFilter> rx = Receiver(true, false);
    // Queued before the graph runs: the pin joined its group when it was added.
    SendAudio(1, 1764, 0x01);
    Graph g;
    ComPtr<SampleCollector> seen(new SampleCollector);
    g.Add(rx.Get(), u"Pommerel");
    g.AddCollector(seen.Get(), rx.Get());
    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(PinOf(rx.Get(), PINDIR_OUTPUT)->ConnectionMediaType(&connected), S_OK);
    // The connection uses exactly the type written into the block, not one negotiated downstream.
    EXPECT_TRUE(MediaTypesEqual(connected, MakeAudioType(MakePcmWaveFormat(22050, 2, 16))));
    FreeMediaType(connected);

    ASSERT_EQ(g.control->Run(), S_OK);
    SendAudio(2, 1764, 0x02);
    ASSERT_TRUE(seen->WaitForSamples(2, 30s));
    auto samples = seen->Samples();
    EXPECT_EQ(samples[0].bytes, Payload(1764, 0x01));
    EXPECT_EQ(samples[1].bytes, Payload(1764, 0x02));
    EXPECT_EQ(samples[0].size, 16384) << "40 buffers of 16384 bytes";
    // Delivered samples carry no time stamps.
    EXPECT_FALSE(samples[0].hasTime);
}

TEST_F(CastSourceTest, HostileDatagramsDeliverNothing) {
    ComPtr<IBaseFilter> rx = Receiver(true, false);
    Graph g;
    ComPtr<SampleCollector> seen(new SampleCollector);
    g.Add(rx.Get(), u"Pommerel");
    g.AddCollector(seen.Get(), rx.Get());
    ASSERT_EQ(g.control->Run(), S_OK);

    // Each lie copies the good datagram and overwrites the 32-bit field at offset 12 with a
    // different length.
    auto lie = [](std::vector<std::uint8_t> d, std::uint32_t length) {
        StoreU32(d.data() + 12, length);
        return d;
    };
    const auto good = Forge(CAST_MAGIC_AUDIO, 7, Payload(100, 0x77));
    auto truncated = good;
    truncated.resize(39);
    // Lengths of -1, 0x80000000, one more than the 100 bytes present and 0x7FFFFFFF, a payload
    // larger than the 16384-byte sample, the video magic on an audio pin, a datagram cut to 39
    // bytes, and a single byte.
    const std::vector<std::vector<std::uint8_t>> hostile = {
        lie(good, static_cast<std::uint32_t>(-1)),
        lie(good, 0x80000000u),
        lie(good, 101),
        lie(good, 0x7FFFFFFF),
        Forge(CAST_MAGIC_AUDIO, 8, Payload(16385, 0x88)),  // larger than the sample
        Forge(CAST_MAGIC_VIDEO, 9, Payload(100, 0x99)),    // not this pin's magic
        truncated,
        {0x31},
    };
    for (const auto& d : hostile) ASSERT_TRUE(audioTx_.Send(d));
    // The good datagram goes last: its arrival shows the pin survived every hostile one before it.
    ASSERT_TRUE(audioTx_.Send(good));
    ASSERT_TRUE(seen->WaitForSamples(1, 30s));
    // Waits until no sample has come for 300 ms so that anything late would still be counted.
    seen->WaitQuiet(300ms, 2s);
    auto samples = seen->Samples();
    // Exactly one sample: none of the hostile datagrams produced output.
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].bytes, Payload(100, 0x77));
}

TEST_F(CastSourceTest, VideoWaitsForTheFirstKeyFrame) {
    ComPtr<IBaseFilter> rx = Receiver(false, true);
    Graph g;
    ComPtr<SampleCollector> seen(new SampleCollector);
    g.Add(rx.Get(), u"Pommerel");
    g.AddCollector(seen.Get(), rx.Get());
    ASSERT_EQ(g.control->Run(), S_OK);
    std::uint8_t frame = 0;
    // Frames are numbered 1 to 5 by their fill byte; only frame 3 is a key frame, so frames 1 and
    // 2 are dropped and 3, 4 and 5 arrive.
    for (bool sync : {false, false, true, false, false}) {
        ASSERT_TRUE(videoTx_.Send(Forge(CAST_MAGIC_VIDEO, 0, Payload(57600, ++frame), sync)));
        std::this_thread::sleep_for(30ms);  // one frame buffer: let the receiver keep up
    }
    ASSERT_TRUE(seen->WaitForSamples(3, 30s));
    seen->WaitQuiet(300ms, 2s);
    auto samples = seen->Samples();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].bytes, Payload(57600, 3));
    EXPECT_TRUE(samples[0].sync);
    EXPECT_EQ(samples[1].bytes, Payload(57600, 4));
    // Frames after the key frame keep their own sync flag, here false.
    EXPECT_FALSE(samples[1].sync);
    EXPECT_EQ(samples[0].size, 65536) << "one buffer of 65536 bytes";
}

TEST_F(CastSourceTest, ReceivingSwitchHoldsEveryAudioPinUntilANewFilterIsMade) {
    ComPtr<IBaseFilter> first = Receiver(true, false);
    ComPtr<IBaseFilter> second = Receiver(true, false);
    Graph g1, g2;
    ComPtr<SampleCollector> seen1(new SampleCollector), seen2(new SampleCollector);
    g1.Add(first.Get(), u"Pommerel");
    g1.AddCollector(seen1.Get(), first.Get());
    g2.Add(second.Get(), u"Pommerel");
    g2.AddCollector(seen2.Get(), second.Get());
    ASSERT_EQ(g1.control->Run(), S_OK);
    ASSERT_EQ(g2.control->Run(), S_OK);

    SendAudio(1, 500, 0x01);
    ASSERT_TRUE(seen1->WaitForSamples(1, 30s));
    ASSERT_TRUE(seen2->WaitForSamples(1, 30s));

    ASSERT_EQ(Interface<IHathermoor>(first.Get(), IID_IHathermoor)->SetReceiving(FALSE), S_OK);
    // Gives the pins time to see the switch turn off before the next datagram is sent.
    std::this_thread::sleep_for(50ms);
    SendAudio(2, 500, 0x02);
    // Long enough that a datagram delivered despite the switch would have been counted.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(seen1->Count(), 1u);
    // The switch was turned off through the first filter only, yet the second filter delivers
    // nothing either.
    EXPECT_EQ(seen2->Count(), 1u) << "the switch is one for the whole process";

    // Making another filter turns it on again; what waited in the sockets comes out.
    ComPtr<IBaseFilter> third = Create(CLSID_Hathermoor);
    ASSERT_TRUE(seen1->WaitForSamples(2, 30s));
    ASSERT_TRUE(seen2->WaitForSamples(2, 30s));
    // The datagram sent while the switch was off is delivered late, not lost.
    EXPECT_EQ(seen1->Samples()[1].bytes, Payload(500, 0x02));
}

TEST_F(CastSourceTest, SequenceNumbersAreKeptPerPin) {
    // Two audio streams in one process: their numbers must not mix.
    ComPtr<IBaseFilter> a = Receiver(true, false, "236.9.2.3");
    ComPtr<IBaseFilter> b = Receiver(true, false, "236.9.2.4");
    // Dedicated send sockets, one per group, so that each stream's numbers can be chosen on their
    // own.
    CCastSocket toA, toB;
    {
        NetHosts::Enter in(hosts_, 0);
        ASSERT_TRUE(toA.CreateSendSocket("236.9.2.3", 4062, 3, 1, 1));
        ASSERT_TRUE(toB.CreateSendSocket("236.9.2.4", 4062, 3, 1, 1));
    }
    Graph g;
    ComPtr<SampleCollector> seenA(new SampleCollector), seenB(new SampleCollector);
    g.Add(a.Get(), u"Pommerel A");
    g.Add(b.Get(), u"Pommerel B");
    g.AddCollector(seenA.Get(), a.Get(), 0, u"Grabber A");
    g.AddCollector(seenB.Get(), b.Get(), 0, u"Grabber B");
    ASSERT_EQ(g.control->Run(), S_OK);

    // The order of sends and waits lets each pin record its sequence number before the other pin's
    // next datagram arrives.
    ASSERT_TRUE(toA.Send(Forge(CAST_MAGIC_AUDIO, 10, Payload(1000, 0xA0))));
    ASSERT_TRUE(seenA->WaitForSamples(1, 30s));
    ASSERT_TRUE(toB.Send(Forge(CAST_MAGIC_AUDIO, 8, Payload(1000, 0xB0))));
    ASSERT_TRUE(seenB->WaitForSamples(1, 30s));
    ASSERT_TRUE(toA.Send(Forge(CAST_MAGIC_AUDIO, 11, Payload(1000, 0xA1))));
    ASSERT_TRUE(seenA->WaitForSamples(2, 30s));
    EXPECT_EQ(seenA->Samples()[1].bytes.size(), 1000u) << "11 follows this pin's 10, not the other pin's 8";
    // Pin B last saw 8, so 10 means one datagram, 9, was lost; the sample holds 1000 + 1000 = 2000
    // bytes, all 0xB2.
    ASSERT_TRUE(toB.Send(Forge(CAST_MAGIC_AUDIO, 10, Payload(1000, 0xB2))));
    ASSERT_TRUE(seenB->WaitForSamples(2, 30s));
    EXPECT_EQ(seenB->Samples()[1].bytes, Payload(2000, 0xB2)) << "one lost after 8: concealed";
}

TEST_F(CastSourceTest, StoppingAnIdleReceiverIsQuick) {
    ComPtr<IBaseFilter> rx = Receiver(true, true);
    Graph g;
    ComPtr<SampleCollector> audio(new SampleCollector), video(new SampleCollector);
    g.Add(rx.Get(), u"Pommerel");
    g.AddCollector(audio.Get(), rx.Get(), 0, u"Audio grabber");
    g.AddCollector(video.Get(), rx.Get(), 1, u"Video grabber");
    ASSERT_EQ(g.control->Run(), S_OK);
    // Gives both pins time to start waiting on their idle sockets before the stop.
    std::this_thread::sleep_for(200ms);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(g.control->Stop(), S_OK);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    // The stop time is recorded as a test property so slow stops show in the results even when the
    // bound below holds.
    RecordProperty("stop_ms", static_cast<int>(took.count()));
    // Each pin sees the stop within about 20 ms (recorded above); the test only
    // makes sure nothing waits for data that never comes.
    EXPECT_LT(took, 10s) << took.count() << " ms";
    // No audio was sent, so no sample may have been produced.
    EXPECT_EQ(audio->Count(), 0u);
}

}  // namespace
