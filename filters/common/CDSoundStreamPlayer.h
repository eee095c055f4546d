// Plays a stream of PCM packets through a looping sound buffer and keeps the
// amount of queued sound near a target. Two modes of write-position control:
// low delay (the default) restarts the write position just ahead of the play
// cursor whenever the cursor has overrun the written sound or a packet would
// overflow the buffer, and repeats the previous packet while less than 40 ms
// is queued; normal mode drops packets that do not fit and, with delay
// control, moves the write position back or writes silence once the mean
// error of 30 packets exceeds 100 ms; its first packet after an idle time
// starts 50 ms ahead of the play cursor, wherever the cursor has run to. A
// periodic tick (100 ms in low-delay mode, else 1 s) silences the whole
// buffer after a period without packets (in normal mode once the queued
// sound has been played), so a stopped stream is never heard looping.
//
// Threads: Feed on the streaming thread; the tick on the timer's thread;
// everything else on the graph's control thread under the filter's lock.
// Feed and the tick exclude each other.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/dshow/MediaFormats.h"
#include "platform/sound/PeriodicTimer.h"
#include "platform/sound/SoundBuffer.h"

class CDSoundStreamPlayer {
public:
    static constexpr std::uint32_t kStagingBytes = 19640;

    // Buffers from the default ALSA device, a thread timer.
    CDSoundStreamPlayer();
    // Tests hand in their own buffer and timer.
    CDSoundStreamPlayer(sound::SoundBufferFactory buffers, sound::PeriodicTimerFactory timers);
    virtual ~CDSoundStreamPlayer();
    CDSoundStreamPlayer(const CDSoundStreamPlayer&) = delete;
    CDSoundStreamPlayer& operator=(const CDSoundStreamPlayer&) = delete;

    // bufferBytes 0: four seconds.
    virtual bool Open(const WAVEFORMATEX* wfx, std::uint32_t bufferBytes);
    virtual bool Play();
    virtual bool Stop();
    virtual bool Reset();
    virtual void Close();
    virtual bool SetPrimaryFormat(WAVEFORMATEX* wfx);
    virtual bool GetPrimaryFormat(WAVEFORMATEX* wfx);
    virtual bool SetBufferFormat(WAVEFORMATEX* wfx);
    virtual bool GetBufferFormat(void* out);
    virtual std::uint32_t GetBufferBytes();
    virtual std::uint32_t GetWritableBytes();
    virtual std::uint32_t GetQueuedBytes();
    virtual bool IsSilent();
    virtual bool FillSilence();
    virtual bool WriteSilence(std::uint32_t bytes);
    virtual void SetVolume(long volume);
    virtual void SetVolumeRatio(int value, int range);
    virtual void SetPan(long pan);
    virtual void SetBalance(int position, int width);

    // Bytes taken, or 0 when the packet was dropped or kept for later.
    std::uint32_t Feed(const std::uint8_t* data, std::uint32_t length);

    // Set directly by the filters' interfaces.
    std::atomic<int> m_bLowDelay{1};
    std::atomic<int> m_bDelayControl{0};
    std::atomic<int> m_nTargetDelayMs{1200};

    // Read by tests and the filters' status.
    int State() const { return m_nState; }
    std::uint32_t WritePos();
    std::int32_t QueuedMs() const { return m_nQueuedMs; }
    std::uint64_t BytesFed();
    std::uint64_t SettleBytes();
    std::int32_t DelayCount();

private:
    bool StopLocked(bool* killTimer);
    bool FillSilenceLocked();
    bool WriteSilenceLocked(std::uint32_t bytes);
    bool WriteAt(const std::uint8_t* data, std::uint32_t length, std::uint32_t lockBytes);
    void Resync(std::uint32_t play, std::uint32_t lead, std::uint32_t* queued, std::uint32_t* free);
    void GrowSettle();
    void Tick();
    bool QueuedSoundPlayingLocked();
    std::uint32_t Aligned(std::uint64_t bytes) const;
    std::uint8_t Silence() const { return m_wfx.wBitsPerSample == 8 ? 0x80 : 0; }

    sound::SoundBufferFactory buffers_;
    sound::PeriodicTimerFactory timers_;
    std::unique_ptr<sound::PeriodicTimer> timer_;
    std::recursive_mutex mutex_;  // every field below; Feed and the tick

    std::unique_ptr<sound::SoundBuffer> m_pBuffer;
    WAVEFORMATEX m_wfx{};
    std::uint32_t m_nBufferBytes = 0;
    std::uint32_t m_nWritePos = 0;
    std::uint32_t m_nFedSinceTick = 0;
    bool m_bTimer = false;
    std::uint64_t m_nBytesFed = 0;
    std::uint64_t m_nBytesPlayed = 0;
    std::uint32_t m_nLastPlayCursor = 0;
    // Normal mode: no sound is queued (after Play or a silencing tick), so
    // the next packet starts a new run just ahead of the cursor.
    bool m_bIdle = true;
    std::uint32_t m_nFeedCursor = 0;      // the play cursor at the last packet
    std::uint32_t m_nQueuedAfterFeed = 0; // bytes queued after the last packet
    std::int32_t m_nDelayCount = 0;
    std::int64_t m_nDelaySum = 0;
    std::uint64_t m_nSettleBytes = 0;
    std::atomic<std::int32_t> m_nState{0};
    std::atomic<long> m_nVolume{0};
    std::atomic<std::int32_t> m_nQueuedMs{0};
    std::uint32_t m_nStaged = 0;
    std::uint8_t m_staging[kStagingBytes] = {};
};
