// Life cycle, video window, full screen, volume and the waveform pass-through.
#include "media/window/CMediaWnd.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <thread>

#include "media/devices/CCaptureDevices.h"
#include "media/graph/GraphHelpers.h"
#include "media/graph/MediaErrors.h"
#include "platform/base/DebugLog.h"
#include "platform/base/Event.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/ini/Profile.h"
#include "platform/video/qt/VideoRenderer.h"

namespace {

constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr long kWsClipChildren = 0x02000000;
constexpr int kWaveAmplitudeScale = 150;

}  // namespace

CMediaWnd::CMediaWnd(std::string iniPath, CCaptureDevices* captureDevices, sound::PeriodicTimerFactory timerFactory)
    : m_iniPath(std::move(iniPath)), m_pCaptureDevices(captureDevices), m_timerFactory(std::move(timerFactory)) {
    m_captureHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_captureHeader.biWidth = 320;
    m_captureHeader.biHeight = 240;
}

CMediaWnd::~CMediaWnd() {
    Close();
    // A graph still built (no Destroy) goes first: its timer and filters use the members below.
    CloseMedia();
    HideCursor(false);
    DropParentGuard();
    if (m_pWaveView) {
        QObject::disconnect(m_pWaveView.get(), &QObject::destroyed, nullptr, nullptr);
        m_pWaveView.reset();
    }
}

void CMediaWnd::DropParentGuard() {
    if (!m_pParentGuard) return;
    QObject::disconnect(m_pParentGuard.data(), nullptr, nullptr, nullptr);
    delete m_pParentGuard.data();
}

int CMediaWnd::Init(int stationRole, int playerRole, QWidget* videoParent, HWND owner, IMediaHost* host, int classroom,
                    IWaveOwner* waveOwner, IWaveSkin* waveSkin) {
    m_nStationRole = stationRole;
    m_nPlayerRole = playerRole;
    m_pVideoParent = videoParent;
    m_hOwner = owner;
    m_pHost = host;
    m_nClassroom = classroom;
    if (videoParent) video::RegisterVideoOwner(VideoParentHandle(), videoParent);

    // The view is a child of the video parent; should the parent go first it
    // takes the view with it, and the window forgets it. A parent deletes its
    // children in order: the guard, made before the view joins them, stops
    // the position timer (which draws into the view) while the view is whole.
    DropParentGuard();
    if (videoParent) {
        m_pParentGuard = new QObject(videoParent);
        QObject::connect(m_pParentGuard.data(), &QObject::destroyed, [this] { KillPositionTimer(); });
    }
    if (m_pWaveView) QObject::disconnect(m_pWaveView.get(), &QObject::destroyed, nullptr, nullptr);
    m_pWaveView = std::make_unique<CWaveShowCtrl>(m_iniPath);
    QObject::connect(m_pWaveView.get(), &QObject::destroyed, [this] {
        KillPositionTimer();
        (void)m_pWaveView.release();
    });
    m_pWaveView->Init(stationRole, playerRole, videoParent, waveOwner, classroom, waveSkin);
    m_pWaveView->EnableInput(playerRole == kPlayerMaster);

    m_ringBuffer.Alloc(kRingBufferBytes);
    m_request = {};
    {
        std::lock_guard lock(m_tickLock);
        m_drainBuffer.assign(kDrainBytes, 0);
    }

    m_bTradFullScreen = ini::ReadInt(m_iniPath, u"Setting", u"TradFullScreen", 1) != 0;
    m_nFrameRate = ini::ReadInt(m_iniPath, u"Setting", u"FrameRate", 30);
    m_bSupportRgb24 = ini::ReadInt(m_iniPath, u"Setting", u"SupportRgb24", 1) > 0;
    m_bDealAudioLatency = ini::ReadInt(m_iniPath, u"Audio", u"bDealAudioLatency", 0) != 0;
    m_msAudioLatency = ini::ReadInt(m_iniPath, u"Audio", u"msAudioLatency", 100);
    m_bDealMediaSync = ini::ReadInt(m_iniPath, u"Audio", u"bDealMediaSync", 1) != 0;
    return 1;
}

void CMediaWnd::Destroy() {
    CloseMedia();
    std::lock_guard lock(m_tickLock);
    m_drainBuffer.clear();
    m_drainBuffer.shrink_to_fit();
}

void CMediaWnd::CloseMedia() {
    StopPlay();
    ReleaseGraph();
    if (m_pWaveView) m_pWaveView->Clear();
    {
        std::lock_guard lock(m_tickLock);
        m_recordFile.Close();
    }
    m_ringBuffer.Reset();
}

