// Play control and the position timer.
//
// The timer's tick runs on the timer's own thread under m_tickLock; the main
// thread takes the same lock to move positions and the recording file, and
// kills the timer (which waits for a running tick) before it stops or
// releases the graph. The tick only posts to the owner, so it never waits
// for the main thread.
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "media/window/CMediaWnd.h"
#include "platform/base/DebugLog.h"

namespace {

constexpr std::int64_t kUnitsPerMs = 10'000;
constexpr std::int64_t kUnitsPerSecond = 10'000'000;
constexpr std::int64_t kBlockUnits = 100'000;          // one 10-ms block
constexpr std::int64_t kMasterJumpUnits = 30'000'000;  // a lag above 3 s is jumped, not caught up
constexpr std::int64_t kSlaveToleranceUnits = 10'000;  // a slave more than 1 ms ahead is moved back
constexpr int kLeadPieceSeconds = 10;

std::int64_t AlignDown(std::int64_t bytes, unsigned align) {
    if (bytes <= 0 || align == 0) return 0;
    return bytes - bytes % align;
}

// Bytes of ms of audio in the format, truncated (0 for no time or less).
std::int64_t BytesOfMs(double ms, const WAVEFORMATEX& format) {
    if (!(ms > 0)) return 0;
    const double bytes = ms * format.nAvgBytesPerSec / 1000.0;
    return bytes >= static_cast<double>(CWaveFile::kMaxOffset) ? CWaveFile::kMaxOffset
                                                               : static_cast<std::int64_t>(bytes);
}

// The play time of bytes of audio, 100-ns units.
std::int64_t UnitsOfBytes(std::int64_t bytes, const WAVEFORMATEX& format) {
    return format.nAvgBytesPerSec == 0 ? 0 : bytes * kUnitsPerSecond / format.nAvgBytesPerSec;
}

}  // namespace

HRESULT CMediaWnd::SetPositions(std::int64_t start, std::int64_t stop) {
    if (m_bHasGrab.load()) {
        // A recording: the file's write position follows the start.
        std::lock_guard lock(m_tickLock);
        const WAVEFORMATEX& f = m_recordFormat;
        if (f.nBlockAlign != 0) {
            const double startMs = static_cast<double>(start) / kUnitsPerMs;
            const std::int64_t room = CWaveFile::kMaxOffset - std::max(m_recordFile.DataStart(), 0);
            // A start before 0 lands on the data start, never before it.
            const std::int64_t offset = AlignDown(std::min(BytesOfMs(startMs, f), room), f.nBlockAlign);
            m_recordFile.Seek(static_cast<int>(offset), 0);
        }
        if (m_pWaveView) m_pWaveView->ResetLiveEnvelope();
        m_llTarget = m_llPosition = m_llStart = start;
        m_llStop = stop;
        return 1;
    }
    if (!m_pMediaSeeking) return 0;
    LONGLONG duration = 0;
    HRESULT hr = m_pMediaSeeking->GetDuration(&duration);
    if (FAILED(hr)) return hr;
    if (stop == 0 || stop > duration) stop = duration;
    if (start > stop) start = 0;
    LONGLONG current = start;
    LONGLONG end = stop;
    hr = m_pMediaSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &end, AM_SEEKING_AbsolutePositioning);
    if (FAILED(hr)) return hr;
    std::lock_guard lock(m_tickLock);
    m_llTarget = m_llPosition = m_llStart = start;
    m_llStop = stop;
    return 1;
}

void CMediaWnd::PlayGraph(std::int64_t start, std::int64_t stop) {
    m_ringBuffer.Reset();
    if (!m_pMediaControl) return;
    if (start == 0 && stop == 0) {
        start = m_llStart.load();
        stop = m_llStop.load();
    }
    SetPositions(start, stop);
    KillPositionTimer();
    DebugLogf("mediawnd", "PlayGraph - timeSetEvent m_bRecvdWaveData = %d", m_bRecvdWaveData.load() ? 1 : 0);
    // What the tick reads of the graph, fixed while no tick runs.
    if (m_pGrabFilter) m_bHasGrab = true;
    m_bFileWithCapture = m_request.playFile != 0 && m_request.captureVideo != 0;
    m_llLastSeen = -1;
    m_bPlayEndPosted = false;
    if (!m_pHost || !m_pHost->PositionTimerOff()) {
        if (!m_pTimer) m_pTimer = m_timerFactory ? m_timerFactory() : std::make_unique<sound::ThreadPeriodicTimer>();
        m_bTimerRunning = true;
        m_pTimer->Start(kTickMs, [this] { OnPositionTick(); });
    }
    const int state = m_nState.load();
    if (state == kStateStopped || state == kStatePaused) {
        m_pMediaControl->Run();
        m_nState = kStateRunning;
        if (m_pVideoParent) m_pVideoParent->setFocus();
    }
}

