// The channel-numbered filters between two test hosts: Tolvane on the
// teacher announces its type and sends a tone, Pommerel on the student
// learns the type from the network and delivers the tone byte for byte;
// without a sender Pommerel's negotiation fails within its bound and leaves
// the filter lock free meanwhile; the type packets come three a second.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "CastTestSupport.h"
#include "filters/Pommerel/IPommerel.h"
#include "filters/Tolvane/ITolvane.h"
#include "filters/Zandrel/Zandrel.h"
#include "filters/common/CastAddress.h"
#include "filters/common/CastMediaTypePacket.h"
#include "platform/dshow/MemAllocator.h"
#include "support/NetHosts.h"

namespace {

using namespace casttest;
using Clock = std::chrono::steady_clock;

class OldCastGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private namespace of the test command";
        ASSERT_TRUE(hosts_.Ok());
        ASSERT_TRUE(plugins_.Ok()) << plugins_.Error();
    }

    // Tolvane on host 0, sending on channel.
    ComPtr<IBaseFilter> Tolvane(int channel) {
        NetHosts::Enter in(hosts_, 0);
        ComPtr<IBaseFilter> f = Create(CLSID_Tolvane);
        EXPECT_EQ(Interface<ITolvane>(f.Get(), IID_ITolvane)->put_Channel(channel), S_OK);
        return f;
    }
    // Pommerel on host 1 with an audio pin on channel.
    ComPtr<IBaseFilter> Pommerel(int channel) {
        NetHosts::Enter in(hosts_, 1);
        ComPtr<IBaseFilter> f = Create(CLSID_Pommerel);
        auto rx = Interface<IPommerel>(f.Get(), IID_IPommerel);
        EXPECT_EQ(rx->SetChannel(channel), S_OK);
        EXPECT_EQ(rx->CreatePins(TRUE, FALSE), S_OK);
        return f;
    }

    NetHosts hosts_{2};
    CastPlugins plugins_{{"Tolvane", "Zandrel", "Pommerel"}};
};

TEST_F(OldCastGraphTest, ToneGoesFromTolvaneToPommerelWithTheTypeFromTheNetwork) {
    // The teacher's graph is connected (so the type is announced) but not yet running.
    Graph teacher;
    ComPtr<IBaseFilter> tone = Tone(22050, 2, 16, 1000, 100);  // 8820-byte samples go in halves
    ComPtr<IBaseFilter> sender = Tolvane(31);
    ComPtr<SampleCollector> sent(new SampleCollector);
    teacher.Add(tone.Get(), u"Source");
    teacher.Add(sender.Get(), u"Tolvane");
    ASSERT_EQ(teacher.Connect(tone.Get(), sender.Get()), S_OK);
    teacher.AddCollector(sent.Get(), sender.Get());

    Graph student;
    ComPtr<IBaseFilter> source = Pommerel(31);
    ComPtr<SampleCollector> seen(new SampleCollector);
    student.Add(source.Get(), u"Pommerel");
    student.AddCollector(seen.Get(), source.Get());  // waits for the announced type

    ComPtr<IPin> audio = PinOf(source.Get(), PINDIR_OUTPUT);
    ASSERT_TRUE(audio);
    AM_MEDIA_TYPE learned{};
    ASSERT_EQ(audio->ConnectionMediaType(&learned), S_OK);
    const CMediaType expected = MakeAudioType(MakePcmWaveFormat(22050, 2, 16));
    EXPECT_TRUE(CMediaType(learned) == expected) << "the type came from the teacher's announcement";
    FreeMediaType(learned);

    ASSERT_EQ(student.control->Run(), S_OK);
    ASSERT_EQ(teacher.control->Run(), S_OK);
    ASSERT_EQ(teacher.WaitForCompletion(10s), EC_COMPLETE);
    const std::vector<std::uint8_t> bytes = sent->Bytes();
    ASSERT_EQ(bytes.size(), 88200u);
    EXPECT_TRUE(seen->WaitForBytes(bytes.size(), 20s)) << seen->TotalBytes();
    seen->WaitQuiet(200ms, 2s);
    EXPECT_EQ(seen->Bytes(), bytes);
    EXPECT_EQ(seen->Count(), 20u) << "each 100-ms sample arrives as two halves";
}

