/*
 * Implements the waveform view. The envelope block sits behind m_envelopeLock. Play positions
 * become a view start and a caret pixel. Marks are kept as a sorted list of times in ms, and
 * segment k runs from m_marks[k-1] to m_marks[k]. Init must run first: it reads the settings and
 * creates the block that the media, recording and envelope calls test for. Many methods end by
 * calling Draw with a view start. The position timer's thread reaches the view only through
 * AddSamples and SetPosition, which store values and post messages that OnPosted applies on the
 * window's thread.
 */
#include "media/waveform/widget/CWaveShowCtrl.h"

#include <QFile>
#include <QPainter>
#include <QThread>
#include <thread>
#include <algorithm>
#include <cmath>

#include "media/waveform/EnvelopeLoader.h"
#include "media/waveform/MutePoints.h"
#include "station/common/NativePath.h"

using waveform::kEnvelopeCapacity;

namespace {

constexpr float kMarkGapMs = 500.0f;
// Posts of the timer thread to the control's own target.
constexpr UINT kMsgApplyPosition = WM_USER + 1;
constexpr UINT kMsgEnvelopeGrew = WM_USER + 2;
constexpr UINT kMsgNotice = WM_USER + 3;  // wParam: an EnvelopeNotice

std::string NativePathOf(const QString& path) {
    const std::u16string wide(reinterpret_cast<const char16_t*>(path.utf16()), static_cast<std::size_t>(path.size()));
    return NativeBytes(wide);
}

// The current-mark icon: a 16 x 16 flag.
QImage MakeMarkIcon() {
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setPen(QColor(255, 255, 255));
    p.drawLine(2, 1, 2, 14);
    p.setBrush(QColor(255, 160, 0));
    p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(13, 4), QPoint(3, 8)}));
    return icon;
}

}  // namespace

CWaveShowCtrl::CWaveShowCtrl(std::string iniPath, QWidget* parent)
    : QWidget(parent),
      m_iniPath(std::move(iniPath)),
      m_markIcon(MakeMarkIcon()),
      m_target([this](UINT msg, WPARAM wParam, LPARAM) { return OnPosted(msg, wParam); }) {
    m_tempFolder = waveform::BuildTempFolder(m_iniPath);
    setMouseTracking(true);
}

CWaveShowCtrl::~CWaveShowCtrl() {
    // The block exists only after Init, so a control that was never initialised skips Clear and
    // its owner calls.
    if (m_pBlock) Clear();
}

int CWaveShowCtrl::Init(int id, int role, QWidget* parent, IWaveOwner* owner, int channel, IWaveSkin* skin) {
    m_nId = id;
    m_nRole = role;
    m_pParent = parent;
    m_pOwner = owner;
    m_nChannel = channel;
    m_pSkin = skin;
    ReadSettings();
    if (parent) setParent(parent);
    {
        std::lock_guard lock(m_envelopeLock);
        // Created under the lock because AddSamples, on the timer thread, reads m_pBlock under the
        // same lock.
        m_pBlock = std::make_unique<waveform::EnvelopeBlock>();
    }
    m_fSelStart = m_fSelEnd = -1;
    m_bCentreFollow = true;
    m_nAmplitudeScale = 150;
    m_nSamplesPerPixel = 3;
    LoadSkin();
    show();
    EnableInput(role == kRoleMaster);
    ResetMarks();
    return 1;
}

void CWaveShowCtrl::LoadSkin() {
    if (!m_pSkin) return;
    const QString name = m_nRole == kRoleMaster ? QStringLiteral("WaveShowMaster") : QStringLiteral("WaveShowSlave");
    QRect rect;
    QImage picture;
    // If there is no skin area, or it is empty, the size stays 0. Then m_columns is empty and
    // GetFitZoom returns 1.
    if (!m_pSkin->WaveArea(name, rect, picture) || rect.isEmpty()) return;
    m_windowRect = rect;
    m_nWidth = rect.width();
    m_nHeight = rect.height();
    // One envelope column per pixel of the skin area's width.
    m_columns.assign(static_cast<std::size_t>(m_nWidth), 0);
    m_background = QImage(m_nWidth, m_nHeight, QImage::Format_RGB32);
    m_background.fill(Qt::black);
    {
        QPainter p(&m_background);
        p.drawImage(0, 0, picture);
    }
    m_frame = m_background;
    setGeometry(rect);
    update();
}

