// The sending filters in graphs: Feldspire's pieces, numbers, times and
// switches, Grisolde's one datagram per frame, observed with raw receivers
// on another test host.
#include <gtest/gtest.h>

#include <thread>

#include "CastTestSupport.h"
#include "support/ManualClock.h"
#include "filters/Feldspire/Feldspire.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/MemAllocator.h"
#include "support/NetHosts.h"

namespace {

using namespace casttest;

// Each test runs with two network hosts: filters send from host 0 and raw receivers listen on host
// 1, so a datagram is seen only if it really crossed between them.
class CastSenderTest : public ::testing::Test {
protected:
    // Outside the private namespace the two hosts cannot be built, so the test is skipped rather
    // than failed; a broken host pair or plugin registry fails it at once.
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private namespace of the test command";
        ASSERT_TRUE(hosts_.Ok());
        ASSERT_TRUE(plugins_.Ok()) << plugins_.Error();
    }
    // The receiver is built while the thread is entered into host 1, so whatever it opens belongs
    // to that host; the guard leaves the host when the scope ends, before the receiver is
    // returned.
    std::unique_ptr<RawReceiver> ReceiverOn(const char* group, UINT port) {
        NetHosts::Enter in(hosts_, 1);
        return std::make_unique<RawReceiver>(group, port);
    }
    // A Feldspire sending from host 0 to group:(port + 4000).
    ComPtr<IBaseFilter> Feldspire(const char* group, int port) {
        // The filter is created outside any host, but its address is set inside host 0, so the
        // sending socket made by that call lives on the sending host.
        ComPtr<IBaseFilter> f = Create(CLSID_Feldspire);
        NetHosts::Enter in(hosts_, 0);
        EXPECT_EQ(Interface<IFeldspire>(f.Get(), IID_IFeldspire)->SetMulticastAddress(group, port), S_OK);
        return f;
    }

    NetHosts hosts_{2};
    CastPlugins plugins_;
};

// A datagram that does not parse yields a default header instead of being skipped, so the result
// keeps one entry per datagram and later index-by-index checks fail on values rather than on
// shifted positions.
std::vector<CastPacketHeader> Headers(const std::vector<std::vector<std::uint8_t>>& datagrams) {
    std::vector<CastPacketHeader> out;
    for (const auto& d : datagrams) out.push_back(CastPacketHeader::ReadFrom(d).value_or(CastPacketHeader{}));
    return out;
}

// Concatenates, in arrival order, what follows the header in each datagram, for comparison with
// the bytes the filter passed downstream.
std::vector<std::uint8_t> Payloads(const std::vector<std::vector<std::uint8_t>>& datagrams) {
    std::vector<std::uint8_t> all;
    for (const auto& d : datagrams) all.insert(all.end(), d.begin() + CastPacketHeader::kSize, d.end());
    return all;
}

