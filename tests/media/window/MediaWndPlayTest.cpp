// Play control and the position timer of the media window: the timer's
// drain of the ring buffer into the recording driven tick by tick (whole
// 10-ms blocks, the stop in whole frames, the teacher's and the master's
// positions), the recording's lead of silence, SetPositions' ranges, the
// play/pause/resume/stop state table on the window's own file graph, the end
// of a file played with video capture, and the real timer thread draining a
// receive graph's recording while the test writes, then stops and releases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "filters/cast/CastTestSupport.h"
#include "media/graph/GraphHelpers.h"
#include "media/wave/CWaveFile.h"
#include "media/window/CMediaWnd.h"
#include "MediaWindowTestSupport.h"
#include "platform/dshow/EventCodes.h"
#include "platform/media/MediaPlatform.h"
#include "platform/sound/SoundDevices.h"
#include "platform/win/Messages.h"
#include "support/AlsaFileDevice.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

// The window's friend in this test: puts a window into what a receive graph
// with a grab filter leaves behind (the recording reopened after its lead,
// the ring buffer draining) and shows a slave what its master's timer shows,
// so that the timer's drain runs tick by tick on bytes the test writes.
struct CMediaWndTestPeer {
    // Reopens the recording at path (made by StartRecordFile) for appending,
    // as a grab graph does, and marks the graph as grabbing.
    static bool OpenRecording(CMediaWnd& w, const WString& path) {
        std::lock_guard lock(w.m_tickLock);
        if (!w.m_recordFile.Open(path.c_str())) return false;
        w.m_recordFile.Seek(0, 2);
        w.m_recordFormat = w.m_recordFile.Format();
        w.m_bHasGrab = true;
        return true;
    }

    // Running without a graph (what PlayGraph leaves, the timer aside).
    static void SetState(CMediaWnd& w, int state) { w.m_nState = state; }
    static void SetMasterSync(CMediaWnd& w, bool on) { w.m_bMasterSync = on; }
    // What a master's timer shows a slave: running or not, at a position.
    static void SetTimerRunning(CMediaWnd& w, bool on) { w.m_bTimerRunning = on; }
    static void SetPosition(CMediaWnd& w, std::int64_t position) { w.m_llPosition = position; }

    // Bytes of sample data in the recording so far.
    static int RecordedBytes(CMediaWnd& w) {
        std::lock_guard lock(w.m_tickLock);
        return w.m_recordFile.DataLength();
    }
    static void CloseRecording(CMediaWnd& w) {
        std::lock_guard lock(w.m_tickLock);
        w.m_recordFile.Close();
    }
};

namespace {

using Peer = CMediaWndTestPeer;

constexpr std::int64_t kMs = 10'000;  // 100-ns units per ms

WAVEFORMATEX Pcm(unsigned rate, unsigned channels, unsigned bits) {
    WAVEFORMATEX f;
    f.wFormatTag = 1;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = static_cast<WORD>(bits);
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// 22,050 Hz 16-bit stereo: 10 ms is 882 bytes, so a block is 880 (whole frames).
const WAVEFORMATEX kStereo = Pcm(22050, 2, 16);
constexpr std::int64_t kBlock = 880;
// The play time of bytes of kStereo.
std::int64_t UnitsOf(std::int64_t bytes) { return bytes * 10'000'000 / 88'200; }

struct TimerLog {
    int starts = 0;
    int kills = 0;
    unsigned period = 0;
    std::string events;  // 'S' start, 'K' kill, in order
};

// The position timer of the tests: counts starts and kills, never fires.
class ManualTimer final : public sound::PeriodicTimer {
public:
    explicit ManualTimer(TimerLog& log) : log_(log) {}
    void Start(unsigned periodMs, std::function<void()>) override {
        ++log_.starts;
        log_.period = periodMs;
        log_.events += 'S';
    }
    void Kill() override {
        ++log_.kills;
        log_.events += 'K';
    }

private:
    TimerLog& log_;
};

struct TestHost : TestMediaHost {
    TestHost() {
        mode = kModeLive;
        showVideo = false;
    }
};

struct Posted {
    UINT msg;
    LPARAM lParam;
};

class MediaWndPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugins_.Ok()) << plugins_.Error();
        media::RegisterMediaPlatform();
        sound::RegisterSoundDevices();
        ini_ = WriteFile(tmp_.File("dll.ini"), "[Setting]\nTempDir=" + tmp_.File("temp") + "\n");
    }
    void TearDown() override {
        for (auto& w : windows_) w->ReleaseGraph();
        windows_.clear();
        win::PumpMessages();
    }

