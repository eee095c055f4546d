// Teacher and student as two test hosts: a tone or a test pattern goes
// through the sending filter on one, the multicast source delivers it on the
// other; lost datagrams are concealed; the graphs also run from lxgraph.
#include <gtest/gtest.h>

#include <thread>

#include "CastTestSupport.h"
#include "support/ManualClock.h"
#include "support/NetHosts.h"

namespace {

using namespace casttest;

class CastGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private namespace of the test command";
        ASSERT_TRUE(hosts_.Ok());
        ASSERT_TRUE(plugins_.Ok()) << plugins_.Error();
    }

    // The student: Hathermoor with one pin, into a collecting grabber.
    struct Receiver {
        Graph graph;
        ComPtr<IBaseFilter> source;
        ComPtr<SampleCollector> seen{new SampleCollector};
    };
    std::unique_ptr<Receiver> StartReceiver(bool video, const char* group) {
        auto r = std::make_unique<Receiver>();
        r->source = Create(CLSID_Hathermoor);
        auto rx = Interface<IHathermoor>(r->source.Get(), IID_IHathermoor);
        {
            NetHosts::Enter in(hosts_, 1);
            EXPECT_EQ(rx->SetPinCount(1), S_OK);
            if (video) {
                EXPECT_EQ(rx->AddVideoPin(RgbBlock(160, 120).data(), group, 62), S_OK);
            } else {
                EXPECT_EQ(rx->AddAudioPin(PcmBlock(22050, 2, 16).data(), group, 62), S_OK);
            }
        }
        r->graph.Add(r->source.Get(), u"Pommerel");
        r->graph.AddCollector(r->seen.Get(), r->source.Get());
        EXPECT_EQ(r->graph.control->Run(), S_OK);
        return r;
    }

    // The teacher: source -> sender -> collecting grabber, until the source ends.
    std::vector<SampleCollector::Sample> Send(IBaseFilter* source, IBaseFilter* sender) {
        Graph g;
        ComPtr<SampleCollector> sent(new SampleCollector);
        g.Add(source, u"Source");
        g.Add(sender, u"Sender");
        EXPECT_EQ(g.Connect(source, sender), S_OK);
        g.AddCollector(sent.Get(), sender);
        EXPECT_EQ(g.control->Run(), S_OK);
        EXPECT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
        return sent->Samples();
    }
    ComPtr<IBaseFilter> AudioSender(const char* group) {
        ComPtr<IBaseFilter> f = Create(CLSID_Feldspire);
        NetHosts::Enter in(hosts_, 0);
        EXPECT_EQ(Interface<IFeldspire>(f.Get(), IID_IFeldspire)->SetMulticastAddress(group, 62), S_OK);
        return f;
    }

    static std::string LxGraph() {
        const char* build = std::getenv("LX_BUILD_DIR");
        return std::string(build ? build : ".") + "/bin/lxgraph";
    }

    NetHosts hosts_{2};
    CastPlugins plugins_;
};

std::vector<std::uint8_t> Concatenate(const std::vector<SampleCollector::Sample>& samples) {
    std::vector<std::uint8_t> all;
    for (const auto& s : samples) all.insert(all.end(), s.bytes.begin(), s.bytes.end());
    return all;
}

TEST_F(CastGraphTest, PcmArrivesByteForByte) {
    auto student = StartReceiver(false, "236.9.3.1");
    auto sent = Concatenate(Send(Tone(22050, 2, 16, 1000).Get(), AudioSender("236.9.3.1").Get()));
    ASSERT_EQ(sent.size(), 88200u);
    EXPECT_TRUE(student->seen->WaitForBytes(sent.size(), 30s)) << student->seen->TotalBytes();
    student->seen->WaitQuiet(200ms, 1s);
    EXPECT_EQ(student->seen->Bytes(), sent);
}

TEST_F(CastGraphTest, VideoFramesPassFromTheFirstKeyFrame) {
    auto student = StartReceiver(true, "236.9.3.2");
    ComPtr<IBaseFilter> sender = Create(CLSID_Grisolde);
    {
        NetHosts::Enter in(hosts_, 0);
        ASSERT_EQ(Interface<IGrisolde>(sender.Get(), IID_IGrisolde)->SetMulticastAddress("236.9.3.2", 62), S_OK);
    }
    // In step with the student: the sender's graph runs on a clock the test
    // moves one frame on only when the student has the frame sent last. The
    // source's 64 KB socket buffer holds one such frame, and a busy machine
    // may leave its thread waiting for a long while.
    CManualClock* clock = nullptr;
    ComPtr<IReferenceClock> clockRef = CManualClock::Create(&clock);
    Graph g;
    ComPtr<SampleCollector> sentFrames(new SampleCollector);
    ComPtr<IBaseFilter> pattern = Pattern(160, 120, 1000);  // 25 frames, 40 ms apart
    g.Add(pattern.Get(), u"Source");
    g.Add(sender.Get(), u"Sender");
    ASSERT_EQ(g.Connect(pattern.Get(), sender.Get()), S_OK);
    g.AddCollector(sentFrames.Get(), sender.Get());
    ASSERT_EQ(g.builder.As<IMediaFilter>()->SetSyncSource(clockRef.Get()), S_OK);
    // Stream time 0 at clock time 1 s: the first frame is sent and then held.
    ASSERT_EQ(g.builder.As<IMediaFilter>()->Run(UNITS), S_OK);
    for (int frame = 0; frame < 25; ++frame) {
        // Frames up to this one are sent; the renderer behind the sender holds
        // it until its time, and only then is the next one sent.
        ASSERT_TRUE(student->seen->WaitForSamples(frame + 1, 60s)) << "frame " << frame;
        clock->Set(UNITS + frame * 40 * MILLISECONDS);
    }
    clock->Set(3 * UNITS);
    ASSERT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
    auto sent = sentFrames->Samples();
    ASSERT_EQ(sent.size(), 25u);
    student->seen->WaitQuiet(200ms, 1s);
    ASSERT_EQ(student->seen->Count(), sent.size());
    auto got = student->seen->Samples();
    for (std::size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(got[i].bytes, sent[i].bytes) << "frame " << i;
        EXPECT_TRUE(got[i].sync);
        EXPECT_EQ(LoadU32(got[i].bytes.data()), i) << "the pattern numbers its frames";
    }
}