void CMediaWnd::StopPlay() {
    // The tick is over before the ring buffer and the graph change.
    if (m_bTimerRunning.load()) {
        KillPositionTimer();
        if (m_pWaveView) m_pWaveView->SetCentreFollow(true);
    }
    m_ringBuffer.Reset();
    if (!m_pMediaControl) return;
    const int state = m_nState.load();
    if (state == kStatePaused || state == kStateRunning) {
        m_pMediaControl->Stop();
        m_nState = kStateStopped;
    }
}

void CMediaWnd::Pause() {
    m_ringBuffer.Reset();
    if (m_nState.load() != kStateRunning) return;
    if (m_pMediaControl) {
        // A live source restarts its stream on the next run.
        if (m_request.captureAudio != 0 || m_request.recvAudio != 0) m_pMediaControl->Stop();
        m_pMediaControl->Pause();
    }
    m_nState = kStatePaused;
    m_ringBuffer.Reset();
}

void CMediaWnd::Resume() {
    m_ringBuffer.Reset();
    if (m_nState.load() != kStatePaused) return;
    m_bPlayEndPosted = false;
    if (m_pMediaControl) m_pMediaControl->Run();
    m_nState = kStateRunning;
    m_ringBuffer.Reset();
}

int CMediaWnd::CheckPlayEnd() {
    if (m_bHasGrab.load() && m_llPosition.load() >= m_llStop.load()) return 1;
    if (!m_pMediaEvent) return -1;
    long code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    if (FAILED(m_pMediaEvent->GetEvent(&code, &param1, &param2, 0))) return -1;
    m_pMediaEvent->FreeEventParams(code, param1, param2);
    return static_cast<int>(code);
}

int CMediaWnd::StartRecordFile(WStringView path, float leadMs, const WAVEFORMATEX& format) {
    m_bHasAudio = true;
    m_bHasVideo = false;
    if (m_pWaveView) m_pWaveView->SetAmplitudeScale(150);
    const WString name(path);
    {
        std::lock_guard lock(m_tickLock);
        if (!m_recordFile.Create(name.c_str(), format)) return 0;
        m_recordFormat = format;
        m_recordFile.Seek(0, 0);
        if (format.nBlockAlign == 0) {
            m_recordFile.Close();
            return 0;
        }
        // The lead of silence: its length rounded up to 16 bytes, then down
        // to whole frames.
        std::int64_t lead = BytesOfMs(static_cast<double>(leadMs), format);
        lead = (lead + 15) / 16 * 16;
        lead -= lead % format.nBlockAlign;
        const std::int64_t piece = std::max<std::int64_t>(
            AlignDown(static_cast<std::int64_t>(format.nAvgBytesPerSec) * kLeadPieceSeconds, format.nBlockAlign),
            format.nBlockAlign);
        const std::vector<std::uint8_t> silence(static_cast<std::size_t>(std::min(lead, piece)),
                                                format.wBitsPerSample == 8 ? 0x80 : 0x00);
        for (std::int64_t left = lead; left > 0;) {
            const int n = static_cast<int>(std::min<std::int64_t>(left, static_cast<std::int64_t>(silence.size())));
            if (m_recordFile.Write(silence.data(), n) != n) {
                m_recordFile.Close();
                return 0;
            }
            left -= n;
        }
        if (!m_recordFile.Close()) return 0;
    }
    if (m_pWaveView) {
        m_pWaveView->PrepareRecording(QString::fromStdU16String(name), leadMs, format);
        m_pWaveView->Draw(0);
    }
    return 1;
}

void CMediaWnd::OnPositionTick() {
    if (m_nState.load() != kStateRunning) return;
    std::lock_guard lock(m_tickLock);
    if (m_bHasGrab.load())
        TickWithGrab();
    else
        TickWithoutGrab();
}

// Playback, or reception without recording: follow the graph's position.
void CMediaWnd::TickWithoutGrab() {
    if (m_pMediaSeeking) {
        LONGLONG now = 0;
        if (FAILED(m_pMediaSeeking->GetCurrentPosition(&now))) return;
        if (now == m_llLastSeen) return;
        m_llLastSeen = now;
        m_llPosition = now;
        if (m_pWaveView) m_pWaveView->SetPosition(now);
        // Other graphs report their end by the graph's completion event.
        if (m_bFileWithCapture.load() && now >= m_llStop.load()) PostPlayEnd();
    }
    if (m_nPlayerRole == kPlayerMaster) PostToOwner(WM_LM_PLAYTICK, 0, 0);
}