void CMediaWnd::ClearCastRequest() { m_request = {}; }

OAHWND CMediaWnd::VideoParentHandle() const {
    return static_cast<OAHWND>(reinterpret_cast<std::intptr_t>(m_pVideoParent.data()));
}

// ---------------------------------------------------------------- video window

void CMediaWnd::SetVideoRect(int left, int top, int width, int height) {
    m_requestedRect = m_currentRect = {left, top, width, height};
    if (!m_pVideoWindow) return;
    if (m_bFullScreen) ToggleFullScreen();
    m_pVideoWindow->SetWindowPosition(left, top, width, height);
}

HRESULT CMediaWnd::ShowVideo(bool show) {
    if (!m_pVideoWindow) return E_NOINTERFACE;
    IVideoWindow* vw = m_pVideoWindow.Get();
    HRESULT hr;
    if (!show) {
        if (FAILED(hr = vw->put_Visible(OAFALSE))) return hr;
        if (FAILED(hr = vw->SetWindowPosition(0, 0, 0, 0))) return hr;
        return vw->put_MessageDrain(0);
    }
    if (FAILED(hr = vw->put_Owner(VideoParentHandle()))) return hr;
    if (FAILED(hr = vw->put_MessageDrain(static_cast<OAHWND>(Hwnd())))) return hr;
    if (FAILED(hr = vw->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | kWsClipChildren))) return hr;
    m_currentRect = m_requestedRect;
    const auto& r = m_currentRect;
    if (FAILED(hr = vw->SetWindowPosition(r[0], r[1], r[2], r[3]))) return hr;
    return vw->put_Visible(OATRUE);
}

void CMediaWnd::HideCursor(bool hide) {
    if (hide == m_bCursorHidden || !qApp) return;
    if (hide) QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else QGuiApplication::restoreOverrideCursor();
    m_bCursorHidden = hide;
}

HRESULT CMediaWnd::ToggleFullScreen() {
    const bool audioOnly = m_pHost && m_pHost->AudioOnlyMaterial();
    const bool camera = m_pCaptureDevices && m_pCaptureDevices->HasVideoCapture();
    // Nothing to show full screen; the owner still hears of it (on this
    // thread). Leaving is always allowed: the camera may have gone since.
    if (!m_pVideoWindow || (audioOnly && !camera && !m_bFullScreen)) {
        win::SendMessage(m_hOwner, WM_LM_FULLSCREEN, 0, 0);
        return S_OK;
    }
    bool entered = false;
    const HRESULT hr = m_bTradFullScreen ? ToggleTraditionalFullScreen(entered) : ToggleStretchedFullScreen(entered);
    if (FAILED(hr)) return hr;
    m_bFullScreen = entered;
    win::PostMessage(m_hOwner, WM_LM_FULLSCREEN, 0, 0);
    return S_OK;
}

// The video window's own full-screen mode decides the direction. The
// taskbar and input-method window of the desktop are left alone here.
HRESULT CMediaWnd::ToggleTraditionalFullScreen(bool& entered) {
    IVideoWindow* vw = m_pVideoWindow.Get();
    long mode = OAFALSE;
    HRESULT hr = vw->get_FullScreenMode(&mode);
    if (FAILED(hr)) return hr;
    if (mode == OAFALSE) {
        OAHWND drain = 0;
        if (FAILED(hr = vw->get_MessageDrain(&drain))) return hr;
        if (FAILED(hr = vw->put_MessageDrain(static_cast<OAHWND>(Hwnd())))) return hr;
        if (FAILED(hr = vw->put_FullScreenMode(OATRUE))) {
            vw->put_MessageDrain(drain);
            return hr;
        }
        m_savedDrain = drain;
        HideCursor(true);
        entered = true;
        return S_OK;
    }
    if (FAILED(hr = vw->put_FullScreenMode(OAFALSE))) return hr;
    HideCursor(false);
    const auto& r = m_currentRect;
    if (FAILED(hr = vw->SetWindowPosition(r[0], r[1], r[2], r[3]))) return hr;
    if (FAILED(hr = vw->put_MessageDrain(m_savedDrain))) return hr;
    if (FAILED(hr = vw->SetWindowForeground(OATRUE))) return hr;
    FocusVideoParent();
    entered = false;
    return S_OK;
}

// Back from full screen: the main window is drawn anew and takes the focus.
void CMediaWnd::FocusVideoParent() {
    if (!m_pVideoParent) return;
    m_pVideoParent->update();
    m_pVideoParent->activateWindow();
    m_pVideoParent->setFocus();
}