// Every fifth datagram to the student's port is dropped in its input path:
// each piece after a lost one stands twice in its sample, so the stream keeps its length.
TEST_F(CastGraphTest, LostDatagramsAreConcealedByRepetition) {
    ASSERT_EQ(hosts_.Exec(1, "nft add table inet t && nft add chain inet t c '{ type filter hook input priority 0; }' && "
                             "nft add rule inet t c udp dport 4062 numgen inc mod 5 == 0 drop"),
              0);
    auto student = StartReceiver(false, "236.9.3.3");
    auto sent = Send(Tone(22050, 2, 16, 1000).Get(), AudioSender("236.9.3.3").Get());
    ASSERT_EQ(sent.size(), 50u);  // one datagram of 1764 bytes each
    student->seen->WaitForBytes(50 * 1764 - 1764, 30s);
    student->seen->WaitQuiet(300ms, 2s);
    auto got = student->seen->Samples();
    EXPECT_EQ(got.size(), 40u) << "four of five datagrams arrive";

    // Walk the sent pieces: a doubled sample stands for a lost piece and the one after it.
    std::size_t piece = 0, doubled = 0;
    for (const auto& s : got) {
        ASSERT_LT(piece, sent.size());
        if (s.bytes.size() == 2 * 1764) {
            ASSERT_LT(piece + 1, sent.size());
            const auto& next = sent[piece + 1].bytes;
            EXPECT_TRUE(std::equal(next.begin(), next.end(), s.bytes.begin()));
            EXPECT_TRUE(std::equal(next.begin(), next.end(), s.bytes.begin() + 1764));
            piece += 2;
            ++doubled;
        } else {
            ASSERT_EQ(s.bytes, sent[piece].bytes) << "piece " << piece;
            piece += 1;
        }
    }
    EXPECT_EQ(doubled, 10u);
    EXPECT_EQ(piece, sent.size());
    EXPECT_EQ(Concatenate(got).size(), Concatenate(sent).size());
}

// Both graphs as lxgraph command lines: the teacher sends from host 0, a
// student lxgraph receives on host 1 beside a student in this process whose
// bytes are compared with the tone the same source makes here.
TEST_F(CastGraphTest, SenderAndReceiverRunFromTheCommandLine) {
    auto student = StartReceiver(false, "236.9.3.4");
    const std::vector<std::string> env = {"LX_COM_REGISTRY=" + plugins_.Registry().Path()};
    auto receiver = hosts_.Spawn(1, {LxGraph(), "-r", "2500",
                                     "filter rx \"Advanced Pommerel\"; set rx pins 1;"
                                     "set rx audio-pin 236.9.3.4 62 22050 2 16;"
                                     "filter out \"Null Renderer\"; connect rx out"},
                                 env);
    ASSERT_TRUE(receiver);
    std::this_thread::sleep_for(300ms);
    auto sender = hosts_.Spawn(0, {LxGraph(), "-t", "10000",
                                   "filter src \"Test Tone Source\"; set src tone 22050 2 16 440; set src duration 1000;"
                                   "filter tx \"Advanced Tolvane\"; set tx audio-address 236.9.3.4 62; set tx split 1;"
                                   "set tx pcm-only 1; filter out \"Null Renderer\"; connect src tx; connect tx out"},
                               env);
    ASSERT_TRUE(sender);
    EXPECT_TRUE(sender->WaitForLine("EC_COMPLETE", 10s));
    EXPECT_EQ(sender->Wait(5s), 0);
    EXPECT_EQ(receiver->Wait(10s), 0) << "the command-line student builds, runs and stops";

    // The same tone made here, without a clock.
    Graph reference;
    ComPtr<IBaseFilter> tone = Tone(22050, 2, 16, 1000);
    ComPtr<SampleCollector> expected(new SampleCollector);
    reference.Add(tone.Get(), u"Tone");
    reference.AddCollector(expected.Get(), tone.Get());
    ASSERT_EQ(reference.builder.As<IMediaFilter>()->SetSyncSource(nullptr), S_OK);
    ASSERT_EQ(reference.control->Run(), S_OK);
    ASSERT_EQ(reference.WaitForCompletion(60s), EC_COMPLETE);
    ASSERT_EQ(expected->TotalBytes(), 88200u);
    EXPECT_TRUE(student->seen->WaitForBytes(88200, 30s));
    EXPECT_EQ(student->seen->Bytes(), expected->Bytes());
}

}  // namespace