// Nobody sends on the channel: connecting the pin fails after the bound with
// an error, not S_OK with an empty type, and the filter's lock stays free
// for other callers while it waits.
TEST_F(OldCastGraphTest, WithoutASenderTheTypeWaitEndsInAnErrorAndLeavesTheLockFree) {
    Graph student;
    ComPtr<IBaseFilter> source = Pommerel(209);
    student.Add(source.Get(), u"Pommerel");
    ComPtr<IBaseFilter> sink = Create(CLSID_NullRenderer);
    student.Add(sink.Get(), u"Sink");

    std::atomic<bool> done{false};
    const auto begin = Clock::now();
    auto connecting = std::async(std::launch::async, [&] {
        const HRESULT hr = student.Connect(source.Get(), sink.Get());
        done = true;
        return hr;
    });
    // Both take the filter's lock: they must not wait for the negotiation.
    EXPECT_EQ(Interface<IPommerel>(source.Get(), IID_IPommerel)->CreatePins(FALSE, FALSE), S_OK);
    EXPECT_EQ(source->SetSyncSource(nullptr), S_OK);
    EXPECT_FALSE(done) << "the negotiation held the filter lock";

    ASSERT_EQ(connecting.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(connecting.get(), VFW_E_TIMEOUT);
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(2900));
    ComPtr<IPin> connected;
    EXPECT_EQ(PinOf(source.Get(), PINDIR_OUTPUT)->ConnectedTo(connected.ReleaseAndGetAddressOf()), VFW_E_NOT_CONNECTED);
}

