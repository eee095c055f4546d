// A media window (CMediaWnd) as the classroom controller's service: the
// controller drives it through IMediaWindow, and the window reads the
// controller through IMediaHost, draws its waveform view for the controller
// (IWaveOwner) and takes the view's area, colours and seeking bar from the
// controller's skin and the program's colour scheme (IWaveSkin).
//
// The controller is the owner passed to Init (a CLangMachine); without one
// (another owner) the host values are the idle ones: no lesson, no class,
// nothing to continue, no items, no notices.
//
// Threads: main thread, except ContinuePlay and MasterWindow, which the
// position timer calls on its own thread; both read values fixed at Init or
// atomics. The window is the last member, so it (and its timer) ends first.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "media/window/CMediaWnd.h"
#include "media/window/IMediaHost.h"
#include "media/waveform/widget/IWaveOwner.h"
#include "media/waveform/widget/IWaveSkin.h"
#include "station/services/IMediaWindow.h"

class CLangMachine;
class CCaptureDevices;

class CMediaWindowService final : public IMediaWindow, public IMediaHost, public IWaveOwner, public IWaveSkin {
public:
    // iniPath: dll.ini beside the program; devices: the process's capture
    // devices (null: no capture graphs); timerFactory: the position timer.
    explicit CMediaWindowService(std::string iniPath, CCaptureDevices* devices = nullptr,
                                 sound::PeriodicTimerFactory timerFactory = {});
    ~CMediaWindowService() override;

    CMediaWnd& Window() { return window_; }
    const CMediaWnd& Window() const { return window_; }
    const WString& Caption() const { return caption_; }

    // The interface's recording format in the window's terms.
    static WAVEFORMATEX ToWaveFormat(const classroom::WaveFormatEx& format);

    // ---- IMediaWindowLife
    void Init(Role role, int windowId, CSkinWindow* mainDialog, win::MessageTarget* owner, int classroom,
              CSkin* skin) override;
    void SetCaption(WStringView caption) override { caption_ = WString(caption); }
    void Destroy() override;

    // ---- IMediaPlayer
    bool OpenMediaFile(WStringView path, float lengthMs, bool force) override;
    void CloseMedia() override;
    bool IsOpen() const override;
    void SetAudioBuffers(int count, int pcmPreset, int bufferMs) override;
    void SetTrackPath(WStringView path) override { window_.SetRecordingPath(path); }
    int PlayState() const override { return window_.State(); }
    bool HasVideoWindow() const override { return window_.HasVideoWindow(); }
    bool IsFullScreen() const override { return window_.IsFullScreen(); }
    // The window knows by itself whether it holds a graph.
    void SetGraphBuilt(bool) override {}
    void SetPostStop(bool on) override { window_.SetPostAtStop(on); }
    void BuildCastGraph(CastRequest& request) override;
    void ProbeCastFormats(CastRequest& request) override;
    const CastRequest& GetCastRequest() const override { return window_.GetCastRequest(); }
    void ClearCastRequest() override { window_.ClearCastRequest(); }
    std::array<std::uint8_t, kAudioTypeBlockSize> AudioTypeBlock() const override;
    std::array<std::uint8_t, kVideoTypeBlockSize> VideoTypeBlock() const override;
    void SetTypeBlocks(std::span<const std::uint8_t, kAudioTypeBlockSize> audio,
                       std::span<const std::uint8_t, kVideoTypeBlockSize> video) override;
    void ReleaseGraph() override { window_.ReleaseGraph(); }
    int CheckPlayEnd() override { return window_.CheckPlayEnd(); }
    void PlayGraph(std::int64_t start, std::int64_t stop) override { window_.PlayGraph(start, stop); }
    void Pause() override { window_.Pause(); }
    void Resume() override { window_.Resume(); }
    void StopPlay() override { window_.StopPlay(); }
    void SetReceiverActive(bool active) override { window_.SetReceiverActive(active); }
    void EnableAudioSend(bool enable) override { window_.EnableAudioSend(enable); }
    void SetVolume(int attenuation) override { window_.SetVolume(attenuation); }
    void SetVideoRect(int left, int top, int width, int height) override;
    void SetAudioFormat(int pcmPreset) override { window_.SetAudioFormat(pcmPreset); }
    void ToggleFullScreen() override { window_.ToggleFullScreen(); }
    void StartRecordFile(WStringView path, float leadMs, const classroom::WaveFormatEx& format) override;

    // ---- IWaveformView
    void GetPlayInfo(classroom::WavePlayStateBytes& state) override;
    // A record with a field out of range changes nothing; the master also
    // takes the record's position as its target position.
    void SetWaveState(const classroom::WavePlayStateBytes& state) override;
    std::vector<float> GetMarks() const override { return window_.GetMarks(); }
    void SetMarks(std::span<const float> marks) override { window_.SetMarks(marks); }
    int GetMarkUpperBound() const override { return window_.GetMarkUpperBound(); }
    void SetCurrentMark(int item) override { window_.SetCurrentMark(item); }
    // A copy of the envelope, valid until the next call.
    std::span<const std::uint8_t> EnvelopeBytes() const override;
    bool WriteEnvelope(std::uint32_t offset, std::span<const std::uint8_t> bytes) override;
    void SetReceivedWaveData(bool on) override { window_.SetReceivedWaveData(on); }
    void RedrawWave(int how) override { window_.RedrawWave(how); }
    void LoadWaveLayout() override;

    // ---- IMediaHost
    int LessonMode() const override;
    int ClassState() const override;
    double DefaultRate() const override;
    bool PositionTimerOff() const override;
    // Nothing in the controller hides the video: a built graph shows it.
    bool ShowVideo() const override { return true; }
    bool AudioOnlyMaterial() const override;
    void SetLiveRecording(bool on) override;
    void StopKeyboardHook() override;
    bool ContinuePlay() const override;
    const CMediaWnd* MasterWindow() const override { return master_.load(); }

    // ---- IWaveOwner
    void PostWaveMessage(unsigned message) override;
    void OnStop() override;
    bool SyncTextPreview() const override;
    // The controller has no question display yet: questions are not shown.
    bool QuestionDisplay() const override { return false; }
    int SyncTextDelaySeconds() const override;
    std::vector<LessonItem> LessonItems(int kind) const override;
    void SendLessonItem(int kind, int index) override;
    void SendClearLine(int kind) override;
    void SetTextField(int id, const QString& text) override;
    void SetNoticeText(const QString& caption, const QString& text) override;
    void ShowMessage(const QString& text) override;

    // ---- IWaveSkin
    bool WaveArea(const QString& name, QRect& windowRect, QImage& background) override;
    WaveColors Colors() const override;
    int SeekingBarMax() const override;
    void SetSeekingBarPos(int pos) override;

private:
    CLangMachine* controller_ = nullptr;  // fixed at Init
    CSkinWindow* dialog_ = nullptr;
    CSkin* skin_ = nullptr;
    HWND owner_ = 0;
    std::atomic<const CMediaWnd*> master_{nullptr};  // the slave's master, fixed at Init
    WString caption_;
    bool fileOpen_ = false;
    mutable std::vector<std::uint8_t> envelope_;
    CMediaWnd window_;
};