// The video window leaves its owner and covers the primary screen; the
// full-screen field decides the direction.
HRESULT CMediaWnd::ToggleStretchedFullScreen(bool& entered) {
    IVideoWindow* vw = m_pVideoWindow.Get();
    HRESULT hr;
    if (!m_bFullScreen) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return E_FAIL;
        const QRect area = screen->geometry();
        if (m_pVideoParent) {
            m_pVideoParent->activateWindow();
            m_pVideoParent->raise();
        }
        if (FAILED(hr = vw->put_Owner(0))) return hr;
        if (FAILED(hr = vw->SetWindowPosition(0, 0, area.width(), area.height()))) return hr;
        if (FAILED(hr = vw->SetWindowForeground(OATRUE))) return hr;
        OAHWND drain = 0;
        if (FAILED(hr = vw->get_MessageDrain(&drain))) return hr;
        if (FAILED(hr = vw->put_MessageDrain(static_cast<OAHWND>(Hwnd())))) return hr;
        m_savedDrain = drain;
        HideCursor(true);
        if (m_pVideoParent) m_pVideoParent->hide();
        entered = true;
        return S_OK;
    }
    HideCursor(false);
    if (m_pVideoParent) m_pVideoParent->show();
    if (FAILED(hr = vw->put_Owner(VideoParentHandle()))) return hr;
    if (FAILED(hr = vw->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS))) return hr;
    const auto& r = m_currentRect;
    if (FAILED(hr = vw->SetWindowPosition(r[0], r[1], r[2], r[3]))) return hr;
    if (FAILED(hr = vw->put_MessageDrain(m_savedDrain))) return hr;
    if (FAILED(hr = vw->SetWindowForeground(OAFALSE))) return hr;
    FocusVideoParent();
    entered = false;
    return S_OK;
}

// The graph and its video window are going away: whatever full screen was
// on ends without touching them. The cursor comes back in either mode (a
// traditional full screen would otherwise leave it hidden), and a student
// in class loses the keyboard hook the full screen had.
void CMediaWnd::LeaveStretchedFullScreenOnRelease() {
    if (!m_bFullScreen) return;
    m_bFullScreen = false;
    HideCursor(false);
    if (m_nStationRole == kStationStudent && m_pHost && m_pHost->ClassState() == IMediaHost::kStateInClass)
        m_pHost->StopKeyboardHook();
    if (m_pVideoParent) {
        m_pVideoParent->show();
        m_pVideoParent->raise();
        m_pVideoParent->activateWindow();
    }
}