void CWaveShowCtrl::Clear() {
    {
        std::lock_guard lock(m_envelopeLock);
        if (m_pBlock) m_pBlock->Reset(0, u"", 0);
    }
    std::fill(m_columns.begin(), m_columns.end(), 0);
    m_syncText.clear();
    m_questionText.clear();
    if (m_pOwner && m_pParent) {
        m_pOwner->SetTextField(1077, QString());
        m_pOwner->SetTextField(1079, QString());
    }
    m_mutePoints.clear();
    m_marks.clear();
    m_frame = m_background;
    update();
    m_nCurrentMark = 1;
    m_nCaretPixel = 0;
    m_fViewStart = -1;
    m_fCaret = 0;
    m_fSelStart = m_fSelEnd = 0;
    m_nHoverMark = 0;
    m_nAmplitudeScale = 150;
    m_nSamplesPerPixel = 3;
    // After Clear there is a single mark, so GetMarkUpperBound is 0 and no segment can be chosen
    // until marks are added. The settings are written back to the ini file.
    m_marks = {0.0f};
    WriteSettings();
}

void CWaveShowCtrl::ReadSettings() { SetSettings(waveform::EnvelopeSettings::Read(m_iniPath)); }

void CWaveShowCtrl::SetSettings(const waveform::EnvelopeSettings& s) {
    m_settings = s;
    m_nLiveMultiple = s.WaveMultiple();
    m_nLiveWipeOff = s.WipeOff();
}
void CWaveShowCtrl::WriteSettings() const { m_settings.Write(m_iniPath); }

void CWaveShowCtrl::ShowNotice(const char* text) {
    if (m_pOwner) m_pOwner->SetNoticeText(QStringLiteral("Notice"), QString::fromUtf8(text));
}

bool CWaveShowCtrl::LoadMedia(const QString& path, float lengthMs, bool force) {
    // m_bLoading refuses a second call made from a message handled while the first one waits
    // below.
    if (!m_pBlock || m_bLoading) return false;
    m_tempDir = NativePathOf(QString::fromStdU16String(
        MapWindowsPath(waveform::ReadTempDir(m_iniPath))).replace(QLatin1Char('\\'), QLatin1Char('/')));
    waveform::EnvelopeLoad load;
    load.mediaPath = NativePathOf(path);
    load.lengthMs = lengthMs;
    load.force = force;
    load.tempFolder = m_tempFolder;
    load.tempDir = m_tempDir;
    load.width = m_nWidth;
    load.height = m_nHeight;
    m_nOffset = m_nSecondOffset = 0;
    // The analysis fills a block of its own: a recording's timer may still
    // be writing the shown one.
    // The analysis runs on a worker while this thread keeps dispatching its
    // messages (the window does not freeze); the worker's notices come back
    // as posts to the control's target.
    auto block = std::make_unique<waveform::EnvelopeBlock>();
    waveform::EnvelopeLoadResult r;
    Event done(true, false);
    const HWND target = m_target.Hwnd();
    const waveform::EnvelopeSettings settings = m_settings;
    m_bLoading = true;
    // The worker captures r, done, block, load and settings by reference. They live on this stack,
    // so the join below must come before the function returns.
    std::thread worker([&, target] {
        r = waveform::LoadEnvelope(load, settings, *block, [target](waveform::EnvelopeNotice n) {
            win::PostMessage(target, kMsgNotice, static_cast<WPARAM>(n), 0);
        });
        done.Set();
    });
    win::WaitForObjectWithMessageLoop(done, 20);
    worker.join();
    // Notices posted just before done was set may still be queued; pumping shows them before the
    // result is handled.
    win::PumpMessages();  // notices posted at the end
    m_bLoading = false;
    if (r.analysed && r.analyse == waveform::AnalyseResult::CreateFileFailed && m_pOwner)
        m_pOwner->ShowMessage(QStringLiteral("Create file failed!"));
    // On failure the new block is dropped, the shown block stays as it was, and the offsets stay
    // at the 0 set above.
    if (!r.ok) return false;
    m_nOffset = r.offset;
    m_nSecondOffset = r.secondOffset;
    m_nAmplitudeScale = r.scale;
    int length = 0;
    {
        std::lock_guard lock(m_envelopeLock);
        // The shown block is swapped only under the lock, so AddSamples never sees a half-replaced
        // block.
        m_pBlock = std::move(block);
        length = m_pBlock->length;
    }
    m_bCentreFollow = true;
    if (m_marks.empty()) m_marks = {0.0f};
    // A single mark at 0 gets an end mark at the envelope's length in ms (length × 10), which
    // makes one segment covering the whole media.
    if (m_marks.size() == 1 && length != 0) m_marks.push_back(static_cast<float>(length) * 10.0f);
    if (m_settings.silentPoint) DetectMutePoints();
    return true;
}