// 500 ms of 44.1 kHz stereo 16-bit audio is 88200 bytes in five 17640-byte samples; split mode
// sends each sample as two 8820-byte pieces, so datagram i belongs to sample i / 2.
TEST_F(CastSenderTest, FeldspireSendsNumberedPiecesAcrossSamplesAndPassesEverySample) {
    auto data = ReceiverOn("236.9.1.1", 4062);
    // The same group on another port: a datagram here would mean something besides the configured
    // sender is sending.
    auto idle = ReceiverOn("236.9.1.1", 2062);
    Graph g;
    ComPtr<IBaseFilter> tone = Tone(44100, 2, 16, 500, 100);  // five samples of 17640 bytes
    ComPtr<IBaseFilter> tx = Feldspire("236.9.1.1", 62);
    ComPtr<SampleCollector> seen(new SampleCollector);
    g.Add(tone.Get(), u"Tone");
    g.Add(tx.Get(), u"Tolvane for MediaFile");
    ASSERT_EQ(g.Connect(tone.Get(), tx.Get()), S_OK);
    g.AddCollector(seen.Get(), tx.Get());
    ASSERT_EQ(g.control->Run(), S_OK);
    ASSERT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);

    auto datagrams = data->Drain(300ms);
    auto samples = seen->Samples();
    ASSERT_EQ(samples.size(), 5u);
    ASSERT_EQ(datagrams.size(), 10u);
    auto headers = Headers(datagrams);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& h = headers[i];
        const auto& s = samples[i / 2];
        EXPECT_EQ(h.magic, CAST_MAGIC_AUDIO);
        // Sequence numbers start at 1 and keep counting from one sample to the next rather than
        // restarting per sample.
        EXPECT_EQ(h.sequence, i + 1) << "numbers run on across samples";
        EXPECT_EQ(h.payloadLength, 8820);
        // The datagram is exactly a header plus the declared payload, with nothing padded or
        // trimmed.
        EXPECT_EQ(static_cast<std::size_t>(h.payloadLength) + CastPacketHeader::kSize, datagrams[i].size());
        EXPECT_EQ(h.sampleSize, s.size);
        ASSERT_TRUE(s.hasTime);
        EXPECT_EQ(h.start, s.start);
        EXPECT_EQ(h.stop, s.stop);
        EXPECT_EQ(h.sync, s.sync);
        EXPECT_EQ(h.discontinuity, s.discontinuity);
    }
    EXPECT_EQ(Payloads(datagrams), seen->Bytes());
    EXPECT_FALSE(idle->Next(50ms)) << "the second sender sends nothing";
    // Starting at -1 shows whether GetLead wrote a value at all.
    int lead = -1;
    EXPECT_EQ(Interface<IFeldspire>(tx.Get(), IID_IFeldspire)->GetLead(&lead), S_OK);
    EXPECT_GE(lead, 0);
    EXPECT_EQ(Interface<IFeldspire>(tx.Get(), IID_IFeldspire)->GetLead(nullptr), E_POINTER);

    // Unsplit: 4096-byte pieces (the 1256-byte tail is too long to merge), sequence 0.
    g.control->Stop();
    // The finished graph is stopped and sought back to zero so the same five samples flow again
    // with split mode off.
    LONGLONG zero = 0;
    ASSERT_EQ(g.builder.As<IMediaSeeking>()->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr,
                                                          AM_SEEKING_NoPositioning),
              S_OK);
    ASSERT_EQ(Interface<IFeldspire>(tx.Get(), IID_IFeldspire)->SetSplitMode(FALSE), S_OK);
    ASSERT_EQ(g.control->Run(), S_OK);
    ASSERT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
    headers = Headers(data->Drain(300ms));
    // 17640 bytes is four 4096-byte pieces (16384) plus a 1256-byte tail, so five samples give 25
    // datagrams with the tail at every fifth index.
    ASSERT_EQ(headers.size(), 25u);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        EXPECT_EQ(headers[i].payloadLength, i % 5 == 4 ? 1256 : 4096) << i;
        EXPECT_EQ(headers[i].sequence, 0u) << i;
    }
}

// One raw receiver serves both rounds; in neither round may a datagram reach it, yet every sample
// must still reach the collector.
TEST_F(CastSenderTest, FeldspireSwitchedOffOrWithoutAddressStillPassesEverySample) {
    auto data = ReceiverOn("236.9.1.2", 4062);
    for (bool withAddress : {true, false}) {
        SCOPED_TRACE(withAddress);
        Graph g;
        // 200 ms of 8 kHz mono tone arrives as ten samples, which the count below relies on.
        ComPtr<IBaseFilter> tone = Tone(8000, 1, 16, 200);
        ComPtr<IBaseFilter> tx = withAddress ? Feldspire("236.9.1.2", 62) : Create(CLSID_Feldspire);
        if (withAddress) {
            // Only the round with an address switches sending off; the other round never sets an
            // address at all.
            ASSERT_EQ(Interface<IFeldspire>(tx.Get(), IID_IFeldspire)->SetEnable(FALSE), S_OK);
        }
        ComPtr<SampleCollector> seen(new SampleCollector);
        g.Add(tone.Get(), u"Tone");
        g.Add(tx.Get(), u"Tolvane for Capture");
        ASSERT_EQ(g.Connect(tone.Get(), tx.Get()), S_OK);
        g.AddCollector(seen.Get(), tx.Get());
        ASSERT_EQ(g.control->Run(), S_OK);
        ASSERT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
        EXPECT_EQ(seen->Count(), 10u);
        EXPECT_FALSE(data->Next(200ms));
    }
}

TEST_F(CastSenderTest, FeldspireInputTakesAudioAndWithPcmOnlyJustPcm) {
    ComPtr<IBaseFilter> tx = Create(CLSID_Feldspire);
    auto cast = Interface<IFeldspire>(tx.Get(), IID_IFeldspire);
    ComPtr<IPin> input = PinOf(tx.Get(), PINDIR_INPUT);
    ASSERT_TRUE(input);
    CMediaType pcm = MakeAudioType(MakePcmWaveFormat(22050, 2, 16));
    WAVEFORMATEX floatFormat = MakePcmWaveFormat(22050, 2, 32);
    floatFormat.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    CMediaType ieee = MakeAudioType(floatFormat);
    // Confirms the float format produced a float subtype, so the two checks below really test IEEE
    // float and not a second PCM type.
    ASSERT_EQ(*ieee.Subtype(), MEDIASUBTYPE_IEEE_FLOAT);
    CMediaType video = MakeRgbVideoType(160, 120, 24, UNITS / 25);

    EXPECT_EQ(input->QueryAccept(&pcm), S_OK);
    EXPECT_EQ(input->QueryAccept(&ieee), S_OK);
    EXPECT_NE(input->QueryAccept(&video), S_OK);
    // With PCM only, the input keeps PCM and refuses float audio.
    ASSERT_EQ(cast->SetPcmOnly(TRUE), S_OK);
    EXPECT_EQ(input->QueryAccept(&pcm), S_OK);
    EXPECT_NE(input->QueryAccept(&ieee), S_OK);

    // A PCM source still connects.
    Graph g;
    // The filter already narrowed to PCM still connects to a PCM tone inside a graph.
    ComPtr<IBaseFilter> tone = Tone(22050, 2, 16, 100);
    g.Add(tone.Get(), u"Tone");
    g.Add(tx.Get(), u"Tolvane for MediaFile");
    EXPECT_EQ(g.Connect(tone.Get(), tx.Get()), S_OK);
}

