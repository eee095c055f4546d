// The media window's own part: settings, full screen in both modes with a
// real Qt video renderer (right clicks, refusals, the owner's message),
// the video rectangle, volume routing around a silenced renderer, the
// sender and grab calls, and opening media files through the real probe
// and envelope.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include "media/devices/CCaptureDevices.h"
#include "media/window/CMediaWnd.h"
#include "MediaWindowTestSupport.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/ini/Profile.h"
#include "platform/media/MediaPlatform.h"
#include "platform/sound/AudioRenderer.h"
#include "platform/sound/SoundDevices.h"
#include "platform/video/CaptureGraphBuilder.h"
#include "platform/video/VideoDevices.h"
#include "platform/video/qt/VideoRenderer.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "support/AlsaFileDevice.h"
#include "support/MediaFixtures.h"
#include "support/SyntheticCamera.h"
#include "support/TempDir.h"

// Places a graph's interfaces in the window as a graph build would.
struct CMediaWndTestPeer {
    // Each accessor returns a reference, so assigning through it replaces the window's own member;
    // the window then uses whatever interface the test placed there as though a graph build had
    // set it, with no graph needed.
    static ComPtr<IVideoWindow>& VideoWindow(CMediaWnd& w) { return w.m_pVideoWindow; }
    static ComPtr<IBasicAudio>& BasicAudio(CMediaWnd& w) { return w.m_pBasicAudio; }
    static ComPtr<IQuillmere>& Effect(CMediaWnd& w) { return w.m_pEffect; }
    static ComPtr<IMarrowick>& Grab(CMediaWnd& w) { return w.m_pGrab; }
    static ComPtr<IFeldspire>& Sender(CMediaWnd& w) { return w.m_pAudioSender; }
    static bool& RendererSilenced(CMediaWnd& w) { return w.m_bRendererSilenced; }
    static CastRequest& Request(CMediaWnd& w) { return w.m_request; }
    // Writes the stored position directly; the sync test stores 0x123456789, which needs more than
    // 32 bits, so any narrowing on the way to GetPlayInfo would show as a different value.
    static void SetPosition(CMediaWnd& w, std::int64_t p) { w.m_llPosition = p; }
    // The six values Init takes from the ini file; the defaulted equality lets one EXPECT_EQ
    // compare them all and print the row on mismatch.
    struct Settings {
        bool trad, rgb24, dealLatency, dealSync;
        int frameRate, msLatency;
        bool operator==(const Settings&) const = default;
    };
    // Field order here must match Settings: traditional full screen, RGB24, audio latency
    // handling, media sync, frame rate, latency in ms.
    static Settings Read(const CMediaWnd& w) {
        return {w.m_bTradFullScreen, w.m_bSupportRgb24, w.m_bDealAudioLatency, w.m_bDealMediaSync, w.m_nFrameRate,
                w.m_msAudioLatency};
    }
};

