// CMediaWnd: one media player of a station, the master (player role 101) or
// the slave (102). It owns one filter graph at a time, built from a
// CastRequest (CMediaWndGraph.cpp) and played through the play control and
// the 200-ms position timer (CMediaWndPlay.cpp); its waveform view; the ring
// buffer the grab filter fills with received or captured PCM; and the WAV
// recording the position timer drains that PCM into. The window itself is a
// hidden message target: the graph's video window drains its mouse messages
// here. The graph's events and the window's reports go to the owner as
// WM_LM_* messages (CMediaWnd.cpp: life cycle, video, volume, pass-through).
//
// Threads: every operation runs on the main thread, except OnPositionTick,
// which the position timer runs on its own thread. The tick never waits for
// the main thread: it posts its messages. The fields it shares with the main
// thread are atomics or are guarded by m_tickLock, which the main thread
// also takes to move positions or the recording file; killing the timer
// waits for a running tick, so a graph is released only once no tick runs.
#pragma once
#include <QPointer>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "filters/Feldspire/IFeldspire.h"
#include "filters/Grisolde/IGrisolde.h"
#include "filters/Hathermoor/IHathermoor.h"
#include "filters/Marrowick/IMarrowick.h"
#include "filters/Quillmere/IQuillmere.h"
#include "media/waveform/widget/CWaveShowCtrl.h"
#include "media/wave/CRingBuffer.h"
#include "media/wave/CWaveFile.h"
#include "media/window/IMediaHost.h"
#include "platform/base/Text.h"
#include "platform/com/Unknown.h"
#include "platform/dshow/CaptureInterfaces.h"
#include "platform/dshow/GraphInterfaces.h"
#include "platform/dshow/MediaFormats.h"
#include "platform/dshow/WriterInterfaces.h"
#include "platform/sound/PeriodicTimer.h"
#include "platform/win/Messages.h"
#include "station/lesson/CastRequest.h"
#include "station/protocol/WindowMessages.h"  // WM_LM_PLAYEND, _GRAPHEVENT, _PLAYTICK, _FULLSCREEN

class QWidget;
class CCaptureDevices;

class CMediaWnd : public win::MessageTarget {
public:
    // ---- constants
    static constexpr int kStationTeacher = 0;
    static constexpr int kStationStudent = 1;
    static constexpr int kPlayerMaster = 101;
    static constexpr int kPlayerSlave = 102;
    static constexpr int kStateNoGraph = 0;
    static constexpr int kStateStopped = 1;
    static constexpr int kStatePaused = 2;
    static constexpr int kStateRunning = 3;
    static constexpr std::uint32_t kRingBufferBytes = 705'600;
    static constexpr std::size_t kDrainBytes = 176'400;
    static constexpr std::size_t kAudioBlockBytes = 300;   // MediaTypeBlock of the audio stream
    static constexpr std::size_t kVideoBlockBytes = 1600;  // MediaTypeBlock of the video stream
    static constexpr unsigned kTickMs = 200;
    static constexpr long kSilent = -10000;  // volume, hundredths of a dB

    // iniPath: dll.ini beside the program (settings, envelope folder).
    // captureDevices: the process's capture-device manager (may be null: no
    // capture graphs). timerFactory: the position timer (tests pass a manual
    // one; default a thread of its own).
    explicit CMediaWnd(std::string iniPath, CCaptureDevices* captureDevices = nullptr,
                       sound::PeriodicTimerFactory timerFactory = {});
    ~CMediaWnd() override;

    // ================= life cycle, video, volume (CMediaWnd.cpp)
    // stationRole: kStationTeacher/kStationStudent; playerRole: 101/102;
    // videoParent: the main dialog that hosts the video (and the waveform
    // view); owner: receives the WM_LM_* messages; host: the controller's
    // values; waveOwner, waveSkin: handed to the waveform view. Returns 1.
    int Init(int stationRole, int playerRole, QWidget* videoParent, HWND owner, IMediaHost* host, int classroom,
             IWaveOwner* waveOwner, IWaveSkin* waveSkin);
    void Destroy();
    void CloseMedia();
    void ClearCastRequest();

