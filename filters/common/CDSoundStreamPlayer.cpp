/*
 * Plays a stream of PCM packets through one looping sound buffer. Open makes the buffer through
 * the factory (an ALSA buffer by default), fills it with silence and puts the write position a 50
 * ms lead past the start. Play starts the loop and a periodic timer whose Tick silences the buffer
 * when a period passes without packets. Feed copies each packet to m_nWritePos, ahead of the play
 * cursor. In normal mode it steers the queue toward a target delay; in low-delay mode it resyncs
 * and repeats the last packet. The state is kept under mutex_.
 */
#include "filters/common/CDSoundStreamPlayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/DebugLog.h"

namespace {

// The tick period is chosen at Play: 100 ms with low delay, 1000 ms otherwise.
constexpr std::uint32_t kLowDelayTickMs = 100;
constexpr std::uint32_t kNormalTickMs = 1000;

}  // namespace

CDSoundStreamPlayer::CDSoundStreamPlayer()
    : CDSoundStreamPlayer([](const WAVEFORMATEX& wfx, std::uint32_t bytes) { return sound::CreateAlsaSoundBuffer({}, wfx, bytes); },
                          [] { return std::make_unique<sound::ThreadPeriodicTimer>(); }) {}

CDSoundStreamPlayer::CDSoundStreamPlayer(sound::SoundBufferFactory buffers, sound::PeriodicTimerFactory timers)
    : buffers_(std::move(buffers)), timers_(std::move(timers)) {}

CDSoundStreamPlayer::~CDSoundStreamPlayer() { Close(); }

// Rounds down to whole blocks; the floor of 1 keeps the modulo defined before a format is set.
// With nBlockAlign 4, 1003 becomes 1000.
std::uint32_t CDSoundStreamPlayer::Aligned(std::uint64_t bytes) const {
    const std::uint32_t align = std::max<std::uint32_t>(1, m_wfx.nBlockAlign);
    return static_cast<std::uint32_t>(bytes - bytes % align);
}

bool CDSoundStreamPlayer::Open(const WAVEFORMATEX* wfx, std::uint32_t bufferBytes) {
    Close();
    if (!wfx || wfx->nAvgBytesPerSec == 0 || wfx->nBlockAlign == 0) return false;
    std::lock_guard lock(mutex_);
    // Zero bufferBytes means four seconds: 176,400 bytes a second gives 705,600, rounded down to
    // whole blocks before the request. m_nBufferBytes then takes the size the buffer reports.
    const std::uint32_t bytes = bufferBytes ? bufferBytes : 4 * wfx->nAvgBytesPerSec;
    auto buffer = buffers_ ? buffers_(*wfx, bytes - bytes % wfx->nBlockAlign) : nullptr;
    if (!buffer) return false;
    m_wfx = *wfx;
    m_nBufferBytes = buffer->Size();
    m_pBuffer = std::move(buffer);
    // A volume set before Open is applied to the new buffer.
    m_pBuffer->SetVolume(m_nVolume);
    SetPrimaryFormat(&m_wfx);
    // Open ends stopped and silent with the 50 ms lead, so Play must follow.
    return Reset();
}

bool CDSoundStreamPlayer::Play() {
    {
        std::lock_guard lock(mutex_);
        if (!m_pBuffer) return false;
        // State 2 is playing and 0 is stopped; a second Play leaves the counters as they are.
        if (m_nState == 2) return true;
        m_nBytesFed = m_nWritePos;  // the lead counts as fed
        m_nBytesPlayed = 0;
        m_nDelaySum = 0;
        // Delay control stays off until more than three seconds of bytes have been fed.
        m_nSettleBytes = 3ull * m_wfx.nAvgBytesPerSec;
        if (!m_pBuffer->PlayLooping()) return false;
        m_nFedSinceTick = 200;  // the first tick must not silence
        m_nState = 2;
    }
    if (timers_) {
        // The timer is made once and restarted by later Plays. It is started outside the lock,
        // since Tick takes mutex_.
        if (!timer_) timer_ = timers_();
        timer_->Start(m_bLowDelay ? kLowDelayTickMs : kNormalTickMs, [this] { Tick(); });
    }
    return true;
}

bool CDSoundStreamPlayer::StopLocked(bool* killTimer) {
    *killTimer = false;
    if (!m_pBuffer) return false;
    // Stopping when already stopped succeeds and leaves the timer alone.
    if (m_nState == 0) return true;
    m_nBytesFed = m_nBytesPlayed = m_nSettleBytes = 0;
    // If the buffer refuses to stop, the counters are already zeroed but the state stays as it
    // was.
    if (!m_pBuffer->Stop()) return false;
    m_nState = 0;
    *killTimer = true;
    return true;
}