namespace {

using Peer = CMediaWndTestPeer;
constexpr UINT WM_RBUTTONDOWN = 0x0204;

// Every window in these tests is given this host, with its mode preset before Init runs.
struct FakeHost : TestMediaHost {
    FakeHost() { mode = 102; }
};

using PlainSkin = PlainWaveSkin;

// The controls of the effect, grab and sender filters, recorded.
class FakeFilterControls final : public IQuillmere, public IMarrowick, public IFeldspire, public CUnknown {
public:
    // A null outer unknown makes the fake a standalone, non-aggregated COM object.
    FakeFilterControls() : CUnknown("FakeFilterControls", nullptr) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IQuillmere) return GetInterface(static_cast<IQuillmere*>(this), ppv);
        if (riid == IID_IMarrowick) return GetInterface(static_cast<IMarrowick*>(this), ppv);
        if (riid == IID_IFeldspire) return GetInterface(static_cast<IFeldspire*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    // The calls below only return S_OK unless they record a value a test later checks.
    HRESULT SetSink(CRingBuffer*) override { return S_OK; }
    HRESULT SetPlayback(BOOL, BOOL) override { return S_OK; }
    HRESULT SetBufferMs(int) override { return S_OK; }
    HRESULT SetVolume(long v) override { volume = v; return S_OK; }
    HRESULT SetLowDelay(BOOL) override { return S_OK; }
    HRESULT SetTargetDelay(int ms) override { targetDelay = ms; return S_OK; }
    HRESULT GetDelay(int* ms) override { *ms = 0; return S_OK; }
    HRESULT SetTempo(float t) override { tempo = t; return S_OK; }
    HRESULT SetPitch(float) override { return S_OK; }
    HRESULT StartRecord(const char16_t*) override { return S_OK; }
    HRESULT SeekRecord(int) override { return S_OK; }
    HRESULT SetRecording(BYTE) override { return S_OK; }
    HRESULT CloseRecord() override { return S_OK; }
    HRESULT SetMulticastAddress(const char*, int) override { return S_OK; }
    HRESULT SetEnable(BOOL e) override { enabled = e; return S_OK; }
    HRESULT SetSplitMode(BOOL) override { return S_OK; }
    HRESULT SetPcmOnly(BOOL) override { return S_OK; }
    // Reports whatever the test stored in lead, for example 37 in the sync test, so the window's
    // reading of the sender's lead can be traced.
    HRESULT GetLead(int* ms) override { *ms = lead; return S_OK; }

    // Starting values double as sentinels: the volumes the tests pass are all zero or below, so 1
    // shows SetVolume never ran; targetDelay -1 and enabled -1 show SetTargetDelay and SetEnable
    // never ran.
    long volume = 1;  // 1: never set
    int targetDelay = -1;
    float tempo = 0;
    int enabled = -1;
    int lead = 0;
};

// Attach adopts the new object without adding a reference, and the explicit NonDelegatingAddRef
// gives keep the reference it later releases; keep lets the test read the recorded fields after
// handing the interface to the window.
template <typename I>
ComPtr<I> MakeControls(ComPtr<FakeFilterControls>& keep) {
    keep = ComPtr<FakeFilterControls>::Attach(new FakeFilterControls);
    keep->NonDelegatingAddRef();
    return ComPtr<I>(static_cast<I*>(keep.Get()));
}

// A position timer the test watches: started and killed, never ticking by itself.
class WatchedTimer final : public sound::PeriodicTimer {
public:
    // Holds references to the fixture's counter and hook, so a hook assigned after Make still
    // reaches an already created timer; the timer must not outlive the fixture.
    WatchedTimer(int& running, const std::function<void()>& onKill) : running_(running), onKill_(onKill) {}
    // The interval and callback are dropped: the position callback never runs, so tests see only
    // whether the timer is running.
    void Start(unsigned, std::function<void()>) override { running_ = 1; }
    // The hook runs only for a running timer and before running is cleared, so a second Kill, or
    // one without Start, calls nothing.
    void Kill() override {
        if (running_ && onKill_) onKill_();
        running_ = 0;
    }

private:
    int& running_;
    const std::function<void()>& onKill_;
};

class MediaWndTest : public ::testing::Test {
protected:
    // The registry variable points COM registration at a file in this test's temporary directory,
    // so each test registers the filter graph, the Qt video renderer and the sound devices afresh;
    // the parent is shown so visibility checks mean something.
    void SetUp() override {
        setenv("LX_COM_REGISTRY", tmp_.File("registry").c_str(), 1);
        dshow::RegisterPlatformClasses();
        video::RegisterVideoRenderer();
        sound::RegisterSoundDevices();
        ini_ = tmp_.File("dll.ini");
        WriteFile(ini_, "[Setting]\nTempDir=" + tmp_.File("temp") + "\n");
        parent_ = std::make_unique<QWidget>();
        parent_->resize(800, 600);
        parent_->show();
    }
    // The window goes first, so it leaves any full screen and drops its graph interfaces while the
    // renderer and graph still exist; the parent goes last because the video and waveform widgets
    // sit in it.
    void TearDown() override {
        wnd_.reset();
        renderer_.Reset();
        graph_.Reset();
        parent_.reset();
    }