    void SetVideoRect(int left, int top, int width, int height);
    HRESULT ShowVideo(bool show);
    HRESULT ToggleFullScreen();

    void SetVolume(long volume);
    void SetTempo(double rate);
    void EnableAudioSend(bool enable);
    int SetReceiverActive(bool on);
    void SetGrabSyncValue(int ms);

    void GetPlayInfo(waveform::WavePlayState& out);
    void SetWaveState(const waveform::WavePlayState& state);

    // Probes the file's streams, loads its envelope (made when missing or
    // older than the file) and draws the view at 0. False when the file has
    // neither stream or its envelope cannot be made.
    bool OpenMediaFile(WStringView path, float lengthMs, bool force);
    void SetAudioFormat(int presetIndex);

    // Pass-through to the waveform view.
    void SetCurrentMark(int index);
    void GotoMark(int index);
    void SeekToRatio(float ratio);
    void SetWaveDataLength(int length);
    int GetMarkUpperBound() const;
    int FindMarkAtCursor() const;
    double GetBookmarkAtCursor() const;
    void GetMarkInterval(int index, float& from, float& to) const;
    std::vector<float> GetMarks() const;
    void SetMarks(std::span<const float> marks);
    void DrawWaveAt(float position);
    void RedrawWave(int flag);
    // The cursor in 100-ns units; the graph keeps its position.
    std::int64_t SeekToWaveCursor();

    // ================= graph building (CMediaWndGraph.cpp)
    // 1 built, 0 graph not made or nothing to receive, else the failing
    // HRESULT. May clear request bytes 6 and 7 (senders that could not be made).
    HRESULT BuildCastGraph(CastRequest& request);
    HRESULT ProbeCastFormats(CastRequest& request);
    void ReleaseGraph();
    HRESULT AddGrabFilter(bool withSink);
    int AddVideoCompressor(WStringView friendlyName);
    HRESULT SetVideoCaptureFormat();
    HRESULT SetAudioCaptureFormat();

    // ================= play control and position timer (CMediaWndPlay.cpp)
    HRESULT SetPositions(std::int64_t start, std::int64_t stop);
    void PlayGraph(std::int64_t start, std::int64_t stop);
    void StopPlay();
    void Pause();
    void Resume();
    int CheckPlayEnd();
    // 1, or 0 when the format has block align 0 or the file cannot be made.
    int StartRecordFile(WStringView path, float leadMs, const WAVEFORMATEX& format);
    // One tick of the position timer (its thread; tests call it directly).
    void OnPositionTick();