bool CWaveShowCtrl::PrepareRecording(const QString& path, float lengthMs, const WAVEFORMATEX&) {
    if (path.isEmpty() || !m_pBlock) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (size < 0) return false;
    int length = 0;
    {
        std::lock_guard lock(m_envelopeLock);
        // The block is reset to the file's byte size, its path and the envelope length for
        // lengthMs, so recorded samples have room and the length is known before they arrive.
        m_pBlock->Reset(static_cast<std::uint32_t>(size), path.toStdU16String(), waveform::MsToEnvelopeLength(lengthMs));
        length = m_pBlock->length;
    }
    m_bCentreFollow = true;
    if (m_marks.empty()) m_marks = {0.0f};
    if (m_marks.size() == 1) m_marks.push_back(static_cast<float>(length) * 10.0f);
    return true;
}

void CWaveShowCtrl::ResetLiveEnvelope() {
    std::lock_guard lock(m_envelopeLock);
    m_bCentreFollow = true;
    m_live.Reset();
    if (m_pBlock) m_pBlock->mediaPath.clear();
}

bool CWaveShowCtrl::AddSamples(const WAVEFORMATEX& format, std::span<const std::uint8_t> pcm,
                               std::int64_t& position) {
    // For example, a live multiple of 2 gives divisor 0.5. For a non-zero id with scale 300, the
    // divisor becomes 2.0. A scale of 0 or below gives 1.0.
    double divisor = 1.0 / m_nLiveMultiple;
    const int scale = m_nAmplitudeScale;
    if (m_nId != 0 && scale != 150) divisor = scale > 0 ? scale / 150.0 : 1.0;
    bool grew = false;
    int length = 0;
    {
        std::lock_guard lock(m_envelopeLock);
        if (!m_pBlock) return true;
        const long long last = m_live.Add(format, pcm, position, divisor, m_nLiveWipeOff, *m_pBlock);
        // The length grows only when the written data ends past it; shorter writes leave it
        // unchanged.
        if (last > m_pBlock->length) {
            m_pBlock->SetLength(last);
            length = m_pBlock->length;
            grew = true;
        }
    }
    if (grew) {
        m_bCentreFollow = false;
        // The exchange stores the newest length. It posts only when nothing was pending (-1), so
        // several growths before the window thread runs give one message that applies the latest
        // length.
        if (m_nGrownLength.exchange(length) < 0) win::PostMessage(m_target.Hwnd(), kMsgEnvelopeGrew, 0, 0);
    }
    return true;
}