    // Graphs that open sockets run only inside the private network.
    static bool InPrivateNetwork() {
        const char* v = std::getenv("LX_IN_NETNS");
        return v && std::string(v) == "1";
    }

    sound::PeriodicTimerFactory ManualTimers() {
        return [this] { return std::make_unique<ManualTimer>(timers_); };
    }

    CMediaWnd& NewWindow(int playerRole, sound::PeriodicTimerFactory factory = {}) {
        if (!factory) factory = ManualTimers();
        windows_.push_back(std::make_unique<CMediaWnd>(ini_, nullptr, std::move(factory)));
        CMediaWnd& w = *windows_.back();
        EXPECT_EQ(w.Init(CMediaWnd::kStationStudent, playerRole, nullptr, owner_.Hwnd(), &host_, 1, nullptr, nullptr), 1);
        return w;
    }

    // A window recording into a fresh file from position 0, as a receive
    // graph that grabs audio leaves it, running.
    CMediaWnd& NewRecorder(int playerRole, std::int64_t stop, const WAVEFORMATEX& format = kStereo) {
        CMediaWnd& w = NewWindow(playerRole);
        Record(w, format);
        EXPECT_EQ(w.SetPositions(0, stop), 1);
        Peer::SetState(w, CMediaWnd::kStateRunning);
        return w;
    }

    // A new recording without a lead, reopened as a grab graph reopens it.
    void Record(CMediaWnd& w, const WAVEFORMATEX& format = kStereo) {
        const WString path = FromUtf8(tmp_.File("rec" + std::to_string(++files_) + ".wav"));
        recording_ = path;
        EXPECT_EQ(w.StartRecordFile(path, 0, format), 1);
        EXPECT_TRUE(Peer::OpenRecording(w, path));
    }

    static void Feed(CMediaWnd& w, std::size_t bytes, std::uint8_t value = 0x11) {
        const std::vector<std::uint8_t> pcm(bytes, value);
        ASSERT_EQ(w.RingBuffer().Write(pcm.data(), static_cast<std::uint32_t>(bytes)), bytes);
    }

    std::vector<Posted> TakeMessages() {
        win::PumpMessages();
        return std::exchange(posted_, {});
    }
    std::vector<UINT> TakeIds() {
        std::vector<UINT> ids;
        for (const Posted& p : TakeMessages()) ids.push_back(p.msg);
        return ids;
    }

    // The window's own file graph for a tone WAV of the given length, stopped.
    IGraphBuilder* BuildFile(CMediaWnd& w, double seconds, CastRequest request = {}) {
        const std::string path = tmp_.File("tone" + std::to_string(++files_) + ".wav");
        fixtures::WriteToneWav(path, 22050, 2, 16, seconds);
        request.playFile = 1;
        request.SetFile(FromUtf8(path));
        EXPECT_EQ(w.BuildCastGraph(request), 1);
        EXPECT_EQ(w.State(), CMediaWnd::kStateStopped);
        return w.Graph();
    }

    // The sample bytes of a closed recording.
    static std::vector<std::uint8_t> RecordedData(const WString& path) {
        CWaveFile file;
        if (!file.Open(path.c_str())) return {};
        std::vector<std::uint8_t> data(static_cast<std::size_t>(file.DataLength()));
        file.Read(data.data(), static_cast<int>(data.size()));
        return data;
    }

    static OAFilterState GraphState(IGraphBuilder* graph) {
        OAFilterState s = -1;
        ComPtr<IGraphBuilder>(graph).As<IMediaControl>()->GetState(kInfiniteWait, &s);
        return s;
    }