// Straight on the class: a format block too short for a WAVEFORMATEX and a
// block align of 0 must neither over-read nor divide by zero.
TEST_F(CastSenderTest, FeldspireTakesOnlyTheWaveFormatAndToleratesBlockAlignZero) {
    auto data = ReceiverOn("236.9.1.3", 4062);
    HRESULT hr = S_OK;
    // Built without an outer object; keep ties the object's lifetime to the test, and the cast
    // gives direct access to Transform and SetMediaType, which the graph would otherwise call.
    CUnknown* object = CFeldspire::CreateInstance(nullptr, &hr);
    ASSERT_TRUE(object);
    ComPtr<IUnknown> keep(object->NonDelegatingUnknown());
    auto* feldspire = static_cast<CFeldspire*>(object);
    {
        NetHosts::Enter in(hosts_, 0);
        feldspire->SetMulticastAddress("236.9.1.3", 62);
    }
    ComPtr<IMemAllocator> allocator;
    ASSERT_EQ(CreateMemoryAllocator(allocator.ReleaseAndGetAddressOf()), S_OK);
    // One buffer of 20000 bytes, alignment 1, no prefix: the largest sample sendOne sends.
    ALLOCATOR_PROPERTIES want{1, 20000, 1, 0}, got;
    ASSERT_EQ(allocator->SetProperties(&want, &got), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);

    // With a single buffer, each sample must be released before the next GetBuffer can return one;
    // the content is whatever the buffer holds, since only lengths and headers are checked.
    auto sendOne = [&](long length) {
        IMediaSample* sample = nullptr;
        EXPECT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
        sample->SetActualDataLength(length);
        EXPECT_EQ(feldspire->Transform(sample), S_OK);
        sample->Release();
        return Headers(data->Drain(100ms));
    };

    // 10 format bytes: no wave format at all, so the short-chunk rule cuts the sample in fifths.
    CMediaType shortBlock(&MEDIATYPE_Audio);
    const std::uint8_t ten[10] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1};
    shortBlock.SetFormat(ten, sizeof ten);
    feldspire->SetMediaType(PINDIR_INPUT, &shortBlock);
    // 20000 bytes cut in fifths give five datagrams of 4000 bytes.
    auto headers = sendOne(20000);
    ASSERT_EQ(headers.size(), 5u);
    EXPECT_EQ(headers[0].payloadLength, 4000);

    // nBlockAlign 0 with 44.1 kHz stereo rates: 8820-byte chunks, unrounded.
    WAVEFORMATEX noAlign = MakePcmWaveFormat(44100, 2, 16);
    noAlign.nBlockAlign = 0;
    CMediaType zero = MakeAudioType(noAlign);
    feldspire->SetMediaType(PINDIR_INPUT, &zero);
    // 8820 bytes is a twentieth of the 176400 bytes per second these rates give; 20000 bytes is
    // two such chunks and a 2360-byte rest, numbered in consecutive sequence.
    headers = sendOne(20000);
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0].payloadLength, 8820);
    EXPECT_EQ(headers[2].payloadLength, 2360);
    EXPECT_EQ(headers[2].sequence, headers[0].sequence + 2);
    EXPECT_EQ(headers[0].start, 0);  // no time stamps: times 0
    // Releases the allocator's buffer once no sample is outstanding.
    allocator->Decommit();
}