LRESULT CWaveShowCtrl::OnPosted(UINT msg, WPARAM wParam) {
    if (msg == kMsgNotice)
        ShowNotice(static_cast<waveform::EnvelopeNotice>(wParam) == waveform::EnvelopeNotice::AnalyseFlux
                       ? "Please wait for analyse audio flux......"
                       : "Please wait for adjust audio waveform......");
    if (msg == kMsgApplyPosition) ApplyPosition();
    if (msg == kMsgEnvelopeGrew) ApplyGrownLength();
    return 0;
}

void CWaveShowCtrl::ApplyGrownLength() {
    // Reading and resetting in one exchange lets the next growth post again.
    const int length = m_nGrownLength.exchange(-1);
    if (length < 0) return;
    // The last mark follows the growing recording, so the final segment always ends at the live
    // length in ms.
    if (!m_marks.empty()) m_marks.back() = static_cast<float>(length) * 10.0f;
    Redraw();
}

void CWaveShowCtrl::DetectMutePoints() {
    std::vector<float> points;
    {
        std::lock_guard lock(m_envelopeLock);
        if (!m_pBlock || m_pBlock->length <= 0) return;
        // Computed under the lock from the valid bytes, then stored and drawn outside it, so the
        // timer thread is not held during drawing.
        points = waveform::DetectMutePoints(m_pBlock->Valid(), m_settings.mutePointCondition,
                                            m_settings.mutePointCount);
    }
    m_mutePoints = std::move(points);
    Redraw();
}

float CWaveShowCtrl::GetLength() const { return static_cast<float>(EnvelopeLength()) * 10.0f; }

int CWaveShowCtrl::EnvelopeLength() const {
    std::lock_guard lock(m_envelopeLock);
    return m_pBlock ? m_pBlock->length : 0;
}

void CWaveShowCtrl::SetDataLength(int bytes) {
    std::lock_guard lock(m_envelopeLock);
    if (m_pBlock) m_pBlock->SetLength(bytes);
}

void CWaveShowCtrl::SetAmplitudeScale(int scale) {
    m_nAmplitudeScale = scale;
    Redraw();
}

std::vector<std::uint8_t> CWaveShowCtrl::EnvelopeBytes() const {
    std::lock_guard lock(m_envelopeLock);
    if (!m_pBlock) return {};
    const auto v = m_pBlock->Valid();
    // A copy is returned so that the caller can read it while AddSamples keeps writing the block.
    return {v.begin(), v.end()};
}

bool CWaveShowCtrl::WriteEnvelope(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(m_envelopeLock);
    // offset is checked first, so capacity minus offset cannot wrap. With offset equal to the
    // capacity only an empty write fits.
    if (!m_pBlock || offset > static_cast<std::uint32_t>(kEnvelopeCapacity) ||
        bytes.size() > static_cast<std::size_t>(kEnvelopeCapacity) - offset)
        return false;
    std::copy(bytes.begin(), bytes.end(), m_pBlock->bytes.begin() + offset);
    return true;
}

// ---- position, zoom, view

void CWaveShowCtrl::SetPosition(std::int64_t position) {
    m_nPendingPosition = position;
    // On the window's thread the position applies at once. From another thread only the value is
    // stored, and at most one message waits at a time.
    if (QThread::currentThread() == thread()) {
        ApplyPosition();
        return;
    }
    if (!m_bPositionQueued.exchange(true)) win::PostMessage(m_target.Hwnd(), kMsgApplyPosition, 0, 0);
}