LRESULT CMediaWnd::WindowProc(UINT msg, WPARAM, LPARAM) {
    switch (msg) {
        case WM_RBUTTONDOWN: {
            // A student in class stays in the full screen the teacher gave.
            const bool inClass = m_pHost && m_pHost->ClassState() == IMediaHost::kStateInClass;
            if (m_pVideoWindow && m_bFullScreen && (m_nStationRole == kStationTeacher || !inClass)) ToggleFullScreen();
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return 0;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- volume, filters

void CMediaWnd::SetVolume(long volume) {
    m_nVolume = static_cast<int>(std::clamp(volume, kSilent, 0L));
    // The renderer takes it unless a filter plays the sound itself (the
    // receive graph silenced the renderer) or the graph has no renderer.
    if (m_pBasicAudio && !m_bRendererSilenced && SUCCEEDED(m_pBasicAudio->put_Volume(m_nVolume))) return;
    if (m_pEffect) m_pEffect->SetVolume(m_nVolume);
    if (m_pGrab) m_pGrab->SetVolume(m_nVolume);
}

void CMediaWnd::SetTempo(double rate) {
    if (m_pEffect) m_pEffect->SetTempo(static_cast<float>(rate));
}

void CMediaWnd::EnableAudioSend(bool enable) {
    if (m_pAudioSender) m_pAudioSender->SetEnable(enable ? TRUE : FALSE);
}

int CMediaWnd::SetReceiverActive(bool on) {
    ComPtr<IHathermoor> source;
    if (m_pCastSource) m_pCastSource->QueryInterface(IID_IHathermoor, source.ReleaseAndGetVoidAddress());
    if (!source) {
        DebugLog("media", "cast source pointer is NULL");
        return 0;
    }
    return SUCCEEDED(source->SetReceiving(on ? TRUE : FALSE)) ? 1 : 0;
}

void CMediaWnd::SetGrabSyncValue(int ms) {
    if (m_pGrab && m_bDealMediaSync && m_request.recvFile) m_pGrab->SetTargetDelay(ms);
}

// ---------------------------------------------------------------- play information

void CMediaWnd::GetPlayInfo(waveform::WavePlayState& out) {
    out = {};
    out.samplesPerPixel = 0;
    out.amplitudeScale = 0;
    if (m_pWaveView) m_pWaveView->GetState(out);
    out.position = m_llPosition.load();
    int lead = 0;
    if (m_bDealMediaSync && m_pAudioSender && SUCCEEDED(m_pAudioSender->GetLead(&lead))) out.lead = lead;
}

void CMediaWnd::SetWaveState(const waveform::WavePlayState& state) {
    if (m_pWaveView) m_pWaveView->SetState(state);
}

// ---------------------------------------------------------------- media file set-up

bool CMediaWnd::OpenMediaFile(WStringView path, float lengthMs, bool force) {
    // The probe runs on a worker while this thread keeps dispatching its
    // messages, so that a slow file does not freeze the window.
    bool hasAudio = false, hasVideo = false;
    {
        const WString file(path);
        Event done(true, false);
        std::thread worker([&] {
            media::ProbeMediaStreams(file, &hasAudio, &hasVideo);
            done.Set();
        });
        win::WaitForObjectWithMessageLoop(done, 20);
        worker.join();
    }
    m_bHasAudio = hasAudio;
    m_bHasVideo = hasVideo;
    if (!hasAudio && !hasVideo) {
        media::ShowMediaError(VFW_E_UNSUPPORTED_STREAM);
        return false;
    }
    if (!m_pWaveView) return false;
    m_pWaveView->SetAmplitudeScale(kWaveAmplitudeScale);
    const QString file = QString::fromStdU16String(std::u16string(path));
    const bool loaded = m_pWaveView->LoadMedia(file, lengthMs, force);
    // The view may have gone while LoadMedia dispatched messages.
    if (m_pWaveView) m_pWaveView->Draw(0);
    return loaded;
}

void CMediaWnd::SetAudioFormat(int presetIndex) {
    media::MakeAudioMediaType(media::MakePcmFormat(presetIndex), std::span<std::uint8_t, kAudioBlockBytes>(m_audioBlock));
}

void CMediaWnd::SetTypeBlocks(std::span<const std::uint8_t, kAudioBlockBytes> audio,
                              std::span<const std::uint8_t, kVideoBlockBytes> video) {
    std::copy(audio.begin(), audio.end(), m_audioBlock.begin());
    std::copy(video.begin(), video.end(), m_videoBlock.begin());
}

// ---------------------------------------------------------------- waveform pass-through

void CMediaWnd::SetCurrentMark(int index) {
    if (m_pWaveView) m_pWaveView->SetCurrentMark(index);
}
void CMediaWnd::GotoMark(int index) {
    if (m_pWaveView) m_pWaveView->GotoMark(index);
}
void CMediaWnd::SeekToRatio(float ratio) {
    if (m_pWaveView) m_pWaveView->SeekToRatio(ratio);
}
void CMediaWnd::SetWaveDataLength(int length) {
    if (m_pWaveView) m_pWaveView->SetDataLength(length);
}
int CMediaWnd::GetMarkUpperBound() const { return m_pWaveView ? m_pWaveView->GetMarkUpperBound() : -1; }
int CMediaWnd::FindMarkAtCursor() const { return m_pWaveView ? m_pWaveView->FindMarkAtCursor() : -1; }
double CMediaWnd::GetBookmarkAtCursor() const { return m_pWaveView ? m_pWaveView->GetBookmarkAtCursor() : 0; }
void CMediaWnd::GetMarkInterval(int index, float& from, float& to) const {
    if (m_pWaveView) m_pWaveView->GetMarkInterval(index, from, to);
}
std::vector<float> CMediaWnd::GetMarks() const { return m_pWaveView ? m_pWaveView->Marks() : std::vector<float>{}; }
void CMediaWnd::SetMarks(std::span<const float> marks) {
    if (m_pWaveView) m_pWaveView->SetMarks(marks);
}
void CMediaWnd::DrawWaveAt(float position) {
    if (m_pWaveView) m_pWaveView->Draw(position);
}
void CMediaWnd::RedrawWave(int) {
    if (m_pWaveView) m_pWaveView->Redraw();
}

std::int64_t CMediaWnd::SeekToWaveCursor() {
    // The cursor in ms as 100-ns units; the graph is not moved.
    return m_pWaveView ? static_cast<std::int64_t>(static_cast<double>(m_pWaveView->GetCursor()) * 10000.0) : 0;
}