    // Each call replaces wnd_, destroying any earlier window; the factory gives every position
    // timer the fixture's counter and hook, and Init must return 1.
    void Make(int stationRole, CCaptureDevices* devices = nullptr) {
        wnd_ = std::make_unique<CMediaWnd>(ini_, devices, [this] { return std::make_unique<WatchedTimer>(timerRunning_, onKill_); });
        ASSERT_EQ(wnd_->Init(stationRole, CMediaWnd::kPlayerMaster, parent_.get(), owner_.Hwnd(), &host_, 7, nullptr, &skin_), 1);
    }
    // A graph holding a video renderer, its window shown in the parent as a build leaves it.
    void AddVideoWindow() {
        // Graph and renderer come from COM by class ID, so they are the registered platform
        // objects and not fakes.
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph_.ReleaseAndGetVoidAddress()), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, renderer_.ReleaseAndGetVoidAddress()), S_OK);
        ASSERT_TRUE(SUCCEEDED(graph_->AddFilter(renderer_.Get(), u"Video Renderer")));
        // The graph's IVideoWindow is handed over rather than the renderer's, as a graph build
        // would leave it.
        Peer::VideoWindow(*wnd_) = graph_.As<IVideoWindow>();
        ASSERT_EQ(wnd_->ShowVideo(true), S_OK);
    }
    // The two casts assume renderer_ is the object made for CLSID_VideoRenderer and that it is a
    // video::CVideoRenderer; any other renderer would make this cast invalid.
    QWidget* Video() const { return static_cast<video::CVideoRenderer*>(static_cast<CBaseFilter*>(renderer_.Get()))->Widget(); }
    // The message drain is the window the renderer forwards mouse input to; every state checked
    // here expects it to be the media window's handle, which is how right clicks reach it.
    OAHWND Drain() const {
        OAHWND drain = 0;
        Peer::VideoWindow(*wnd_)->get_MessageDrain(&drain);
        return drain;
    }
    // The owner records every message it receives; only WM_LM_FULLSCREEN is counted.
    int FullScreenMessages() const { return static_cast<int>(std::count(messages_.begin(), messages_.end(), WM_LM_FULLSCREEN)); }
    // Sends a real Qt right-button press at (5, 5) on the video widget, then pumps messages so
    // whatever the renderer passed on is handled before the test checks.
    void RightClick() {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(Video(), &press);
        win::PumpMessages();
    }
    // Full screen is seen through a blank override cursor; no override cursor, or any other shape,
    // counts as visible.
    bool CursorHidden() const {
        return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BlankCursor;
    }
    // The video sits in the parent at the window's current rectangle.
    void ExpectWindowed(QRect rect) {
        EXPECT_FALSE(wnd_->IsFullScreen());
        EXPECT_EQ(Video()->parentWidget(), parent_.get());
        EXPECT_FALSE(Video()->isFullScreen());
        EXPECT_EQ(Video()->geometry(), rect);
        EXPECT_TRUE(parent_->isVisible());
        EXPECT_FALSE(CursorHidden());
        EXPECT_EQ(Drain(), static_cast<OAHWND>(wnd_->Hwnd()));
    }
    // Traditional mode makes the video widget itself full screen; stretched mode sizes it to the
    // primary screen and hides the parent. Both take it out of the parent, hide the cursor and
    // keep the drain.
    void ExpectFullScreen(bool trad) {
        EXPECT_TRUE(wnd_->IsFullScreen());
        EXPECT_EQ(Video()->parentWidget(), nullptr);
        if (trad) {
            EXPECT_TRUE(Video()->isFullScreen());
        } else {
            EXPECT_EQ(Video()->geometry().size(), QGuiApplication::primaryScreen()->geometry().size());
            EXPECT_FALSE(parent_->isVisible());
        }
        EXPECT_TRUE(CursorHidden());
        EXPECT_EQ(Drain(), static_cast<OAHWND>(wnd_->Hwnd()));
    }

    TempDir tmp_;
    std::string ini_;
    FakeHost host_;
    PlainSkin skin_;
    std::vector<UINT> messages_;
    // Returns 0 for every message after recording it, so the window sees no owner reacting.
    win::FunctionTarget owner_{[this](UINT msg, WPARAM, LPARAM) {
        messages_.push_back(msg);
        return LRESULT{0};
    }};
    std::unique_ptr<QWidget> parent_;
    ComPtr<IGraphBuilder> graph_;
    ComPtr<IBaseFilter> renderer_;
    int timerRunning_ = 0;
    std::function<void()> onKill_;
    // Declared last so it is destroyed first, before the counter and hook its timers refer to.
    std::unique_ptr<CMediaWnd> wnd_;
};