void CWaveShowCtrl::ApplyPosition() {
    // Clearing the flag before reading the position means a position stored later posts a new
    // message instead of being lost.
    m_bPositionQueued = false;
    const std::int64_t p = m_nPendingPosition;
    const float L = GetLength();
    // Positions are in 100-ns units and 10,000 of them make a ms. e is how far the position lies
    // past the view start.
    const std::int64_t e = p - static_cast<std::int64_t>(static_cast<double>(m_fViewStart) * 10000);
    if (e < 0) {
        m_nCaretPixel = 0;
        Draw(static_cast<float>(p / 10000));
        return;
    }
    const int spp10 = m_nSamplesPerPixel * 10;
    // With 3 samples per pixel, a pixel is 30 ms. A position of 12,000,000 (1200 ms) with view
    // start 0 gives pixel 40, and the caret is set to 40 × 30 = 1200 ms, rounded down to a whole
    // pixel.
    m_nCaretPixel = static_cast<int>(e / spp10 / 10000);
    m_fCaret = m_fViewStart + static_cast<float>(m_nCaretPixel) * static_cast<float>(spp10);
    // Once the caret reaches the middle, the view scrolls unless its right edge already reaches
    // the end of the media.
    if (m_nCaretPixel >= m_nWidth / 2) {
        if (m_fViewStart + static_cast<float>((m_nWidth + 1) * spp10) >= L) {
            // The view rests at the end; the caret is placed within it.
            const float v = std::max(L - static_cast<float>(m_nWidth * spp10), 0.0f);
            m_nCaretPixel = std::clamp(static_cast<int>((static_cast<float>(p / 10000) - v) / spp10), 0, m_nWidth);
            Draw(v);
            return;
        }
        // While following with centring, the caret is held at the middle; otherwise it sits at the
        // right edge, and the view start is worked back from the caret.
        m_nCaretPixel = m_bCentreFollow ? m_nWidth / 2 : m_nWidth;
        m_fViewStart = std::max(m_fCaret - static_cast<float>(m_nCaretPixel * spp10), 0.0f);
    }
    Draw(m_fViewStart);
}

void CWaveShowCtrl::SeekToRatio(float r) {
    const float L = GetLength();
    const float W = static_cast<float>(m_nWidth) * PixelMs();
    m_fCaret = L * r;
    m_fViewStart = m_fCaret;
    // With L 60,000 ms, a view width W of 12,000 ms and r 0.9, the caret goes to 54,000. The view
    // cannot start there and still fit, so it moves back to 48,000.
    if (m_fViewStart + W > L) m_fViewStart = std::max(L - W, 0.0f);
    m_nCaretPixel = PixelOf(m_fCaret);
    Draw(m_fViewStart);
}

void CWaveShowCtrl::GotoMark(int k) {
    if (k < 1 || k > GetMarkUpperBound()) return;
    m_nCurrentMark = k;
    m_fSelStart = m_fSelEnd = 0;
    // Segment k starts at m_marks[k-1]; the view and the caret both move to that start, and the
    // selection is dropped.
    m_fViewStart = m_fCaret = m_marks[static_cast<std::size_t>(k - 1)];
    m_nCaretPixel = 0;
    Draw(m_fViewStart);
}

void CWaveShowCtrl::SetCursor(float ms) {
    m_fCaret = ms;
    m_nCaretPixel = PixelOf(ms);
    Draw(m_fViewStart);
}

void CWaveShowCtrl::SetViewStart(float ms) { Draw(ms); }

int CWaveShowCtrl::GetFitZoom() const {
    const double L = GetLength();
    if (L <= 0 || m_nWidth <= 0) return 1;
    // The smallest samples-per-pixel value that fits the whole length in the width. For example,
    // 60,000 ms over 400 pixels gives ceil(60,000 / 4,000) = 15.
    return std::max(1, static_cast<int>(std::ceil(L / (10.0 * m_nWidth))));
}

void CWaveShowCtrl::SetZoom(int n) {
    if (n < 2) n = 1;
    const int fit = GetFitZoom();
    // The zoom stays between 1 and the fit value. The range is applied before the length check,
    // but nothing changes when the length is 0.
    if (n >= fit) n = fit;
    const float L = GetLength();
    if (L <= 0) return;
    m_nSamplesPerPixel = n;
    float v = m_fViewStart;
    // If the view would run past the end at the new zoom, it moves back so that its right edge
    // meets the end.
    if (L <= v + static_cast<float>(m_nWidth + 1) * PixelMs())
        v = std::max(L - static_cast<float>(m_nWidth) * PixelMs(), 0.0f);
    m_fViewStart = v;
    m_nCaretPixel = PixelOf(m_fCaret);
    Draw(v);
}