bool CDSoundStreamPlayer::Stop() {
    bool kill = false;
    bool ok;
    {
        std::lock_guard lock(mutex_);
        ok = StopLocked(&kill);
    }
    // Outside the lock: the tick takes it, and Kill waits for a running tick.
    if (kill && timer_) timer_->Kill();
    return ok;
}

bool CDSoundStreamPlayer::Reset() {
    Stop();
    std::lock_guard lock(mutex_);
    m_nQueuedMs = 0;
    return FillSilenceLocked();
}

void CDSoundStreamPlayer::Close() {
    Stop();
    std::lock_guard lock(mutex_);
    // m_nVolume is kept, so a later Open applies it again.
    m_pBuffer.reset();
    m_nBufferBytes = 0;
    m_nWritePos = 0;
    m_nQueuedMs = 0;
    m_nStaged = 0;
}

// The sound layer has one device format per buffer; the primary format is the stream's.
bool CDSoundStreamPlayer::SetPrimaryFormat(WAVEFORMATEX* wfx) { return wfx && m_pBuffer; }

bool CDSoundStreamPlayer::GetPrimaryFormat(WAVEFORMATEX* wfx) {
    std::lock_guard lock(mutex_);
    if (!wfx || !m_pBuffer) return false;
    *wfx = m_pBuffer->Format();
    return true;
}

bool CDSoundStreamPlayer::SetBufferFormat(WAVEFORMATEX* wfx) {
    std::lock_guard lock(mutex_);
    if (!wfx || !m_pBuffer) return false;
    const WAVEFORMATEX now = m_pBuffer->Format();
    // The first 16 bytes are the WAVEFORMATEX fields before cbSize.
    return std::memcmp(&now, wfx, 16) == 0;  // a buffer keeps the format it was made with
}

bool CDSoundStreamPlayer::GetBufferFormat(void* out) {
    std::lock_guard lock(mutex_);
    if (!out || !m_pBuffer) return false;
    const WAVEFORMATEX f = m_pBuffer->Format();
    std::memcpy(out, &f, 4);
    return true;
}

std::uint32_t CDSoundStreamPlayer::GetBufferBytes() {
    std::lock_guard lock(mutex_);
    return m_pBuffer ? m_nBufferBytes : 0;
}

std::uint32_t CDSoundStreamPlayer::GetWritableBytes() {
    std::lock_guard lock(mutex_);
    std::uint32_t play = 0;
    if (!m_pBuffer || !m_pBuffer->GetPositions(&play, nullptr)) return 0;
    // Counts the bytes from the write position forward to the play cursor: size 1000, play 100 and
    // write 900 give 200.
    return Aligned((static_cast<std::uint64_t>(play) + m_nBufferBytes - m_nWritePos) % m_nBufferBytes);
}

std::uint32_t CDSoundStreamPlayer::GetQueuedBytes() {
    std::lock_guard lock(mutex_);
    std::uint32_t play = 0;
    if (!m_pBuffer || !m_pBuffer->GetPositions(&play, nullptr)) return 0;
    // Equal cursors count as a full buffer, for which GetWritableBytes gives 0.
    if (play == m_nWritePos) return m_nBufferBytes;
    return Aligned((static_cast<std::uint64_t>(m_nWritePos) + m_nBufferBytes - play) % m_nBufferBytes);
}

bool CDSoundStreamPlayer::IsSilent() {
    std::lock_guard lock(mutex_);
    sound::LockedRegions r;
    if (!m_pBuffer || !m_pBuffer->Lock(0, 0, &r)) return false;
    const std::uint8_t s = Silence();
    const bool silent = std::all_of(r.p1, r.p1 + r.n1, [s](std::uint8_t b) { return b == s; }) &&
                        (!r.p2 || std::all_of(r.p2, r.p2 + r.n2, [s](std::uint8_t b) { return b == s; }));
    m_pBuffer->Unlock(r);
    return silent;
}

bool CDSoundStreamPlayer::FillSilence() {
    std::lock_guard lock(mutex_);
    return FillSilenceLocked();
}

bool CDSoundStreamPlayer::FillSilenceLocked() {
    sound::LockedRegions r;
    if (!m_pBuffer || !m_pBuffer->Lock(0, 0, &r)) return false;
    std::memset(r.p1, Silence(), r.n1);
    if (r.p2) std::memset(r.p2, Silence(), r.n2);
    m_pBuffer->Unlock(r);
    m_nLastPlayCursor = 0;
    // With 176,400 bytes a second, the lead is 8,820 bytes.
    m_nWritePos = Aligned(m_wfx.nAvgBytesPerSec / 20);  // a 50-ms lead
    m_bIdle = true;  // nothing queued: the next packet starts a run
    return m_pBuffer->SetPosition(0);
}