    TempDir tmp_;
    casttest::CastPlugins plugins_{{"Feldspire", "Grisolde", "Hathermoor", "Marrowick", "Quillmere"}};
    AlsaFileDevice alsa_{tmp_.Path().string()};
    std::string ini_;
    TestHost host_;
    TimerLog timers_;
    std::vector<Posted> posted_;
    win::FunctionTarget owner_{[this](UINT msg, WPARAM, LPARAM l) {
        if (msg == WM_LM_PLAYEND || msg == WM_LM_PLAYTICK) posted_.push_back({msg, l});
        return LRESULT(0);
    }};
    std::vector<std::unique_ptr<CMediaWnd>> windows_;
    WString recording_;  // the last recorder's file
    int files_ = 0;
};

// ---- the drain of a recording, tick by tick

struct TickStep {
    std::size_t feed;               // bytes the grab filter writes before the tick
    std::int64_t recorded;          // recording data after the tick
    std::int64_t position;          // the window's position after the tick
    std::vector<UINT> messages;     // posted to the owner by the tick
    std::optional<std::int64_t> target = std::nullopt;  // the teacher's position, set before the tick
};

struct TickCase {
    const char* name;
    int role = CMediaWnd::kPlayerMaster;
    std::int64_t stop = 60'000 * kMs;
    bool continuePlay = false;
    bool recvdWaveData = false;
    bool postAtStop = true;
    bool masterSync = false;
    std::vector<TickStep> steps;
};