// Counted on the type group from the student's host over a few seconds:
// three identical packets every second while the output is connected, none
// once it is not.
TEST_F(OldCastGraphTest, TypePacketsComeThreeASecondWhileTheOutputIsConnected) {
    const CastEndpoint group = OldCastEndpoint(OldCastStream::AudioType, 57);
    std::unique_ptr<RawReceiver> listener;
    {
        NetHosts::Enter in(hosts_, 1);
        listener = std::make_unique<RawReceiver>(group.group.c_str(), group.port);
    }
    Graph teacher;
    ComPtr<IBaseFilter> tone = Tone(44100, 1, 16, 1000);
    ComPtr<IBaseFilter> sender = Tolvane(57);
    ComPtr<IBaseFilter> sink = Create(CLSID_NullRenderer);
    teacher.Add(tone.Get(), u"Source");
    teacher.Add(sender.Get(), u"Tolvane");
    teacher.Add(sink.Get(), u"Sink");
    ASSERT_EQ(teacher.Connect(tone.Get(), sender.Get()), S_OK);
    ASSERT_EQ(teacher.Connect(sender.Get(), sink.Get()), S_OK);

    auto first = listener->Next(20s);
    ASSERT_TRUE(first);
    const auto begin = Clock::now();
    const auto window = std::chrono::milliseconds(3000);
    std::size_t count = 1;
    while (Clock::now() - begin < window) {
        auto packet = listener->Next(std::chrono::duration_cast<std::chrono::milliseconds>(window - (Clock::now() - begin)) + 1ms);
        if (!packet) break;
        EXPECT_EQ(*packet, *first);
        ++count;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const double rate = static_cast<double>(count) / seconds;
    EXPECT_GE(rate, 1.5) << count << " packets in " << seconds << " s";
    EXPECT_LE(rate, 4.6) << count << " packets in " << seconds << " s";
    ASSERT_EQ(first->size(), kCastMediaTypePacketSize);
    auto type = ReadCastMediaTypePacket(*first);
    ASSERT_TRUE(type);
    EXPECT_TRUE(*type == MakeAudioType(MakePcmWaveFormat(44100, 1, 16)));

    // Unconnected output: silence on the group.
    ComPtr<IPin> out = PinOf(sender.Get(), PINDIR_OUTPUT);
    ASSERT_EQ(teacher.builder->Disconnect(out.Get()), S_OK);
    ASSERT_EQ(teacher.builder->Disconnect(PinOf(sink.Get(), PINDIR_INPUT).Get()), S_OK);
    listener->Drain(300ms);
    EXPECT_FALSE(listener->Next(1500ms)) << "a type packet while the output is unconnected";
}

// The teacher as an lxgraph command line on host 0, the student in this
// process on host 1: the type still comes from the network.
TEST_F(OldCastGraphTest, TheSenderRunsFromTheCommandLine) {
    const std::vector<std::string> env = {"LX_COM_REGISTRY=" + plugins_.Registry().Path()};
    const char* build = std::getenv("LX_BUILD_DIR");
    auto teacher = hosts_.Spawn(0, {std::string(build ? build : ".") + "/bin/lxgraph", "-t", "20000",
                                    "filter src \"Test Tone Source\"; set src tone 22050 1 16 440; set src duration 4000;"
                                    "filter tx \"Tolvane\"; set tx audio-channel 44; filter out \"Null Renderer\";"
                                    "connect src tx; connect tx out"},
                                env);
    ASSERT_TRUE(teacher);

    Graph student;
    ComPtr<IBaseFilter> source = Pommerel(44);
    ComPtr<SampleCollector> seen(new SampleCollector);
    student.Add(source.Get(), u"Pommerel");
    student.AddCollector(seen.Get(), source.Get());  // waits for the announced type
    AM_MEDIA_TYPE learned{};
    ASSERT_EQ(PinOf(source.Get(), PINDIR_OUTPUT)->ConnectionMediaType(&learned), S_OK);
    EXPECT_TRUE(CMediaType(learned) == MakeAudioType(MakePcmWaveFormat(22050, 1, 16)));
    FreeMediaType(learned);
    ASSERT_EQ(student.control->Run(), S_OK);
    EXPECT_TRUE(seen->WaitForBytes(22050, 20s)) << "half a second of the tone arrived";
    EXPECT_TRUE(teacher->WaitForLine("EC_COMPLETE", 20s));
    EXPECT_EQ(teacher->Wait(5s), 0);
}

// Type packets forged on host 0 for a channel: a foreign datagram first,
// then a video type. The pins come as "Video" then "Audio"; the video pin
// skips the foreign datagram and offers the video type at positions 0 and 1.
TEST_F(OldCastGraphTest, PommerelSkipsForeignDatagramsOnTheTypeGroup) {
    ComPtr<IBaseFilter> source;
    {
        NetHosts::Enter in(hosts_, 1);
        source = Create(CLSID_Pommerel);
        auto rx = Interface<IPommerel>(source.Get(), IID_IPommerel);
        ASSERT_EQ(rx->SetChannel(88), S_OK);
        ASSERT_EQ(rx->CreatePins(TRUE, TRUE), S_OK);
        EXPECT_EQ(rx->CreatePins(TRUE, FALSE), E_UNEXPECTED) << "pins stay as they are";
    }
    ASSERT_EQ(PinCount(source.Get()), 2);
    for (auto [index, name] : {std::pair{0, u"Video"}, std::pair{1, u"Audio"}}) {
        PIN_INFO info{};
        ASSERT_EQ(PinOf(source.Get(), PINDIR_OUTPUT, index)->QueryPinInfo(&info), S_OK);
        EXPECT_EQ(std::u16string(info.achName), name);
        if (info.pFilter) info.pFilter->Release();
    }

    const CMediaType video = MakeRgbVideoType(160, 120, 24, UNITS / 25);
    {
        NetHosts::Enter in(hosts_, 0);
        CCastSocket forger;
        const CastEndpoint group = OldCastEndpoint(OldCastStream::VideoType, 88);
        ASSERT_TRUE(forger.CreateSendSocket(group.group.c_str(), group.port, 3, 1, 0));
        std::vector<std::uint8_t> foreign(kCastMediaTypePacketSize, 0);
        foreign[0] = 0x31;
        foreign[1] = 0x31;
        ASSERT_TRUE(forger.Send(foreign));
        auto packet = MakeCastMediaTypePacket(video);
        ASSERT_TRUE(packet);
        ASSERT_TRUE(forger.Send(std::span<const std::uint8_t>(*packet)));
    }
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(PinOf(source.Get(), PINDIR_OUTPUT, 0)->EnumMediaTypes(types.ReleaseAndGetAddressOf()), S_OK);
    AM_MEDIA_TYPE* got[3] = {};
    ULONG fetched = 0;
    EXPECT_EQ(types->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    for (ULONG i = 0; i < fetched; ++i) {
        EXPECT_TRUE(CMediaType(*got[i]) == video) << i;
        DeleteMediaType(got[i]);
    }
}

// Frames straight into Zandrel on host 0, numbered by their first byte:
// after a preroll frame that is no key frame nothing goes until the next key
// frame; a frame too long for a datagram is skipped; media times travel.
TEST_F(OldCastGraphTest, ZandrelWaitsForAKeyFrameAfterAPrerollFrame) {
    const CastEndpoint group = OldCastEndpoint(OldCastStream::VideoData, 66);
    std::unique_ptr<RawReceiver> listener;
    {
        NetHosts::Enter in(hosts_, 1);
        listener = std::make_unique<RawReceiver>(group.group.c_str(), group.port);
    }
    HRESULT hr = S_OK;
    CUnknown* object = nullptr;
    {
        NetHosts::Enter in(hosts_, 0);
        object = CZandrel::CreateInstance(nullptr, &hr);
        ASSERT_TRUE(object);
    }
    ComPtr<IUnknown> keep(object->NonDelegatingUnknown());
    auto* zandrel = static_cast<CZandrel*>(object);
    {
        NetHosts::Enter in(hosts_, 0);
        ASSERT_EQ(zandrel->SetChannel(66), S_OK);
    }
    ComPtr<IMemAllocator> allocator;
    ASSERT_EQ(CreateMemoryAllocator(allocator.ReleaseAndGetAddressOf()), S_OK);
    ALLOCATOR_PROPERTIES want{1, 70000, 1, 0}, got;
    ASSERT_EQ(allocator->SetProperties(&want, &got), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);

    struct Frame {
        bool key, preroll;
        long length;
    };
    const Frame frames[] = {{true, false, 100},  {false, false, 100}, {false, true, 100}, {false, false, 100},
                            {true, false, 100},  {true, true, 100},   {false, false, 100}, {true, false, 70000},
                            {false, false, 64472}, {false, false, 64473}};
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        IMediaSample* sample = nullptr;
        ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        data[0] = static_cast<BYTE>(i);
        sample->SetActualDataLength(frames[i].length);
        sample->SetSyncPoint(frames[i].key);
        sample->SetPreroll(frames[i].preroll);
        LONGLONG start = static_cast<LONGLONG>(i) * 10, stop = start + 10;
        sample->SetMediaTime(&start, &stop);
        EXPECT_EQ(zandrel->Transform(sample), S_OK);
        sample->Release();
    }
    allocator->Decommit();

    std::vector<int> sent;
    while (auto d = listener->Next(1500ms)) {
        auto header = CastPacketHeader::ReadFrom(*d);
        ASSERT_TRUE(header);
        ASSERT_EQ(d->size(), CastPacketHeader::kSize + static_cast<std::size_t>(header->payloadLength));
        const int index = (*d)[CastPacketHeader::kSize];
        EXPECT_EQ(header->magic, CAST_MAGIC_VIDEO);
        EXPECT_EQ(header->start, index * 10);
        EXPECT_EQ(header->stop, index * 10 + 10);
        EXPECT_EQ(header->payloadLength, frames[index].length);
        sent.push_back(index);
    }
    EXPECT_EQ(sent, (std::vector<int>{0, 1, 4, 5, 6, 8}));
}

}  // namespace