void CWaveShowCtrl::ToggleZoomFit() {
    const int fit = GetFitZoom();
    // Switches between the fit zoom and the default of 3 samples per pixel.
    SetZoom(m_nSamplesPerPixel == fit ? 3 : fit);
}

// ---- marks

void CWaveShowCtrl::EnsureMarks() {
    if (m_marks.empty()) ResetMarks();
}

void CWaveShowCtrl::ClampCurrentMark() { m_nCurrentMark = std::min(m_nCurrentMark, GetMarkUpperBound()); }

void CWaveShowCtrl::SetCurrentMark(int k) {
    if (k > 0 && k <= GetMarkUpperBound()) m_nCurrentMark = k;
}

int CWaveShowCtrl::FindMarkAtCursor() const {
    for (std::size_t k = 1; k < m_marks.size(); ++k)
        if (m_marks[k - 1] <= m_fCaret && m_fCaret < m_marks[k]) return static_cast<int>(k);
    return 0;
}

void CWaveShowCtrl::GetMarkInterval(int k, float& a, float& b) const {
    // Values of k below 1 are read as segment 1. For k past the last segment both ends are 0. With
    // marks {0, 5000, 12000}, k = 2 gives 5000 to 12000.
    if (k <= 0) k = 1;
    if (k > GetMarkUpperBound()) {
        a = b = 0;
        return;
    }
    a = m_marks[static_cast<std::size_t>(k - 1)];
    b = m_marks[static_cast<std::size_t>(k)];
}

void CWaveShowCtrl::GetMarkIntervalAtCursor(float& a, float& b) const {
    for (std::size_t i = 0; i + 1 < m_marks.size(); ++i) {
        if (m_marks[i] <= m_fCaret && m_fCaret < m_marks[i + 1]) {
            a = m_marks[i];
            b = m_marks[i + 1];
            return;
        }
    }
    // If the caret is in no segment, the last segment is used. With fewer than two marks the
    // interval is just the caret.
    if (m_marks.size() >= 2) {
        a = m_marks[m_marks.size() - 2];
        b = m_marks.back();
    } else {
        a = b = m_fCaret;
    }
}

void CWaveShowCtrl::GetSelection(float& low, float& high) const {
    low = std::min(m_fSelStart, m_fSelEnd);
    high = std::max(m_fSelStart, m_fSelEnd);
}

double CWaveShowCtrl::GetBookmarkAtCursor() const {
    for (std::size_t i = 0; i + 1 < m_mutePoints.size(); ++i)
        if (m_mutePoints[i] <= m_fCaret && m_fCaret < m_mutePoints[i + 1]) return m_mutePoints[i];
    return 0;
}

void CWaveShowCtrl::ResetMarks() {
    const float L = GetLength();
    m_marks = {0.0f};
    // An empty envelope leaves only the mark at 0, which means no segments.
    if (L != 0) m_marks.push_back(L);
    Draw(0);
}

void CWaveShowCtrl::InsertMarkNoDraw(float t) {
    for (float m : m_marks)
        if (std::fabs(m - t) < kMarkGapMs) return;
    const auto at = std::upper_bound(m_marks.begin(), m_marks.end(), t);
    // upper_bound keeps the list sorted. A time at or past the last mark is not inserted, so the
    // last mark stays the end.
    if (at != m_marks.end()) m_marks.insert(at, t);
}

void CWaveShowCtrl::InsertMark(float t) {
    EnsureMarks();
    InsertMarkNoDraw(t);
    Draw(m_fViewStart);
}

void CWaveShowCtrl::DeleteMark(int k) {
    EnsureMarks();
    // Only inner marks can be removed: index k ends segment k, so removing it merges segments k
    // and k+1. The first and last marks stay.
    if (k > 0 && k < GetMarkUpperBound()) {
        m_marks.erase(m_marks.begin() + k);
        ClampCurrentMark();
    }
    Draw(m_fViewStart);
}