    // ================= fields the owner sets or reads
    int State() const { return m_nState.load(); }
    int StationRole() const { return m_nStationRole; }
    int PlayerRole() const { return m_nPlayerRole; }
    std::int64_t Position() const { return m_llPosition.load(); }
    std::int64_t StopPosition() const { return m_llStop.load(); }
    void SetTargetPosition(std::int64_t target) { m_llTarget.store(target); }
    std::int64_t TargetPosition() const { return m_llTarget.load(); }
    bool TimerRunning() const { return m_bTimerRunning.load(); }
    void SetRecordingPath(WStringView path) { m_szRecordPath = WString(path); }
    const WString& RecordingPath() const { return m_szRecordPath; }
    void SetPostAtStop(bool on) { m_bPostAtStop.store(on); }
    void SetReceivedWaveData(bool on) { m_bRecvdWaveData.store(on); }
    bool ReceivedWaveData() const { return m_bRecvdWaveData.load(); }
    bool IsFullScreen() const { return m_bFullScreen; }
    bool HasVideoWindow() const { return m_pVideoWindow.Get() != nullptr; }
    bool HasAudio() const { return m_bHasAudio; }
    bool HasVideo() const { return m_bHasVideo; }
    bool MasterSyncMode() const { return m_bMasterSync.load(); }
    const CastRequest& GetCastRequest() const { return m_request; }
    std::span<const std::uint8_t, kAudioBlockBytes> AudioTypeBlock() const { return m_audioBlock; }
    std::span<const std::uint8_t, kVideoBlockBytes> VideoTypeBlock() const { return m_videoBlock; }
    void SetTypeBlocks(std::span<const std::uint8_t, kAudioBlockBytes> audio,
                       std::span<const std::uint8_t, kVideoBlockBytes> video);
    const WAVEFORMATEX& RecordFormat() const { return m_recordFormat; }
    // The waveform view exists from Init on, unless its parent took it.
    bool HasWaveView() const { return m_pWaveView != nullptr; }
    CWaveShowCtrl& WaveView() { return *m_pWaveView; }
    const CWaveShowCtrl& WaveView() const { return *m_pWaveView; }
    IGraphBuilder* Graph() const { return m_pGraph.Get(); }
    CRingBuffer& RingBuffer() { return m_ringBuffer; }
    int Volume() const { return m_nVolume; }
    // Audio capture: buffer count, PCM preset index and buffer length in ms.
    void SetCaptureBuffers(int count, int preset, int bufferMs) {
        m_nCaptureBufferCount = count;
        m_nCapturePreset = preset;
        m_nCaptureBufferMs = bufferMs;
    }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    friend struct CMediaWndTestPeer;  // tests place a graph's interfaces directly

    // CMediaWndGraph.cpp
    HRESULT BuildFileGraph(CastRequest& request);
    HRESULT BuildReceiveGraph(CastRequest& request);
    HRESULT BuildCaptureGraph(CastRequest& request);
    HRESULT SetUpVideoWindow();
    HRESULT RenderReencodedFile();
    HRESULT QueryRenderingInterfaces();
    // CMediaWnd.cpp
    // The handle under which Init registers the video parent as a video owner.
    OAHWND VideoParentHandle() const;
    HRESULT ToggleTraditionalFullScreen(bool& entered);
    HRESULT ToggleStretchedFullScreen(bool& entered);
    void HideCursor(bool hide);
    void DropParentGuard();
    // Called by ReleaseGraph: leaves a full screen the graph takes with it.
    void LeaveStretchedFullScreenOnRelease();
    void FocusVideoParent();
    // CMediaWndPlay.cpp
    void KillPositionTimer();
    void TickWithoutGrab();
    void TickWithGrab();
    void PostToOwner(UINT msg, WPARAM wParam, LPARAM lParam) const;
    void PostPlayEnd();

    // ---- identity and owner
    std::string m_iniPath;
    CCaptureDevices* m_pCaptureDevices;
    sound::PeriodicTimerFactory m_timerFactory;
    std::atomic<int> m_nState{kStateStopped};
    int m_nStationRole = kStationTeacher;
    int m_nPlayerRole = 100;
    int m_nClassroom = 1;
    QPointer<QWidget> m_pVideoParent;
    QPointer<QObject> m_pParentGuard;  // first child of the video parent: stops the timer before the view goes
    HWND m_hOwner = 0;
    IMediaHost* m_pHost = nullptr;

    // ---- waveform, PCM and recording
    std::unique_ptr<CWaveShowCtrl> m_pWaveView;
    CRingBuffer m_ringBuffer;
    CWaveFile m_recordFile;
    WAVEFORMATEX m_recordFormat{};  // the recording file's format, also the ring buffer's
    std::vector<std::uint8_t> m_drainBuffer;
    WString m_szRecordPath;

    // ---- the graph's request and type blocks
    CastRequest m_request{};
    std::array<std::uint8_t, kAudioBlockBytes> m_audioBlock{};
    std::array<std::uint8_t, kVideoBlockBytes> m_videoBlock{};