TEST_F(MediaWndTest, InitTakesItsSettingsOnceAndSetsUpItsBuffers) {
    struct Row {
        const char* ini;
        Peer::Settings expected;
    };
    // Row one gives the defaults; row two shows lower- and upper-case section and key names are
    // read alike; 7 counts as on and -3 as off, so SupportRgb24 is not a plain non-zero test.
    const Row rows[] = {
        {"", {true, true, false, true, 30, 100}},
        {"[setting]\ntradfullscreen=0\nFrameRate=15\nSupportRgb24=7\n[AUDIO]\nbDealAudioLatency=1\nmsAudioLatency=60\nbDealMediaSync=0\n",
         {false, true, true, false, 15, 60}},
        {"[Setting]\nSupportRgb24=-3\n", {true, false, false, true, 30, 100}},
    };
    for (const Row& row : rows) {
        // Each row rewrites the file, keeping TempDir after the row's own sections.
        WriteFile(ini_, std::string(row.ini) + "[Setting]\nTempDir=" + tmp_.File("temp") + "\n");
        Make(CMediaWnd::kStationTeacher);
        EXPECT_EQ(Peer::Read(*wnd_), row.expected) << row.ini;
        // Init also sizes the ring buffer, leaves the cast request empty and puts a master-role
        // waveform view in the parent.
        EXPECT_EQ(wnd_->RingBuffer().GetSize(), CMediaWnd::kRingBufferBytes);
        EXPECT_EQ(wnd_->GetCastRequest(), CastRequest{});
        EXPECT_EQ(wnd_->WaveView().Role(), CWaveShowCtrl::kRoleMaster);
        EXPECT_EQ(wnd_->WaveView().parentWidget(), parent_.get());
        // Read once: a later change of the file is not seen.
        ini::WriteInt(ini_, u"Setting", u"FrameRate", 99);
        EXPECT_EQ(Peer::Read(*wnd_), row.expected);
    }
}

// The same round trip in both modes: the owner's message is posted, so none is seen until the
// queue is pumped, and leaving restores the exact rectangle set before.
TEST_F(MediaWndTest, FullScreenInBothModesAndBackPlacesTheVideoAndTellsTheOwner) {
    for (bool trad : {true, false}) {
        SCOPED_TRACE(trad ? "traditional" : "stretched");
        ini::WriteInt(ini_, u"Setting", u"TradFullScreen", trad ? 1 : 0);
        Make(CMediaWnd::kStationTeacher);
        AddVideoWindow();
        wnd_->SetVideoRect(40, 30, 320, 240);
        ExpectWindowed({40, 30, 320, 240});
        messages_.clear();

        ASSERT_EQ(wnd_->ToggleFullScreen(), S_OK);
        EXPECT_EQ(FullScreenMessages(), 0);  // posted, not sent
        win::PumpMessages();
        EXPECT_EQ(FullScreenMessages(), 1);
        ExpectFullScreen(trad);

        ASSERT_EQ(wnd_->ToggleFullScreen(), S_OK);
        win::PumpMessages();
        EXPECT_EQ(FullScreenMessages(), 2);
        ExpectWindowed({40, 30, 320, 240});
        // Torn down in the same order as TearDown, so the next mode starts with a fresh window,
        // renderer and graph.
        wnd_.reset();
        renderer_.Reset();
        graph_.Reset();
    }
}

TEST_F(MediaWndTest, RightClickLeavesFullScreenExceptForAStudentInClass) {
    struct Row {
        int station;
        int classState;
        bool staysFullScreen;
    };
    // Only a student whose host reports kStateInClass stays in full screen on a right click; a
    // teacher in either state, or a student in another state, leaves.
    const Row rows[] = {
        {CMediaWnd::kStationTeacher, IMediaHost::kStateInClass, false},
        {CMediaWnd::kStationTeacher, 100, false},
        {CMediaWnd::kStationStudent, IMediaHost::kStateInClass, true},
        {CMediaWnd::kStationStudent, 102, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "station " << row.station << " class state " << row.classState);
        host_.classState = row.classState;
        Make(row.station);
        AddVideoWindow();
        // A right click on the windowed video does nothing.
        RightClick();
        EXPECT_FALSE(wnd_->IsFullScreen());
        ASSERT_EQ(wnd_->ToggleFullScreen(), S_OK);
        RightClick();
        EXPECT_EQ(wnd_->IsFullScreen(), row.staysFullScreen);
        EXPECT_EQ(Video()->isFullScreen(), row.staysFullScreen);
        // Left clicks are ignored.
        win::SendMessage(wnd_->Hwnd(), 0x0201, 0, 0);
        win::SendMessage(wnd_->Hwnd(), 0x0203, 0, 0);
        EXPECT_EQ(wnd_->IsFullScreen(), row.staysFullScreen);
        wnd_.reset();
        renderer_.Reset();
        graph_.Reset();
    }
}