TEST_F(MediaWndPlayTest, TickDrainsWholeBlocksIntoTheRecording) {
    const UINT tick = WM_LM_PLAYTICK;
    const UINT end = WM_LM_PLAYEND;
    const std::vector<TickCase> cases = {
        {.name = "one block less one byte writes nothing, then whole blocks only",
         .steps = {{kBlock - 1, 0, 0, {}}, {1 + 2 * kBlock + 300, 3 * kBlock, UnitsOf(3 * kBlock), {tick}}}},
        // 15 ms are 1323 bytes: the write stops at 1320, a whole frame. The
        // end is posted once a run, never queued twice.
        {.name = "continuous play off ends exactly at the stop",
         .stop = 15 * kMs,
         .steps = {{88'200, 1320, 15 * kMs, {end}}, {0, 1320, 15 * kMs, {}}}},
        {.name = "post at stop off keeps quiet at the stop",
         .stop = 15 * kMs,
         .postAtStop = false,
         .steps = {{88'200, 1320, 15 * kMs, {}}, {0, 1320, 15 * kMs, {}}}},
        {.name = "continuous play writes on past the stop",
         .stop = 15 * kMs,
         .continuePlay = true,
         .steps = {{88'200, 100 * kBlock, UnitsOf(100 * kBlock), {end}}}},
        {.name = "the teacher's envelope: 10 ms of position a block",
         .recvdWaveData = true,
         .steps = {{88'200, 100 * kBlock, 100 * 10 * kMs, {tick}}}},
        {.name = "a slave sends no tick",
         .role = CMediaWnd::kPlayerSlave,
         .steps = {{10 * kBlock, 10 * kBlock, UnitsOf(10 * kBlock), {}}}},
        {.name = "a catch-up beyond the drain buffer",
         .steps = {{264'600, 300 * kBlock, UnitsOf(300 * kBlock), {tick}}}},
        {.name = "master sync: a lag above 3 s jumps to the teacher, then follows",
         .masterSync = true,
         .steps = {{88'200, 0, 40'000 * kMs, {}, 40'000 * kMs},
                   {0, 10 * kBlock, 40'000 * kMs + UnitsOf(10 * kBlock), {tick}, 40'100 * kMs}}},
        {.name = "master sync: a lag below 3 s is caught up at most the lag",
         .masterSync = true,
         .steps = {{88'200, 5 * kBlock, UnitsOf(5 * kBlock), {tick}, 50 * kMs},
                   {0, 5 * kBlock, UnitsOf(5 * kBlock), {}},
                   // 2.9 s behind: no jump; the rest of the ring buffer (95 blocks) is within the lag.
                   {0, 100 * kBlock, UnitsOf(5 * kBlock) + UnitsOf(95 * kBlock), {tick}, 2'950 * kMs}}},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        host_.continuePlay = c.continuePlay;
        CMediaWnd& w = NewRecorder(c.role, c.stop);
        w.SetReceivedWaveData(c.recvdWaveData);
        w.SetPostAtStop(c.postAtStop);
        Peer::SetMasterSync(w, c.masterSync);
        TakeMessages();
        int n = 0;
        for (const TickStep& s : c.steps) {
            SCOPED_TRACE("tick " + std::to_string(++n));
            if (s.target) w.SetTargetPosition(*s.target);
            Feed(w, s.feed);
            w.OnPositionTick();
            EXPECT_EQ(Peer::RecordedBytes(w), s.recorded);
            EXPECT_EQ(w.Position(), s.position);
            const std::vector<Posted> posted = TakeMessages();
            std::vector<UINT> ids;
            for (const Posted& p : posted) {
                ids.push_back(p.msg);
                if (p.msg == WM_LM_PLAYEND) {
                    EXPECT_EQ(p.lParam, c.role);
                }
            }
            EXPECT_EQ(ids, s.messages);
        }
    }
}

// ---- a slave recording kept in step with the master

TEST_F(MediaWndPlayTest, SlaveAheadOfTheMasterMovesItsRecordingBack) {
    struct Case {
        const char* name;
        std::int64_t start;        // the slave's position when it begins
        std::size_t firstFeed;     // recorded before the master's timer is looked at
        std::int64_t lag;          // the slave's lead over the master after the first tick
        bool masterRunning;
        bool moved;
        std::int64_t recorded;     // after the second tick (10 blocks)
        std::int64_t secondFrom;   // where the second tick's bytes landed
    };
    const std::vector<Case> cases = {
        // 50 ms are 4410 bytes, 4408 in whole frames.
        {"50 ms ahead: back 50 ms of bytes", 0, 100 * kBlock, 50 * kMs, true, true, 100 * kBlock - 4408 + 10 * kBlock,
         100 * kBlock - 4408},
        {"less than 1 ms ahead: stays", 0, 100 * kBlock, 5'000, true, false, 110 * kBlock, 100 * kBlock},
        {"master's timer stopped: stays", 0, 100 * kBlock, 50 * kMs, false, false, 110 * kBlock, 100 * kBlock},
        {"ahead by more than recorded: back to the data start, not before it", 5'000 * kMs, 10 * kBlock,
         4'000 * kMs + UnitsOf(10 * kBlock), true, true, 10 * kBlock, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMediaWnd& master = NewWindow(CMediaWnd::kPlayerMaster);
        CMediaWnd& slave = NewRecorder(CMediaWnd::kPlayerSlave, 600'000 * kMs);
        const WString path = recording_;
        host_.master = &master;
        Peer::SetPosition(slave, c.start);
        Feed(slave, c.firstFeed, 0x11);
        slave.OnPositionTick();
        const std::int64_t first = c.start + UnitsOf(static_cast<std::int64_t>(c.firstFeed) / kBlock * kBlock);
        ASSERT_EQ(slave.Position(), first);

        const std::int64_t masterAt = first - c.lag;
        Peer::SetPosition(master, masterAt);
        Peer::SetTimerRunning(master, c.masterRunning);
        Feed(slave, 10 * kBlock, 0x22);
        slave.OnPositionTick();
        EXPECT_EQ(slave.Position(), (c.moved ? masterAt : first) + UnitsOf(10 * kBlock));
        EXPECT_EQ(Peer::RecordedBytes(slave), c.recorded);
        Peer::CloseRecording(slave);
        const std::vector<std::uint8_t> data = RecordedData(path);
        ASSERT_EQ(static_cast<std::int64_t>(data.size()), c.recorded);
        for (std::int64_t i = 0; i < c.recorded; ++i) {
            const bool second = i >= c.secondFrom && i < c.secondFrom + 10 * kBlock;
            ASSERT_EQ(data[static_cast<std::size_t>(i)], second ? 0x22 : 0x11) << "byte " << i;
        }
        host_.master = nullptr;
        Peer::SetTimerRunning(master, false);
    }
}

// ---- the recording's lead of silence

TEST_F(MediaWndPlayTest, StartRecordFileWritesTheLeadInWholeFrames) {
    struct Case {
        const char* name;
        WAVEFORMATEX format;
        float leadMs;
        std::size_t bytes;
        std::uint8_t silence;
    };
    const std::vector<Case> cases = {
        {"no lead: an empty data chunk", Pcm(8000, 1, 8), 0, 0, 0x80},
        {"8-bit silence is 0x80", Pcm(8000, 1, 8), 100, 800, 0x80},
        {"16-bit silence is 0, rounded up to 16 bytes", kStereo, 15, 1328, 0x00},
        {"then down to whole frames", Pcm(8000, 1, 24), 1, 30, 0x00},
        {"longer than one 10-s piece", Pcm(8000, 1, 8), 25'000, 200'000, 0x80},
    };
    CMediaWnd& w = NewWindow(CMediaWnd::kPlayerMaster);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WString path = FromUtf8(tmp_.File("lead" + std::to_string(++n) + ".wav"));
        ASSERT_EQ(w.StartRecordFile(path, c.leadMs, c.format), 1);
        EXPECT_TRUE(w.HasAudio());
        EXPECT_FALSE(w.HasVideo());
        EXPECT_EQ(static_cast<int>(w.RecordFormat().nBlockAlign), static_cast<int>(c.format.nBlockAlign));
        CWaveFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        EXPECT_EQ(static_cast<long>(file.Format().nAvgBytesPerSec), static_cast<long>(c.format.nAvgBytesPerSec));
        EXPECT_EQ(static_cast<std::size_t>(file.DataLength()), c.bytes);
        std::vector<std::uint8_t> data(c.bytes + 1);
        EXPECT_EQ(static_cast<std::size_t>(file.Read(data.data(), static_cast<int>(data.size()))), c.bytes);
        data.resize(c.bytes);
        EXPECT_EQ(std::count(data.begin(), data.end(), c.silence), static_cast<std::ptrdiff_t>(c.bytes));
    }
    WAVEFORMATEX noAlign = Pcm(8000, 1, 8);
    noAlign.nBlockAlign = 0;
    EXPECT_EQ(w.StartRecordFile(FromUtf8(tmp_.File("noalign.wav")), 100, noAlign), 0);
    EXPECT_EQ(w.StartRecordFile(FromUtf8(tmp_.File("missing/folder/rec.wav")), 100, kStereo), 0);
}

TEST_F(MediaWndPlayTest, RecordingFormatWithoutBlockAlignIsNeverSeekedNorDrained) {
    CMediaWnd& w = NewWindow(CMediaWnd::kPlayerMaster);
    WAVEFORMATEX noAlign = kStereo;
    noAlign.nBlockAlign = 0;
    const WString path = FromUtf8(tmp_.File("noalign.wav"));
    EXPECT_EQ(w.StartRecordFile(path, 100, noAlign), 0);
    ASSERT_TRUE(Peer::OpenRecording(w, path));
    EXPECT_EQ(w.SetPositions(15 * kMs, 60'000 * kMs), 1);
    Peer::SetState(w, CMediaWnd::kStateRunning);
    TakeMessages();
    Feed(w, 88'200);
    w.OnPositionTick();
    EXPECT_EQ(Peer::RecordedBytes(w), 0);
    EXPECT_EQ(w.RingBuffer().DataSize(), 88'200u);
    EXPECT_EQ(w.Position(), 15 * kMs);
    EXPECT_TRUE(TakeMessages().empty());
}

// ---- SetPositions

TEST_F(MediaWndPlayTest, SetPositionsKeepsTheRangeWithinTheMedia) {
    struct Case {
        const char* name;
        std::int64_t start, stop;
        std::int64_t wantStart, wantStop;
    };
    const std::int64_t duration = 1'000 * kMs;
    const std::vector<Case> cases = {
        {"stop 0 plays to the end", 200 * kMs, 0, 200 * kMs, duration},
        {"a stop beyond the end becomes the end", 200 * kMs, 5'000 * kMs, 200 * kMs, duration},
        {"a start beyond the stop becomes 0", 800 * kMs, 500 * kMs, 0, 500 * kMs},
        {"a range inside is kept", 200 * kMs, 600 * kMs, 200 * kMs, 600 * kMs},
    };
    CMediaWnd& w = NewWindow(CMediaWnd::kPlayerMaster);
    EXPECT_EQ(w.SetPositions(0, 0), 0);  // nothing to seek
    const ComPtr<IMediaSeeking> seeking = ComPtr<IGraphBuilder>(BuildFile(w, 1.0)).As<IMediaSeeking>();
    ASSERT_TRUE(seeking);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.SetTargetPosition(-1);
        EXPECT_EQ(w.SetPositions(c.start, c.stop), 1);
        EXPECT_EQ(w.Position(), c.wantStart);
        EXPECT_EQ(w.TargetPosition(), c.wantStart);
        EXPECT_EQ(w.StopPosition(), c.wantStop);
        LONGLONG current = -1, stop = -1;
        ASSERT_EQ(seeking->GetPositions(&current, &stop), S_OK);
        EXPECT_EQ(current, c.wantStart);
        EXPECT_EQ(stop, c.wantStop);
    }
}

TEST_F(MediaWndPlayTest, SetPositionsMovesTheRecordingInWholeFramesFromTheDataStart) {
    struct Case {
        const char* name;
        std::int64_t start;
        std::int64_t recorded;  // after one block written at the start
    };
    const std::vector<Case> cases = {
        {"15 ms are 1323 bytes: the write lands at 1320", 15 * kMs, 1320 + kBlock},
        {"a start before 0 lands on the data start", -50 * kMs, kBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMediaWnd& w = NewRecorder(CMediaWnd::kPlayerMaster, 60'000 * kMs);
        EXPECT_EQ(w.SetPositions(c.start, 60'000 * kMs), 1);
        EXPECT_EQ(w.Position(), c.start);
        Feed(w, kBlock);
        w.OnPositionTick();
        EXPECT_EQ(Peer::RecordedBytes(w), c.recorded);
    }
}

// ---- play control

TEST_F(MediaWndPlayTest, PlayPauseResumeStopAndSeekFollowTheStateTable) {
    struct Row {
        const char* op;
        std::function<void(CMediaWnd&)> act;
        int state;
        bool timer;
        OAFilterState graph;
        const char* timerEvents;     // kills and starts of the position timer
        bool emptiesRing = true;
        std::int64_t position = -1;  // -1: not checked
    };
    const std::vector<Row> rows = {
        {"play", [](CMediaWnd& w) { w.PlayGraph(0, 1'500 * kMs); }, 3, true, State_Running, "S", true, 0},
        {"pause", [](CMediaWnd& w) { w.Pause(); }, 2, true, State_Paused, ""},
        {"pause again", [](CMediaWnd& w) { w.Pause(); }, 2, true, State_Paused, ""},
        {"resume", [](CMediaWnd& w) { w.Resume(); }, 3, true, State_Running, ""},
        {"resume again", [](CMediaWnd& w) { w.Resume(); }, 3, true, State_Running, ""},
        {"seek", [](CMediaWnd& w) { w.SetPositions(500 * kMs, 1'500 * kMs); }, 3, true, State_Running, "", false,
         500 * kMs},
        {"stop", [](CMediaWnd& w) { w.StopPlay(); }, 1, false, State_Stopped, "K"},
        {"pause when stopped", [](CMediaWnd& w) { w.Pause(); }, 1, false, State_Stopped, ""},
        {"resume when stopped", [](CMediaWnd& w) { w.Resume(); }, 1, false, State_Stopped, ""},
        {"play the stored range", [](CMediaWnd& w) { w.PlayGraph(0, 0); }, 3, true, State_Running, "KS", true,
         500 * kMs},
        {"play while running restarts the timer", [](CMediaWnd& w) { w.PlayGraph(0, 0); }, 3, true, State_Running,
         "KS"},
        {"stop", [](CMediaWnd& w) { w.StopPlay(); }, 1, false, State_Stopped, "K"},
    };
    CMediaWnd& w = NewWindow(CMediaWnd::kPlayerMaster);
    IGraphBuilder* graph = BuildFile(w, 2.0);
    ASSERT_TRUE(graph);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.op);
        Feed(w, 1000);
        timers_.events.clear();
        r.act(w);
        EXPECT_EQ(w.State(), r.state);
        EXPECT_EQ(w.TimerRunning(), r.timer);
        EXPECT_EQ(GraphState(graph), r.graph);
        EXPECT_EQ(timers_.events, r.timerEvents);
        EXPECT_EQ(w.RingBuffer().DataSize() == 0, r.emptiesRing);
        if (r.position >= 0) {
            EXPECT_EQ(w.Position(), r.position);
        }
        w.RingBuffer().Reset();
    }
    EXPECT_EQ(timers_.period, CMediaWnd::kTickMs);
    EXPECT_EQ(timers_.starts, 3);
    EXPECT_EQ(w.StopPosition(), 1'500 * kMs);
}

TEST_F(MediaWndPlayTest, PlayWithoutAGraphOrWithTheTimerOff) {
    CMediaWnd& bare = NewWindow(CMediaWnd::kPlayerMaster);
    bare.PlayGraph(0, 1'000 * kMs);
    EXPECT_EQ(bare.State(), CMediaWnd::kStateStopped);
    EXPECT_FALSE(bare.TimerRunning());
    bare.StopPlay();
    EXPECT_EQ(bare.State(), CMediaWnd::kStateStopped);
    EXPECT_EQ(timers_.starts, 0);

    host_.timerOff = true;
    CMediaWnd& w = NewWindow(CMediaWnd::kPlayerMaster);
    IGraphBuilder* graph = BuildFile(w, 1.0);
    ASSERT_TRUE(graph);
    w.PlayGraph(0, 0);
    EXPECT_EQ(w.State(), CMediaWnd::kStateRunning);
    EXPECT_EQ(GraphState(graph), State_Running);
    EXPECT_FALSE(w.TimerRunning());
    EXPECT_EQ(timers_.starts, 0);
}

TEST_F(MediaWndPlayTest, StopPlayLeavesOnlyWholeBlocksInTheRecording) {
    CMediaWnd& w = NewWindow(CMediaWnd::kPlayerMaster);
    ASSERT_TRUE(BuildFile(w, 2.0));
    Record(w);
    w.PlayGraph(0, 60'000 * kMs);
    ASSERT_EQ(w.State(), CMediaWnd::kStateRunning);
    Feed(w, 2 * kBlock + kBlock / 2 + 3);
    w.OnPositionTick();
    Feed(w, 3);
    w.StopPlay();
    EXPECT_EQ(w.State(), CMediaWnd::kStateStopped);
    EXPECT_FALSE(w.TimerRunning());
    EXPECT_EQ(w.RingBuffer().DataSize(), 0u);
    Feed(w, 4 * kBlock);
    w.OnPositionTick();  // stopped: nothing more
    EXPECT_EQ(Peer::RecordedBytes(w), 2 * kBlock);
}

TEST_F(MediaWndPlayTest, CheckPlayEndReportsTheRecordingsStopOrTheNextGraphEvent) {
    CMediaWnd& recorder = NewRecorder(CMediaWnd::kPlayerMaster, 15 * kMs);
    EXPECT_EQ(recorder.CheckPlayEnd(), -1);  // before the stop, no graph events
    Feed(recorder, 88'200);
    recorder.OnPositionTick();
    EXPECT_EQ(recorder.CheckPlayEnd(), 1);

    CMediaWnd& player = NewWindow(CMediaWnd::kPlayerMaster);
    ASSERT_TRUE(BuildFile(player, 0.3));
    player.PlayGraph(0, 0);
    EXPECT_TRUE(testwait::WaitUntil([&] { return player.CheckPlayEnd() == EC_COMPLETE; }));
    EXPECT_EQ(player.CheckPlayEnd(), -1);
}

// ---- playback: the position follows the graph

TEST_F(MediaWndPlayTest, FilePlayedWithVideoCaptureEndsFromTheTimer) {
    CastRequest plain;
    CastRequest withCapture;
    withCapture.captureVideo = 1;
    struct Case {
        const char* name;
        CastRequest request;
        int role;
        bool ends;
    };
    const std::vector<Case> cases = {
        {"a file played with video capture", withCapture, CMediaWnd::kPlayerMaster, true},
        {"a plain file ends by the graph's event", plain, CMediaWnd::kPlayerMaster, false},
        {"a slave's file with video capture", withCapture, CMediaWnd::kPlayerSlave, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMediaWnd& w = NewWindow(c.role);
        // No camera is bound: the file plays alone, the request still asks for capture.
        ASSERT_TRUE(BuildFile(w, 1.0, c.request));
        w.PlayGraph(0, 200 * kMs);
        ASSERT_EQ(w.State(), CMediaWnd::kStateRunning);
        TakeMessages();
        ASSERT_TRUE(testwait::WaitUntil([&] {
            w.OnPositionTick();
            return w.Position() >= 200 * kMs;
        }));
        w.OnPositionTick();  // the same position again: no message
        int ends = 0, ticks = 0;
        for (const Posted& p : TakeMessages()) {
            if (p.msg == WM_LM_PLAYEND) {
                ++ends;
                EXPECT_EQ(p.lParam, c.role);
            }
            ticks += p.msg == WM_LM_PLAYTICK;
        }
        EXPECT_EQ(ends, c.ends ? 1 : 0);
        EXPECT_EQ(ticks > 0, c.role == CMediaWnd::kPlayerMaster);
        w.StopPlay();
    }
}

// ---- the real timer thread

TEST_F(MediaWndPlayTest, TimerThreadDrainsWhileTheGrabWritesThenStopsAndReleases) {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside scripts/netns-run.sh";
    const sound::PeriodicTimerFactory threadTimer = [] { return std::make_unique<sound::ThreadPeriodicTimer>(); };
    // A receive graph that grabs into the recording; no teacher sends, so the
    // test writes the grab filter's bytes itself.
    const auto build = [&](CMediaWnd& w, const WString& path) {
        w.SetAudioFormat(11);
        ASSERT_EQ(w.StartRecordFile(path, 0, media::MakePcmFormat(11)), 1);
        w.SetRecordingPath(path);
        CastRequest r;
        r.recvAudio = r.sendAudio = r.grabAudio = 1;
        r.audioPort = 7160;
        ASSERT_EQ(w.BuildCastGraph(r), 1);
        w.PlayGraph(0, 600'000 * kMs);
        ASSERT_TRUE(w.TimerRunning());
    };
    const std::vector<std::uint8_t> chunk(1001, 0x33);  // unaligned writes

    CMediaWnd& w = NewWindow(CMediaWnd::kPlayerMaster, threadTimer);
    const WString path = FromUtf8(tmp_.File("threaded.wav"));
    build(w, path);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(w.RingBuffer().Write(chunk.data(), 1001), 1001u);
    // The timer takes whole blocks and leaves the last part block in the ring.
    const std::int64_t drained = 50 * 1001 / kBlock * kBlock;
    bool ticked = false;
    EXPECT_TRUE(testwait::WaitUntil([&] {
        for (const Posted& p : TakeMessages()) ticked |= p.msg == WM_LM_PLAYTICK;
        return Peer::RecordedBytes(w) == drained && ticked;
    }));
    EXPECT_EQ(w.Position(), UnitsOf(drained));

    // Stopped while the grab still writes and the timer drains.
    for (int i = 0; i < 200; ++i) w.RingBuffer().Write(chunk.data(), 1001);
    w.StopPlay();
    EXPECT_FALSE(w.TimerRunning());
    EXPECT_EQ(w.RingBuffer().DataSize(), 0u);
    EXPECT_EQ(Peer::RecordedBytes(w) % kBlock, 0);
    w.ReleaseGraph();

    // Released while the timer runs: the release kills it first.
    CMediaWnd& v = NewWindow(CMediaWnd::kPlayerMaster, threadTimer);
    const WString second = FromUtf8(tmp_.File("released.wav"));
    build(v, second);
    for (int i = 0; i < 200; ++i) v.RingBuffer().Write(chunk.data(), 1001);
    EXPECT_TRUE(testwait::WaitUntil([&] { return Peer::RecordedBytes(v) > 0; }));
    v.ReleaseGraph();
    EXPECT_FALSE(v.TimerRunning());
    EXPECT_EQ(v.State(), CMediaWnd::kStateNoGraph);

    for (const WString& file : {path, second}) {
        const std::vector<std::uint8_t> data = RecordedData(file);
        EXPECT_GT(data.size(), 0u);
        EXPECT_EQ(data.size() % kBlock, 0u);
        EXPECT_EQ(std::count(data.begin(), data.end(), 0x33), static_cast<std::ptrdiff_t>(data.size()));
    }
}

}  // namespace