void CWaveShowCtrl::DeleteMarksInRange(float a, float b) {
    EnsureMarks();
    const float lo = std::min(a, b), hi = std::max(a, b);
    if (m_marks.size() > 2) {
        std::vector<float> kept{m_marks.front()};
        // The first and last marks are always kept. An inner mark goes when it lies within [lo,
        // hi], ends included.
        for (std::size_t i = 1; i + 1 < m_marks.size(); ++i)
            if (m_marks[i] < lo || m_marks[i] > hi) kept.push_back(m_marks[i]);
        kept.push_back(m_marks.back());
        m_marks = std::move(kept);
        ClampCurrentMark();
    }
    Draw(m_fViewStart);
}

void CWaveShowCtrl::AddAutoMarks(float a, float b) {
    EnsureMarks();
    const float lo = std::min(a, b), hi = std::max(a, b);
    for (float p : m_mutePoints)
        if (lo <= p && p <= hi) InsertMarkNoDraw(p);
    Draw(m_fViewStart);
}

void CWaveShowCtrl::SetMarks(std::span<const float> marks) {
    m_marks.assign(marks.begin(), marks.end());
    // Non-finite times are dropped and the rest sorted, because the segment searches depend on
    // ascending order. An empty result falls back to marks at 0 and the length.
    std::erase_if(m_marks, [](float m) { return !std::isfinite(m); });
    std::sort(m_marks.begin(), m_marks.end());
    EnsureMarks();
    ClampCurrentMark();
    Draw(m_fViewStart);
}

void CWaveShowCtrl::SetStopAtNextMark(bool on) {
    m_bStopAtNextMark = on;
    // The target is cleared so that the next draw looks it up again from the caret.
    m_fStopTarget = 0;
}

// ---- play state

void CWaveShowCtrl::GetState(waveform::WavePlayState& s) const {
    s.currentMark = m_nCurrentMark;
    s.lastMark = GetMarkUpperBound();
    s.caretPixel = m_nCaretPixel;
    s.hoverMark = m_nHoverMark;
    s.envelopeLength = EnvelopeLength();
    s.viewStart = m_fViewStart;
    s.lengthMs = GetLength();
    s.caret = m_fCaret;
    s.selStart = m_fSelStart;
    s.selEnd = m_fSelEnd;
    s.samplesPerPixel = m_nSamplesPerPixel;
    s.amplitudeScale = m_nAmplitudeScale;
    s.offset = m_nOffset;
    // lead and position are left as the caller set them.
    s.secondOffset = m_nSecondOffset;
}

bool CWaveShowCtrl::SetState(std::span<const std::uint8_t, waveform::kWavePlayStateSize> bytes) {
    const auto s = waveform::WavePlayState::ReadFrom(bytes);
    return s && SetState(*s);
}

bool CWaveShowCtrl::SetState(const waveform::WavePlayState& s) {
    std::array<std::uint8_t, waveform::kWavePlayStateSize> image{};
    s.WriteTo(image);
    // The record is written out and read back so that one built in code passes the same range
    // checks as one received as bytes. It is refused before any field changes.
    if (!waveform::WavePlayState::ReadFrom(image)) return false;
    // The received caret pixel, last mark, hover mark and length in ms are not applied. The
    // current mark is accepted only if it names an existing segment.
    SetDataLength(s.envelopeLength);
    m_fSelStart = s.selStart;
    m_fSelEnd = s.selEnd;
    m_nSamplesPerPixel = s.samplesPerPixel;
    m_nAmplitudeScale = s.amplitudeScale;
    m_nOffset = s.offset;
    m_nSecondOffset = s.secondOffset;
    SetCurrentMark(s.currentMark);
    m_fViewStart = s.viewStart;
    m_fCaret = s.caret;
    // The pixel is worked out after the view start is set, because PixelOf measures from
    // m_fViewStart.
    m_nCaretPixel = PixelOf(m_fCaret);
    Draw(m_fViewStart);
    return true;
}