// The rows show the rule: with no video window nothing switches; audio-only material switches only
// when a camera is bound, and other material switches without one.
TEST_F(MediaWndTest, AudioOnlyMaterialSwitchesOnlyWithABoundCamera) {
    // Sound and video devices are set up so CCaptureDevices can find the synthetic camera; index 1
    // selects it and 0 leaves no camera, as asserted just after.
    AlsaFileDevice alsa(tmp_.Path().string());
    video::RegisterVideoDevices();
    video::RegisterCaptureGraphBuilder();
    SyntheticCameras cams({u"Test Camera"});
    struct Row {
        bool audioOnly;
        bool camera;
        bool videoWindow;
        bool switches;
    };
    const Row rows[] = {
        {true, false, true, false},
        {true, true, true, true},
        {false, false, true, true},
        {false, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.audioOnly << row.camera << row.videoWindow);
        ini::WriteInt(ini_, u"Setting", u"VideoInputDeviceIndex", row.camera ? 1 : 0);
        CCaptureDevices devices(ini_);
        devices.EnumDevices();
        ASSERT_EQ(devices.HasVideoCapture(), row.camera);
        host_.audioOnly = row.audioOnly;
        Make(CMediaWnd::kStationTeacher, &devices);
        if (row.videoWindow) AddVideoWindow();
        messages_.clear();
        EXPECT_EQ(wnd_->ToggleFullScreen(), S_OK);
        // A refusal sends the message at once; a switch posts it.
        EXPECT_EQ(FullScreenMessages(), row.switches ? 0 : 1);
        win::PumpMessages();
        // Either way exactly one full-screen message reaches the owner once the queue is pumped.
        EXPECT_EQ(FullScreenMessages(), 1);
        EXPECT_EQ(wnd_->IsFullScreen(), row.switches);
        EXPECT_EQ(CursorHidden(), row.switches);
        if (row.videoWindow) EXPECT_EQ(Video()->isFullScreen(), row.switches);
        if (row.switches && row.camera) {
            // The camera is unbound while the video is full screen: it can still leave.
            devices.m_nVideoInputIndex = 0;
            devices.ResetVideoCaptureFilter();
            ASSERT_FALSE(devices.HasVideoCapture());
            EXPECT_EQ(wnd_->ToggleFullScreen(), S_OK);
            EXPECT_FALSE(wnd_->IsFullScreen());
            EXPECT_FALSE(CursorHidden());
            win::PumpMessages();
            EXPECT_EQ(FullScreenMessages(), 2);
        }
        wnd_.reset();
        renderer_.Reset();
        graph_.Reset();
        // Destroying the window must also restore the cursor.
        EXPECT_FALSE(CursorHidden());
        // The manager leaves its bound filters to its owner.
        devices.ReleaseMonikers();
        // exchange clears each member before releasing it, so nothing later sees a pointer to a
        // released filter.
        for (IBaseFilter** bound : {&devices.m_pVideoCapture, &devices.m_pAudioCapture})
            if (*bound) std::exchange(*bound, nullptr)->Release();
    }
}

// Both messages, for entering and for leaving, are posted and counted only after the pump, hence
// 2.
TEST_F(MediaWndTest, SetVideoRectInFullScreenLeavesItFirst) {
    for (bool trad : {true, false}) {
        SCOPED_TRACE(trad ? "traditional" : "stretched");
        ini::WriteInt(ini_, u"Setting", u"TradFullScreen", trad ? 1 : 0);
        Make(CMediaWnd::kStationTeacher);
        AddVideoWindow();
        ASSERT_EQ(wnd_->ToggleFullScreen(), S_OK);
        ExpectFullScreen(trad);
        wnd_->SetVideoRect(10, 20, 160, 120);
        ExpectWindowed({10, 20, 160, 120});
        win::PumpMessages();
        EXPECT_EQ(FullScreenMessages(), 2);
        // Cleared so the next mode's count starts from zero.
        messages_.clear();
        wnd_.reset();
        renderer_.Reset();
        graph_.Reset();
    }
}

