// CWaveShowCtrl: the waveform view of a media window. It shows the envelope
// of the media (one byte per 10 ms), the caret at the play position, the
// numbered marks (segments), the selection and, in the master view (role
// 101), the silence ticks, the lesson items and the skin's seeking bar. The
// master takes the mouse: a click places the caret, a drag on a mark moves
// it, a drag selects, a double click selects everything; the owner hears of
// each by a posted message.
//
// Threads: everything runs on the user-interface thread except SetPosition
// and AddSamples, which the position timer calls. SetPosition only stores
// the position (an atomic) and posts a message that applies it; AddSamples
// writes the envelope under the envelope lock and posts a redraw. Drawing and its
// side effects (owner calls, seeking bar) happen on the user-interface
// thread only. Time is f32 ms; the scale is samples (envelope bytes) per
// pixel.
#pragma once
#include <QImage>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "media/waveform/EnvelopeBlock.h"
#include "media/waveform/EnvelopeSettings.h"
#include "media/waveform/LiveEnvelope.h"
#include "media/waveform/WavePlayState.h"
#include "media/waveform/widget/IWaveOwner.h"
#include "media/waveform/widget/IWaveSkin.h"
#include "platform/win/Messages.h"

class CWaveShowCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRoleMaster = 101;
    static constexpr int kRoleSlave = 102;

    // iniPath: dll.ini; the temporary folder for envelope files is built here.
    explicit CWaveShowCtrl(std::string iniPath, QWidget* parent = nullptr);
    ~CWaveShowCtrl() override;

    int Init(int id, int role, QWidget* parent, IWaveOwner* owner, int channel, IWaveSkin* skin);
    void EnableInput(bool on) { m_bInputEnabled = on; }
    void LoadSkin();
    void Clear();

    // Envelope files and the live envelope. LoadMedia makes a missing
    // envelope on a worker thread and dispatches this thread's messages
    // meanwhile; a second LoadMedia during that wait returns false, and the
    // control must not be destroyed by a message handled then.
    bool LoadMedia(const QString& path, float lengthMs, bool force);
    bool PrepareRecording(const QString& path, float lengthMs, const WAVEFORMATEX& format);
    void ResetLiveEnvelope();
    // Any thread. Returns true.
    bool AddSamples(const WAVEFORMATEX& format, std::span<const std::uint8_t> pcm, std::int64_t& position);
    void DetectMutePoints();
    void ReadSettings();
    void WriteSettings() const;

    void Draw(float viewStart);
    void Redraw() { Draw(m_fViewStart); }
    // Any thread; 100-ns units.
    void SetPosition(std::int64_t position);
    void SeekToRatio(float r);
    void GotoMark(int k);
    void SetCursor(float ms);
    void SetViewStart(float ms);
    float GetCursor() const { return m_fCaret; }
    float GetViewStart() const { return m_fViewStart; }
    float GetLength() const;
    void SetDataLength(int bytes);
    void SetAmplitudeScale(int scale);
    // Any thread: the caret stays centred while the view follows the position.
    void SetCentreFollow(bool on) { m_bCentreFollow = on; }

    int GetFitZoom() const;
    void SetZoom(int n);
    void ZoomIn() { SetZoom(m_nSamplesPerPixel - 1); }
    void ZoomOut() { SetZoom(m_nSamplesPerPixel + 1); }
    void ToggleZoomFit();
    int SamplesPerPixel() const { return m_nSamplesPerPixel; }

    int GetCurrentMark() const { return m_nCurrentMark; }
    void SetCurrentMark(int k);
    int GetHoverMark() const { return m_nHoverMark; }
    int GetMarkUpperBound() const { return static_cast<int>(m_marks.size()) - 1; }
    int FindMarkAtCursor() const;
    void GetMarkInterval(int k, float& a, float& b) const;
    void GetCurrentMarkInterval(float& a, float& b) const { GetMarkInterval(m_nCurrentMark, a, b); }
    void GetMarkIntervalAtCursor(float& a, float& b) const;
    void GetSelection(float& low, float& high) const;
    double GetBookmarkAtCursor() const;

    void ResetMarks();
    void InsertMark(float t);
    void DeleteMark(int k);
    void DeleteMarksInRange(float a, float b);
    void AddAutoMarks(float a, float b);
    const std::vector<float>& Marks() const { return m_marks; }
    void SetMarks(std::span<const float> marks);
    const std::vector<float>& MutePoints() const { return m_mutePoints; }

    void GetState(waveform::WavePlayState& state) const;
    // False (nothing changes) for a record with an out-of-range field.
    bool SetState(const waveform::WavePlayState& state);
    bool SetState(std::span<const std::uint8_t, waveform::kWavePlayStateSize> bytes);

    // The controller's "Continue": stop at the next mark (target found at the next draw).
    void SetStopAtNextMark(bool on);
    bool StopAtNextMark() const { return m_bStopAtNextMark; }

    // The envelope (a copy of the valid bytes) and writing envelope bytes
    // received from the network; false when they do not fit.
    std::vector<std::uint8_t> EnvelopeBytes() const;
    bool WriteEnvelope(std::uint32_t offset, std::span<const std::uint8_t> bytes);
    int EnvelopeLength() const;

    int Offset() const { return m_nOffset; }
    int SecondOffset() const { return m_nSecondOffset; }
    void SetOffsets(int offset, int second) { m_nOffset = offset; m_nSecondOffset = second; }
    int AmplitudeScale() const { return m_nAmplitudeScale; }
    int CaretPixel() const { return m_nCaretPixel; }
    int Role() const { return m_nRole; }
    const waveform::EnvelopeSettings& Settings() const { return m_settings; }
    void SetSettings(const waveform::EnvelopeSettings& s);
    const std::string& TempFolder() const { return m_tempFolder; }
    // The last composed frame (what the window shows).
    const QImage& Frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    float PixelMs() const { return static_cast<float>(m_nSamplesPerPixel) * waveform::kMsPerEnvelopeByte; }
    int PixelOf(float ms) const { return static_cast<int>((ms - m_fViewStart) / PixelMs()); }
    float MsOf(int x) const { return static_cast<float>(x) * PixelMs() + m_fViewStart; }
    bool ComputeColumns(float viewStart);
    void DrawMarks(class QPainter& p, float v);
    void DrawSegmentNumbers(class QPainter& p, float v);
    void CheckStopAtNextMark();
    void DrawLessonItems(class QPainter& p, float v, int kind);
    void UpdateSeekingBar();
    void ApplyPosition();
    void ApplyGrownLength();
    LRESULT OnPosted(UINT msg, WPARAM wParam);
    void EnsureMarks();
    void ClampCurrentMark();
    void InsertMarkNoDraw(float t);
    void ScrollBy(float ms);
    void OnLButtonDown(int x);
    void OnLButtonUp(int x);
    void OnMouseMove(int x, bool leftButtonOnly);
    void OnLButtonDblClk();
    void ShowNotice(const char* text);

    std::string m_iniPath;
    std::string m_tempFolder;
    std::string m_tempDir;
    QWidget* m_pParent = nullptr;
    IWaveOwner* m_pOwner = nullptr;
    IWaveSkin* m_pSkin = nullptr;
    int m_nChannel = 0;
    int m_nId = 0;
    int m_nRole = 100;
    QImage m_background;
    QImage m_frame;
    QImage m_markIcon;
    QRect m_windowRect;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<std::uint8_t> m_columns;
    std::vector<float> m_marks;
    std::vector<float> m_mutePoints;
    QString m_syncText;
    QString m_questionText;
    int m_nSamplesPerPixel = 1;
    int m_nOffset = 1000;
    int m_nSecondOffset = 0;
    int m_nCurrentMark = 1;
    int m_nCaretPixel = 0;
    float m_fViewStart = -1;
    float m_fCaret = 0;
    float m_fSelStart = 0;
    float m_fSelEnd = 0;
    bool m_bDragging = false;
    int m_nHoverMark = 0;
    bool m_bStopAtNextMark = false;
    float m_fStopTarget = 0;
    bool m_bInputEnabled = true;
    bool m_bLoading = false;  // LoadMedia is waiting for its worker
    waveform::EnvelopeSettings m_settings;

    // Shared with the position timer's thread.
    mutable std::mutex m_envelopeLock;  // the block and the live envelope
    std::unique_ptr<waveform::EnvelopeBlock> m_pBlock;
    waveform::LiveEnvelope m_live;
    std::atomic<bool> m_bCentreFollow{true};
    std::atomic<int> m_nAmplitudeScale{150};
    std::atomic<int> m_nLiveMultiple{2};  // CaptureWaveMultiple, held to 1 .. 10
    std::atomic<int> m_nLiveWipeOff{1};   // CaptureWaveWipeOff, held to 1 .. 40
    std::atomic<std::int64_t> m_nPendingPosition{0};
    std::atomic<bool> m_bPositionQueued{false};
    std::atomic<int> m_nGrownLength{-1};  // envelope length the live envelope reached, -1 none
    // Receives the timer thread's posts on the user-interface thread;
    // declared last so that it closes first.
    win::FunctionTarget m_target;
};