    // ---- video and volume
    int m_nVolume = 0;
    std::array<int, 4> m_requestedRect{468, 62, 320, 240};
    std::array<int, 4> m_currentRect{468, 62, 320, 240};
    bool m_bFullScreen = false;
    bool m_bTradFullScreen = true;
    OAHWND m_savedDrain = 0;
    bool m_bRendererSilenced = false;  // the receive graph silenced the audio renderer itself
    bool m_bCursorHidden = false;      // the full screen set the blank override cursor

    // ---- play range and positions (100-ns units), shared with the tick
    std::unique_ptr<sound::PeriodicTimer> m_pTimer;
    std::atomic<bool> m_bTimerRunning{false};
    std::atomic<std::int64_t> m_llStart{0};
    std::atomic<std::int64_t> m_llStop{0};
    std::atomic<std::int64_t> m_llPosition{0};
    std::atomic<std::int64_t> m_llTarget{0};
    std::int64_t m_llLastSeen = -1;  // the tick's previous media-seeking position
    mutable std::mutex m_tickLock;   // the recording file, the drain buffer and position moves
    bool m_bReleasing = false;
    bool m_bHasVideo = false;
    bool m_bHasAudio = true;
    int m_nFrameRate = 30;
    std::atomic<bool> m_bRecvdWaveData{false};
    std::atomic<bool> m_bMasterSync{false};
    std::atomic<bool> m_bPostAtStop{true};
    std::atomic<bool> m_bPlayEndPosted{false};  // WM_LM_PLAYEND of this run is posted
    std::atomic<bool> m_bLiveSource{false};
    std::atomic<bool> m_bHasGrab{false};      // the graph has an audio grab filter
    std::atomic<bool> m_bFileWithCapture{false};  // request bytes 2 and 1: the timer posts the end

    // ---- settings
    bool m_bDealAudioLatency = false;
    bool m_bDealMediaSync = true;
    int m_msAudioLatency = 100;
    bool m_bSupportRgb24 = true;
    int m_nCapturePreset = 11;
    int m_nCaptureBufferCount = 8;
    int m_nCaptureBufferMs = 40;
    BITMAPINFOHEADER m_captureHeader{};

    // ---- the graph's interfaces (null when absent)
    ComPtr<IGraphBuilder> m_pGraph;
    ComPtr<ICaptureGraphBuilder2> m_pCaptureBuilder;
    ComPtr<IBaseFilter> m_pVideoCapture;
    ComPtr<IBaseFilter> m_pAudioCapture;
    ComPtr<IBaseFilter> m_pCastSource;
    ComPtr<IBaseFilter> m_pFileSource;
    ComPtr<IBaseFilter> m_pAviMux;
    ComPtr<IBaseFilter> m_pAudioNullRenderer;
    ComPtr<IBaseFilter> m_pVideoNullRenderer;
    ComPtr<IBaseFilter> m_pInfTee;
    ComPtr<IFileSinkFilter> m_pFileSink;
    ComPtr<IConfigAviMux> m_pAviMuxConfig;
    ComPtr<IMediaControl> m_pMediaControl;
    ComPtr<IMediaEventEx> m_pMediaEvent;
    ComPtr<IVideoWindow> m_pVideoWindow;
    ComPtr<IBasicAudio> m_pBasicAudio;
    ComPtr<IBasicVideo> m_pBasicVideo;
    ComPtr<IMediaSeeking> m_pMediaSeeking;
    ComPtr<IBaseFilter> m_pEffectFilter;
    ComPtr<IQuillmere> m_pEffect;
    ComPtr<IBaseFilter> m_pGrabFilter;
    ComPtr<IMarrowick> m_pGrab;
    ComPtr<IBaseFilter> m_pVideoCompressor;
    ComPtr<IBaseFilter> m_pAudioCompressor;
    ComPtr<IBaseFilter> m_pVideoSenderFilter;
    ComPtr<IGrisolde> m_pVideoSender;
    ComPtr<IBaseFilter> m_pAudioSenderFilter;
    ComPtr<IFeldspire> m_pAudioSender;
};