bool CDSoundStreamPlayer::WriteSilence(std::uint32_t bytes) {
    std::lock_guard lock(mutex_);
    return WriteSilenceLocked(bytes);
}

bool CDSoundStreamPlayer::WriteSilenceLocked(std::uint32_t bytes) {
    sound::LockedRegions r;
    // A size of zero, or more than the whole buffer, is refused; m_nBytesFed does not count this
    // silence.
    if (!m_pBuffer || bytes == 0 || bytes > m_nBufferBytes || !m_pBuffer->Lock(m_nWritePos, bytes, &r)) return false;
    std::memset(r.p1, Silence(), r.n1);
    if (r.p2) std::memset(r.p2, Silence(), r.n2);
    m_pBuffer->Unlock(r);
    m_nWritePos = static_cast<std::uint32_t>((static_cast<std::uint64_t>(m_nWritePos) + bytes) % m_nBufferBytes);
    return true;
}

void CDSoundStreamPlayer::SetVolume(long volume) {
    m_nVolume = volume;
    std::lock_guard lock(mutex_);
    if (m_pBuffer) m_pBuffer->SetVolume(volume);
}

void CDSoundStreamPlayer::SetVolumeRatio(int value, int range) {
    if (range == 0) return;  // no scale to take a ratio of
    std::lock_guard lock(mutex_);
    // Maps value over range linearly onto 0..-10000, so 1 of 2 gives -5000. The result is not
    // stored in m_nVolume, so a reopened buffer gets the last SetVolume value.
    if (m_pBuffer) m_pBuffer->SetVolume(static_cast<long>(static_cast<long long>(value) * -10000 / range));
}

void CDSoundStreamPlayer::SetPan(long pan) {
    std::lock_guard lock(mutex_);
    if (m_pBuffer) m_pBuffer->SetPan(pan);
}

void CDSoundStreamPlayer::SetBalance(int position, int width) {
    const int d = position - width / 2;
    long pan = 0;
    // Pans hard left or right only beyond a quarter width from the centre: width 100 gives -10000
    // for 0..24, 10000 for 76..100, and 0 between.
    if (std::abs(d) > width / 4) pan = d < 1 ? -10000 : 10000;
    SetPan(pan);
}

void CDSoundStreamPlayer::Tick() {
    std::lock_guard lock(mutex_);
    if (m_nState != 2) return;
    // A whole period without a packet: silence, so the buffer does not loop
    // stale sound. Normal mode first lets the queued sound (up to seconds of
    // a delayed stream) play out.
    if (m_nFedSinceTick == 0 && !QueuedSoundPlayingLocked()) FillSilenceLocked();
    // The count is reset every tick, so the next tick silences unless Feed adds bytes in between.
    m_nFedSinceTick = 0;
}

bool CDSoundStreamPlayer::QueuedSoundPlayingLocked() {
    std::uint32_t play = 0, write = 0;
    // Low-delay mode, an idle buffer or an unreadable cursor all count as nothing playing, so Tick
    // silences at once.
    if (m_bLowDelay != 0 || m_bIdle || m_nBufferBytes == 0 || !m_pBuffer->GetPositions(&play, &write)) return false;
    const std::uint64_t playedSinceFeed =
        (static_cast<std::uint64_t>(play) + m_nBufferBytes - m_nFeedCursor) % m_nBufferBytes;
    // True while the cursor has moved less than was queued at the last Feed. For example, a packet
    // fed at cursor 1000 with 8000 queued: a cursor now at 5000 has played 4000, so sound is still
    // playing.
    return playedSinceFeed < m_nQueuedAfterFeed;
}

void CDSoundStreamPlayer::Resync(std::uint32_t play, std::uint32_t lead, std::uint32_t* queued, std::uint32_t* free) {
    // The lead counts as fed and nothing as played, so the low-delay overrun test starts fresh.
    m_nWritePos = Aligned((static_cast<std::uint64_t>(play) + lead) % m_nBufferBytes);
    m_nBytesFed = lead;
    m_nBytesPlayed = 0;
    *queued = Aligned((static_cast<std::uint64_t>(m_nWritePos) + m_nBufferBytes - play) % m_nBufferBytes);
    *free = m_nBufferBytes - *queued;
}