TEST_F(MediaWndTest, ReleasingTheGraphEndsEitherFullScreenAndAStudentsHook) {
    AlsaFileDevice alsa(tmp_.Path().string());
    media::RegisterMediaPlatform();
    const std::string avi = tmp_.File("clip.avi");
    fixtures::WriteTestAvi(avi, {});
    struct Row {
        bool trad;
        int station;
        int classState;
        int hookStops;
    };
    // Only a student in class has a hook stopped, in either mode; other rows end full screen
    // without touching the host's hook.
    const Row rows[] = {
        {false, CMediaWnd::kStationStudent, IMediaHost::kStateInClass, 1},
        {false, CMediaWnd::kStationStudent, 100, 0},
        {false, CMediaWnd::kStationTeacher, IMediaHost::kStateInClass, 0},
        // The video window of a traditional full screen goes with the graph;
        // the cursor and the keyboard must not stay captured.
        {true, CMediaWnd::kStationStudent, IMediaHost::kStateInClass, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.trad << " station " << row.station << " class state " << row.classState);
        ini::WriteInt(ini_, u"Setting", u"TradFullScreen", row.trad ? 1 : 0);
        host_.classState = row.classState;
        host_.hookStops = 0;
        Make(row.station);
        CastRequest request;
        request.playFile = 1;
        request.SetFile(FromUtf8(avi));
        // A real cast graph is built from the test AVI, so CloseMedia releases a genuine video
        // window.
        ASSERT_EQ(wnd_->BuildCastGraph(request), 1);
        ASSERT_EQ(wnd_->ToggleFullScreen(), S_OK);
        ASSERT_TRUE(wnd_->IsFullScreen());
        EXPECT_TRUE(CursorHidden());
        // Stretched full screen hides the parent while traditional mode leaves it shown, so the
        // check varies with the row.
        EXPECT_EQ(parent_->isVisible(), row.trad);
        wnd_->CloseMedia();
        EXPECT_FALSE(wnd_->IsFullScreen());
        EXPECT_FALSE(CursorHidden());
        EXPECT_TRUE(parent_->isVisible());
        EXPECT_EQ(host_.hookStops, row.hookStops);
        // Nothing more when there is no full screen to end.
        wnd_->CloseMedia();
        EXPECT_EQ(host_.hookStops, row.hookStops);
        wnd_.reset();
    }
}

TEST_F(MediaWndTest, CloseMediaAndDestroyLeaveNoGraphNoTimerAndNoFullScreen) {
    AlsaFileDevice alsa(tmp_.Path().string());
    media::RegisterMediaPlatform();
    const std::string avi = tmp_.File("clip.avi");
    fixtures::WriteTestAvi(avi, {});
    ini::WriteInt(ini_, u"Setting", u"TradFullScreen", 0);
    host_.classState = IMediaHost::kStateInClass;
    Make(CMediaWnd::kStationStudent);
    CastRequest request;
    request.playFile = 1;
    request.SetFile(FromUtf8(avi));

    auto buildAndPlay = [&] {
        // A fresh copy per build, so each round starts from the same request.
        CastRequest r = request;
        ASSERT_EQ(wnd_->BuildCastGraph(r), 1);
        ASSERT_TRUE(wnd_->HasVideoWindow());
        wnd_->PlayGraph(0, 5'000'000);
        ASSERT_EQ(wnd_->State(), CMediaWnd::kStateRunning);
        ASSERT_TRUE(wnd_->TimerRunning());
        ASSERT_EQ(timerRunning_, 1);
        ASSERT_EQ(wnd_->ToggleFullScreen(), S_OK);
        ASSERT_TRUE(wnd_->IsFullScreen());
    };
    auto expectNothingLeft = [&] {
        EXPECT_EQ(wnd_->Graph(), nullptr);
        EXPECT_FALSE(wnd_->HasVideoWindow());
        EXPECT_EQ(wnd_->State(), CMediaWnd::kStateNoGraph);
        // The cast request returns to its default and the ring buffer holds no data, as well as
        // the graph, timer and full screen ending.
        EXPECT_EQ(wnd_->GetCastRequest(), CastRequest{});
        EXPECT_FALSE(wnd_->TimerRunning());
        EXPECT_EQ(timerRunning_, 0);
        EXPECT_EQ(wnd_->RingBuffer().DataSize(), 0u);
        EXPECT_FALSE(wnd_->IsFullScreen());
        EXPECT_FALSE(CursorHidden());
        EXPECT_TRUE(parent_->isVisible());
    };
    buildAndPlay();
    wnd_->CloseMedia();
    expectNothingLeft();
    EXPECT_EQ(host_.hookStops, 1);  // a student in class: the hook of the full screen ends
    // Closing media also empties the waveform view's envelope.
    EXPECT_EQ(wnd_->WaveView().EnvelopeLength(), 0);

    buildAndPlay();
    wnd_->Destroy();
    expectNothingLeft();
    // Destroy ends full screen too, so the host's count rises to 2.
    EXPECT_EQ(host_.hookStops, 2);
    // A window destroyed with a graph playing releases it on its way.
    Make(CMediaWnd::kStationStudent);
    buildAndPlay();
    wnd_.reset();
    EXPECT_EQ(timerRunning_, 0);
    EXPECT_FALSE(CursorHidden());
}