TEST_F(CastSenderTest, GrisoldeSendsOneDatagramPerFrameThatFits) {
    auto data = ReceiverOn("236.9.1.4", 4062);
    // At 3 bytes per pixel a 160-pixel row is 480 bytes, so 120 rows make 57600 bytes and 140 rows
    // make 67200.
    for (LONG height : {120, 140}) {  // 57600 bytes fit a datagram, 67200 do not
        SCOPED_TRACE(height);
        Graph g;
        ComPtr<IBaseFilter> pattern = Pattern(160, height, 200);  // five frames, 40 ms apart
        ComPtr<IBaseFilter> tx = Create(CLSID_Grisolde);
        {
            NetHosts::Enter in(hosts_, 0);
            ASSERT_EQ(Interface<IGrisolde>(tx.Get(), IID_IGrisolde)->SetMulticastAddress("236.9.1.4", 62), S_OK);
        }
        ComPtr<SampleCollector> seen(new SampleCollector);
        g.Add(pattern.Get(), u"Pattern");
        g.Add(tx.Get(), u"Zandrel for MediaFile");
        ASSERT_EQ(g.Connect(pattern.Get(), tx.Get()), S_OK);
        g.AddCollector(seen.Get(), tx.Get());
        // In step with the receiver: a clock the test moves lets the renderer
        // behind the sender take one frame (and the sender the next) only once
        // the receiver holds the datagrams so far, so a full socket loses none.
        CManualClock* clock = nullptr;
        ComPtr<IReferenceClock> clockRef = CManualClock::Create(&clock);
        ASSERT_EQ(g.builder.As<IMediaFilter>()->SetSyncSource(clockRef.Get()), S_OK);
        // Stream time 0 begins at clock time 1 s, so frame n is due at 1 s plus n times 40 ms.
        ASSERT_EQ(g.builder.As<IMediaFilter>()->Run(UNITS), S_OK);
        for (int frame = 0; frame < 5; ++frame) {
            // Only frames that fit are waited for; at height 140 nothing arrives, and waiting
            // would merely time out.
            if (height == 120) ASSERT_TRUE(data->WaitForCount(frame + 1, 60s)) << "frame " << frame;
            clock->Set(UNITS + frame * 40 * MILLISECONDS);
        }
        // Two seconds is past the last frame's time, so the renderer lets every frame go and the
        // stream can complete.
        clock->Set(2 * UNITS);
        ASSERT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
        auto frames = seen->Samples();
        EXPECT_EQ(frames.size(), 5u);
        if (height == 140) {
            // Oversized frames still pass downstream but produce no datagram.
            EXPECT_FALSE(data->Next(300ms));
            continue;
        }
        auto datagrams = data->Drain(300ms);
        ASSERT_EQ(datagrams.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            auto h = CastPacketHeader::ReadFrom(datagrams[i]);
            ASSERT_TRUE(h);
            EXPECT_EQ(h->magic, CAST_MAGIC_VIDEO);
            // Grisolde sends sequence 0, zero times and the sync flag regardless of the frame's
            // own values.
            EXPECT_EQ(h->sequence, 0u);
            EXPECT_EQ(h->start, 0);
            EXPECT_EQ(h->stop, 0);
            EXPECT_TRUE(h->sync);
            EXPECT_EQ(h->sampleSize, frames[i].size);
            EXPECT_EQ(std::vector<std::uint8_t>(datagrams[i].begin() + CastPacketHeader::kSize, datagrams[i].end()),
                      frames[i].bytes);
        }
    }
}

// The address changes while frames stream: the socket is replaced under the
// filter's lock, never while a frame is being sent (ThreadSanitizer watches).
TEST_F(CastSenderTest, GrisoldeAddressChangesWhileRunning) {
    auto a = ReceiverOn("236.9.1.5", 4062);
    auto b = ReceiverOn("236.9.1.6", 4062);
    Graph g;
    // The pattern never ends, so the graph keeps sending until it is stopped below.
    ComPtr<IBaseFilter> pattern = Pattern(32, 24, 0, 200);  // endless, fast
    ComPtr<IBaseFilter> tx = Create(CLSID_Grisolde);
    auto cast = Interface<IGrisolde>(tx.Get(), IID_IGrisolde);
    ComPtr<SampleCollector> seen(new SampleCollector);
    g.Add(pattern.Get(), u"Pattern");
    g.Add(tx.Get(), u"Zandrel for Capture");
    ASSERT_EQ(g.Connect(pattern.Get(), tx.Get()), S_OK);
    g.AddCollector(seen.Get(), tx.Get());
    ASSERT_EQ(g.control->Run(), S_OK);
    {
        NetHosts::Enter in(hosts_, 0);
        // Forty switches 5 ms apart alternate between the groups while frames stream, starting
        // with 236.9.1.5.
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(cast->SetMulticastAddress(i % 2 ? "236.9.1.6" : "236.9.1.5", 62), S_OK);
            std::this_thread::sleep_for(5ms);
        }
    }
    // Stopping ends the endless source; more than ten frames must have passed and each group must
    // have received some datagrams.
    g.control->Stop();
    EXPECT_GT(seen->Count(), 10u);
    EXPECT_FALSE(a->Drain(100ms).empty());
    EXPECT_FALSE(b->Drain(100ms).empty());
}

}  // namespace