void CDSoundStreamPlayer::GrowSettle() {
    const std::uint64_t avg = m_wfx.nAvgBytesPerSec;
    // Each correction lengthens the settle by two seconds, up to eight: 3, 5, 7, then 8 seconds'
    // worth.
    if (m_nSettleBytes < 8 * avg) m_nSettleBytes = std::min(m_nSettleBytes + 2 * avg, 8 * avg);
}

bool CDSoundStreamPlayer::WriteAt(const std::uint8_t* data, std::uint32_t length, std::uint32_t lockBytes) {
    sound::LockedRegions r;
    // Callers pass a lockBytes of at least length. The locked span past the packet is silenced,
    // split across the wrap the same way as the data.
    if (!m_pBuffer->Lock(m_nWritePos, lockBytes, &r)) return false;
    const std::uint32_t first = std::min(length, r.n1);
    std::memcpy(r.p1, data, first);
    std::memset(r.p1 + first, Silence(), r.n1 - first);
    if (r.p2) {
        const std::uint32_t second = length - first;
        std::memcpy(r.p2, data + first, second);
        std::memset(r.p2 + second, Silence(), r.n2 - second);
    }
    return m_pBuffer->Unlock(r);
}

std::uint32_t CDSoundStreamPlayer::Feed(const std::uint8_t* data, std::uint32_t length) {
    std::lock_guard lock(mutex_);
    std::uint32_t play = 0, write = 0;
    if (!m_pBuffer || length == 0 || !data || !m_pBuffer->GetPositions(&play, &write)) return 0;
    const std::uint32_t size = m_nBufferBytes;
    const std::uint64_t avg = m_wfx.nAvgBytesPerSec;
    // Counts the sound not yet played, between the play cursor and the write position.
    std::uint32_t queued = Aligned((static_cast<std::uint64_t>(m_nWritePos) + size - play) % size);
    std::uint32_t free = size - queued;
    const bool lowDelay = m_bLowDelay != 0;
    bool repeat = false;

    if (!lowDelay) {
        if (m_bIdle) {
            // A new run: the cursor may have run anywhere past the lead
            // meanwhile; start just ahead of it (the lead counts as fed).
            m_nWritePos = Aligned((static_cast<std::uint64_t>(play) + avg / 20) % size);
            queued = Aligned((static_cast<std::uint64_t>(m_nWritePos) + size - play) % size);
            free = size - queued;
            m_bIdle = false;
        }
        // The packet is dropped rather than overwrite sound still queued.
        if (static_cast<std::uint64_t>(queued) + length > size) {
            DebugLog("sound", "stream player: buffer full, packet dropped");
            return 0;
        }
        // With 176,400 bytes a second, 88,200 queued bytes are 500 ms.
        const std::int64_t queuedMs = static_cast<std::int64_t>(queued * 1000 / avg);
        const std::int64_t lengthMs = static_cast<std::int64_t>(length * 1000 / avg);
        m_nQueuedMs = static_cast<std::int32_t>(queuedMs + lengthMs);
        // Each packet adds the error between the target and the queue after it. Once the count
        // passes 30, the sum divided by 30 is the mean that chooses a correction.
        if (m_bDelayControl && m_nBytesFed > m_nSettleBytes) {
            const std::int64_t target = m_nTargetDelayMs;
            m_nDelaySum += target - (queuedMs + lengthMs);
            if (++m_nDelayCount > 30) {
                const std::int64_t mean = m_nDelaySum / 30;
                m_nDelaySum = 0;
                m_nDelayCount = 0;
                if (mean < -100) {
                    // Too much queued: jump back to the target ahead of the play cursor.
                    m_nWritePos = Aligned((play + static_cast<std::uint64_t>(Aligned(static_cast<std::uint64_t>(std::max<std::int64_t>(0, target)) * avg / 1000))) % size);
                    // Fed bytes restart from 0, so the longer settle must pass before the next
                    // correction.
                    m_nBytesFed = 0;
                    queued = Aligned((static_cast<std::uint64_t>(m_nWritePos) + size - play) % size);
                    free = size - queued;
                    GrowSettle();
                } else if (mean > 100) {
                    // The shortfall: a 1000 ms target, 600 ms queued and a 100 ms packet leave 300
                    // ms, which is 52,920 bytes at 176,400 a second.
                    const std::int64_t gapMs = target - lengthMs - queuedMs;
                    std::uint64_t gap = gapMs > 0 ? Aligned(static_cast<std::uint64_t>(gapMs) * avg / 1000) : 0;
                    // The silence and the packet must still fit in front of the play cursor.
                    gap = std::min<std::uint64_t>(gap, free > length ? Aligned(free - length) : 0);
                    // Gaps of 2048 bytes or less are not filled.
                    if (gap > 2048) {
                        WriteSilenceLocked(static_cast<std::uint32_t>(gap));
                        free -= static_cast<std::uint32_t>(gap);
                        m_nBytesFed = 0;
                        GrowSettle();
                    }
                }
            }
        }
    } else {
        const std::uint64_t queuedMs = queued * 1000 / avg;
        // Adds the cursor's movement since the last Feed to the played count.
        m_nBytesPlayed += (static_cast<std::uint64_t>(play) + size - m_nLastPlayCursor) % size;
        m_nLastPlayCursor = play;
        // While fewer bytes have played than were fed, the cursor is still behind the sound.
        // Otherwise it has overrun, and the write position restarts about 59 ms ahead (avg / 17).
        if (m_nBytesPlayed < m_nBytesFed) {
            // The cursor is close behind the sound, with under 40 ms queued, so the staged bytes
            // are written again to lengthen the queue.
            if (queuedMs < 40) repeat = true;
            else if (static_cast<std::uint64_t>(queued) + length > size) Resync(play, static_cast<std::uint32_t>(avg / 20), &queued, &free);
        } else {
            // The cursor has overrun the written sound.
            Resync(play, static_cast<std::uint32_t>(avg / 17), &queued, &free);
        }
        // A packet larger than the free space would overwrite sound not yet played.
        if (length > free) {
            Resync(play, static_cast<std::uint32_t>(avg / 20), &queued, &free);
            repeat = false;
            // A packet that still does not fit after the resync is dropped.
            if (length > free) return 0;
        }
    }

    // The staged bytes are written again before the packet, with the packet appended to them when
    // the staging area has room.
    if (lowDelay && repeat && m_nStaged > 0) {
        if (static_cast<std::uint64_t>(m_nStaged) + length < kStagingBytes) {
            std::memcpy(m_staging + m_nStaged, data, length);
            m_nStaged += length;
            if (m_nStaged > free) return 0;  // kept, written with the next packet
        }
        // Repeat only what fits in front of the play cursor together with the packet.
        if (static_cast<std::uint64_t>(m_nStaged) + length <= free) {
            sound::LockedRegions r;
            if (m_pBuffer->Lock(m_nWritePos, m_nStaged, &r)) {
                std::memcpy(r.p1, m_staging, r.n1);
                if (r.p2) std::memcpy(r.p2, m_staging + r.n1, r.n2);
                m_nWritePos = static_cast<std::uint32_t>((static_cast<std::uint64_t>(m_nWritePos) + m_nStaged) % size);
                m_nBytesFed += m_nStaged;
                free -= m_nStaged;
                m_pBuffer->Unlock(r);
            }
        }
        if (length > free) return 0;
    }

    // The packet, followed by silence up to a second's worth of bytes or the free space.
    const std::uint32_t pad = static_cast<std::uint32_t>(std::min<std::uint64_t>(free, avg));
    // The silence after the packet means a late next packet finds silence rather than old sound.
    // With 50,000 bytes free and a 4,000-byte packet, 46,000 bytes are silenced.
    const std::uint32_t lockBytes = length > pad ? length : pad;
    if (!WriteAt(data, length, lockBytes)) return 0;
    m_nFedSinceTick += length;
    m_nBytesFed += length;
    // Only the packet advances the write position, so the next packet overwrites the trailing
    // silence.
    m_nWritePos = static_cast<std::uint32_t>((static_cast<std::uint64_t>(m_nWritePos) + length) % size);
    // Recorded for QueuedSoundPlayingLocked, which compares later cursor movement with this queue.
    m_nFeedCursor = play;
    m_nQueuedAfterFeed = static_cast<std::uint32_t>((static_cast<std::uint64_t>(m_nWritePos) + size - play) % size);
    if (lowDelay) {
        // A packet longer than the staging area is not kept for repetition.
        if (length <= kStagingBytes) {
            // The staging area then holds just this packet, the one a repeat writes again.
            std::memcpy(m_staging, data, length);
            m_nStaged = length;
        } else {
            m_nStaged = 0;
        }
    }
    return length;
}

// Each accessor reads one counter under mutex_.
std::uint32_t CDSoundStreamPlayer::WritePos() {
    std::lock_guard lock(mutex_);
    return m_nWritePos;
}

std::uint64_t CDSoundStreamPlayer::BytesFed() {
    std::lock_guard lock(mutex_);
    return m_nBytesFed;
}

std::uint64_t CDSoundStreamPlayer::SettleBytes() {
    std::lock_guard lock(mutex_);
    return m_nSettleBytes;
}

std::int32_t CDSoundStreamPlayer::DelayCount() {
    std::lock_guard lock(mutex_);
    return m_nDelayCount;
}