TEST_F(MediaWndTest, AVideoParentClosedFirstStopsTheTimerAndTakesTheWaveformView) {
    AlsaFileDevice alsa(tmp_.Path().string());
    media::RegisterMediaPlatform();
    Make(CMediaWnd::kStationTeacher);
    EXPECT_EQ(wnd_->WaveView().parentWidget(), parent_.get());
    CastRequest request;
    request.playFile = 1;
    // A one-second tone file gives a real graph to play, so the position timer is started.
    request.SetFile(FromUtf8(fixtures::WriteToneWav(tmp_.File("tone.wav"), 22050, 1, 16, 1.0)));
    ASSERT_EQ(wnd_->BuildCastGraph(request), 1);
    wnd_->PlayGraph(0, 5'000'000);
    ASSERT_EQ(timerRunning_, 1);
    // The timer stops while the view it draws into is still whole.
    QPointer<QWidget> view = &wnd_->WaveView();
    bool viewWholeAtKill = false;
    // dynamic_cast to CWaveShowCtrl yields null once the view's own destructor has finished and
    // only base parts remain, so true here shows the timer was killed before that point.
    onKill_ = [&] { viewWholeAtKill = dynamic_cast<CWaveShowCtrl*>(view.data()) != nullptr; };
    parent_.reset();
    EXPECT_EQ(timerRunning_, 0);
    EXPECT_TRUE(viewWholeAtKill);
    // QPointer turns null once the widget is deleted, showing the parent took the view with it.
    EXPECT_TRUE(view.isNull());
    // Cleared so no later Kill can reach the lambda's captured locals after this test returns.
    onKill_ = nullptr;
    EXPECT_FALSE(wnd_->TimerRunning());
    // The window neither uses nor deletes the view again.
    EXPECT_EQ(wnd_->GetMarkUpperBound(), -1);
    wnd_->DrawWaveAt(0);
    wnd_->CloseMedia();
    EXPECT_EQ(wnd_->Graph(), nullptr);
    wnd_->Destroy();
}

// Traced values: with no graph audio the filters get -700; a graph with no audio renderer still
// sends -800 to the filters; with a renderer, both -10000 and -2500 reach it and the filters keep
// -800; when silenced, the filters get -1500 and the renderer stays at kSilent.
TEST_F(MediaWndTest, VolumeGoesToTheRendererUnlessTheGraphSilencedIt) {
    Make(CMediaWnd::kStationStudent);
    ComPtr<FakeFilterControls> effect, grab;
    Peer::Effect(*wnd_) = MakeControls<IQuillmere>(effect);
    Peer::Grab(*wnd_) = MakeControls<IMarrowick>(grab);
    // Without a graph's audio interface the filters play the sound.
    wnd_->SetVolume(-700);
    EXPECT_EQ(effect->volume, -700);
    EXPECT_EQ(grab->volume, -700);

    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph_.ReleaseAndGetVoidAddress()), S_OK);
    // The graph's IBasicAudio acts on audio renderers in the graph, so without one the window
    // passes the volume to the filters instead.
    auto audio = graph_.As<IBasicAudio>();
    Peer::BasicAudio(*wnd_) = audio;
    // A graph without an audio renderer: the filters again.
    wnd_->SetVolume(-800);
    EXPECT_EQ(effect->volume, -800);

    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, renderer.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph_->AddFilter(renderer.Get(), u"Audio Renderer")));
    long volume = 0;
    // The user silences a normal graph and turns it up again: the renderer both times.
    for (long v : {-10000L, -2500L}) {
        wnd_->SetVolume(v);
        ASSERT_EQ(audio->get_Volume(&volume), S_OK);
        EXPECT_EQ(volume, v);
        EXPECT_EQ(effect->volume, -800);
        EXPECT_EQ(grab->volume, -800);
    }
    // A receive graph silenced the renderer: the filters take it, the renderer stays silent.
    ASSERT_EQ(audio->put_Volume(CMediaWnd::kSilent), S_OK);
    Peer::RendererSilenced(*wnd_) = true;
    wnd_->SetVolume(-1500);
    EXPECT_EQ(effect->volume, -1500);
    EXPECT_EQ(grab->volume, -1500);
    ASSERT_EQ(audio->get_Volume(&volume), S_OK);
    EXPECT_EQ(volume, CMediaWnd::kSilent);
    // Volume reports the user's last setting, not the renderer's silent level.
    EXPECT_EQ(wnd_->Volume(), -1500);

    // 1.25 is exact as a float, so the tempo can be compared with ==.
    wnd_->SetTempo(1.25);
    EXPECT_EQ(effect->tempo, 1.25f);
    wnd_.reset();
}