// Recording: drain whole 10-ms blocks of the ring buffer into the file.
void CMediaWnd::TickWithGrab() {
    const WAVEFORMATEX& f = m_recordFormat;
    const std::int64_t stop = m_llStop.load();
    std::int64_t position = m_llPosition.load();
    if (position >= stop) {
        if (m_bPostAtStop.load()) PostPlayEnd();
        return;
    }
    std::int64_t available = m_ringBuffer.DataSize();
    if (available == 0 || f.nBlockAlign == 0) return;
    const std::int64_t block = AlignDown(static_cast<std::int64_t>(f.nAvgBytesPerSec) * 10 / 1000, f.nBlockAlign);
    if (block == 0 || available < block) return;

    const bool masterSync = m_bMasterSync.load();
    if (masterSync) {
        // The recording never runs ahead of the position the teacher reported.
        const std::int64_t target = m_llTarget.load();
        if (target - position > kMasterJumpUnits) position = target;
        const std::int64_t limit =
            AlignDown(BytesOfMs(static_cast<double>(target - position) / kUnitsPerMs, f), f.nBlockAlign);
        if (limit < block) {
            m_llPosition = position;
            return;
        }
        available = std::min(available, limit);
    }

    std::int64_t bytes = available / block * block;
    std::vector<std::uint8_t> large;
    std::uint8_t* buffer = m_drainBuffer.data();
    if (bytes > static_cast<std::int64_t>(m_drainBuffer.size())) {
        large.resize(static_cast<std::size_t>(bytes));
        buffer = large.data();
    }
    // A reset on the main thread may leave less than was counted.
    bytes = m_ringBuffer.Read(buffer, static_cast<std::uint32_t>(bytes)) / block * block;
    const std::int64_t count = bytes / block;
    if (count == 0) return;

    if (m_nPlayerRole == kPlayerSlave && m_pHost) {
        const CMediaWnd* master = m_pHost->MasterWindow();
        if (master && master != this && master->TimerRunning()) {
            const std::int64_t masterPosition = master->Position();
            if (position - masterPosition > kSlaveToleranceUnits) {
                const std::int64_t ms = (position - masterPosition) / kUnitsPerMs;
                std::int64_t back = AlignDown(BytesOfMs(static_cast<double>(ms), f), f.nBlockAlign);
                // Never back past the start of the data.
                back = std::min<std::int64_t>(back, std::max(m_recordFile.Position() - m_recordFile.DataStart(), 0));
                if (back > 0) m_recordFile.Seek(static_cast<int>(-back), 1);
                position = masterPosition;
            }
        }
    }

    const bool continuePlay = m_pHost && m_pHost->ContinuePlay();
    const bool recvdWaveData = m_bRecvdWaveData.load();
    const std::int64_t from = position;
    std::int64_t written = bytes;
    if (recvdWaveData) {
        // The envelope came from the teacher: only the position moves.
        position += count * kBlockUnits;
    } else if (continuePlay) {
        position += UnitsOfBytes(bytes, f);
    } else {
        // The recording ends exactly at the stop position, in whole frames.
        const std::int64_t toStop =
            AlignDown(BytesOfMs(static_cast<double>((stop - position) / kUnitsPerMs), f), f.nBlockAlign);
        if (bytes >= toStop) {
            written = toStop;
            position = stop;
        } else {
            position += UnitsOfBytes(bytes, f);
        }
    }
    if (written > 0) m_recordFile.Write(buffer, static_cast<int>(written));
    if (!recvdWaveData && written > 0 && m_pWaveView) {
        std::int64_t envelopeAt = from;  // the view advances its own copy
        m_pWaveView->AddSamples(f, std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(written)), envelopeAt);
    }
    m_llPosition = position;
    if (!masterSync && m_pWaveView) m_pWaveView->SetPosition(position);

    if (position < stop) {
        if (m_nPlayerRole == kPlayerMaster) PostToOwner(WM_LM_PLAYTICK, 0, 0);
    } else if (m_bPostAtStop.load()) {
        PostPlayEnd();
    }
}

// Once per run: a second WM_LM_PLAYEND queued while the owner still handles
// the first would end the step the owner starts next.
void CMediaWnd::PostPlayEnd() {
    if (!m_bPlayEndPosted.exchange(true)) PostToOwner(WM_LM_PLAYEND, 0, m_nPlayerRole);
}

void CMediaWnd::KillPositionTimer() {
    if (m_pTimer) m_pTimer->Kill();
    m_bTimerRunning = false;
}

void CMediaWnd::PostToOwner(UINT msg, WPARAM wParam, LPARAM lParam) const {
    if (m_hOwner != 0) win::PostMessage(m_hOwner, msg, wParam, lParam);
}