TEST_F(MediaWndTest, SenderLeadAndGrabDelayFollowTheMediaSyncSetting) {
    struct Row {
        int dealSync;
        bool recvFile;
        int expectedLead;
        int expectedDelay;
    };
    // dealSync 1 takes the sender's lead of 37 and passes the 250 ms delay to the grab only for a
    // received file; dealSync 0 reports a lead of 0 and sets no delay, leaving the -1 sentinel.
    const Row rows[] = {{1, true, 37, 250}, {1, false, 37, -1}, {0, true, 0, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.dealSync << row.recvFile);
        ini::WriteInt(ini_, u"Audio", u"bDealMediaSync", row.dealSync);
        Make(CMediaWnd::kStationStudent);
        ComPtr<FakeFilterControls> sender, grab;
        Peer::Sender(*wnd_) = MakeControls<IFeldspire>(sender);
        Peer::Grab(*wnd_) = MakeControls<IMarrowick>(grab);
        Peer::Request(*wnd_).recvFile = row.recvFile;
        sender->lead = 37;
        Peer::SetPosition(*wnd_, 0x123456789LL);

        waveform::WavePlayState state;
        // Preset to 99 so a reported lead of 0 shows GetPlayInfo wrote the field.
        state.lead = 99;
        wnd_->GetPlayInfo(state);
        EXPECT_EQ(state.lead, row.expectedLead);
        EXPECT_EQ(state.position, 0x123456789LL);
        EXPECT_EQ(state.samplesPerPixel, 3);  // the view's
        wnd_->SetGrabSyncValue(250);
        EXPECT_EQ(grab->targetDelay, row.expectedDelay);
        wnd_->EnableAudioSend(false);
        // Disabling sending reaches the sender as SetEnable(FALSE).
        EXPECT_EQ(sender->enabled, FALSE);
        // No cast source in this graph.
        EXPECT_EQ(wnd_->SetReceiverActive(true), 0);
        wnd_.reset();
    }
}

TEST_F(MediaWndTest, OpenMediaFileProbesStreamsAndLoadsTheEnvelope) {
    media::RegisterMediaPlatform();
    const char* programDir = std::getenv("LX_PROGRAM_DIR");
    DynamicLibrary ondrilla;
    // The plugin is loaded from LX_PROGRAM_DIR, or the working directory when unset, and
    // registered so the probe can use it.
    ASSERT_TRUE(ondrilla.Load(std::string(programDir ? programDir : ".") + "/Ondrilla.so")) << ondrilla.Error();
    auto reg = ondrilla.ResolveAs<PFN_DllRegisterServer>("DllRegisterServer");
    ASSERT_TRUE(reg && reg() == S_OK);
    // Records message boxes instead of showing them, so the single error can be counted and read.
    win::ScriptedMessageBoxes boxes;

    const std::string wav = fixtures::WriteToneWav(tmp_.File("tone.wav"), 22050, 1, 16, 2.0);
    const std::string avi = tmp_.File("clip.avi");
    fixtures::WriteTestAvi(avi, {});
    // 4000 bytes of one repeated value with no valid header, so probing must fail.
    const std::string garbage = WriteFile(tmp_.File("garbage.mp3"), std::string(4000, '\x5A'));
    struct Row {
        std::string path;
        float lengthMs;
        bool opened, audio, video;
    };
    const Row rows[] = {
        {wav, 2000, true, true, false},
        {avi, 1000, true, true, true},
        {garbage, 0, false, false, false},
    };
    Make(CMediaWnd::kStationTeacher);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const WString path = FromUtf8(row.path);
        EXPECT_EQ(wnd_->OpenMediaFile(path, row.lengthMs, false), row.opened);
        EXPECT_EQ(wnd_->HasAudio(), row.audio);
        EXPECT_EQ(wnd_->HasVideo(), row.video);
        if (row.opened) {
            // One envelope byte per 10 ms; marks at the ends.
            EXPECT_NEAR(wnd_->WaveView().EnvelopeLength(), row.lengthMs / 10, 5);
            EXPECT_EQ(wnd_->GetMarkUpperBound(), 1);
            EXPECT_EQ(wnd_->WaveView().GetViewStart(), 0);
        }
        // Closed after every row, the failed one included, so each open starts from no graph.
        wnd_->CloseMedia();
    }
    // Only the garbage file says so, once.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Cannot play back the file: the format is not supported.");
}

}  // namespace
