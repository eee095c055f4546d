// The ALSA backend of SoundBuffer: a pump thread copies the ring, from where
// the device has taken sound so far, into the ALSA playback stream one period
// at a time while the buffer plays; the play cursor is what was handed over
// minus what the device still holds.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/base/Bytes.h"
#include "platform/base/DebugLog.h"
#include "platform/sound/AlsaPcm.h"
#include "platform/sound/AudioRenderer.h"
#include "platform/sound/SoundBuffer.h"

namespace sound {

namespace {

// Converts hundredths of a decibel to a linear factor, 10^(h/2000): -600 gives about 0.5, values
// at or below -10000 give exact silence, and positive values count as 0, so the factor never
// exceeds 1.
double GainOf(long hundredthsDb) {
    if (hundredthsDb <= -10000) return 0.0;
    return std::pow(10.0, static_cast<double>(std::min(0L, hundredthsDb)) / 2000.0);
}

class AlsaSoundBuffer final : public SoundBuffer {
public:
    // The ring starts as silence, 0x80 for unsigned 8-bit samples and 0 otherwise, and the pump
    // thread starts only once every member is constructed.
    AlsaSoundBuffer(std::unique_ptr<AlsaPcm> pcm, const WAVEFORMATEX& wfx, std::uint32_t bytes)
        : pcm_(std::move(pcm)), wfx_(wfx), ring_(bytes, wfx.wBitsPerSample == 8 ? 0x80 : 0) {
        pump_ = std::thread([this] { Pump(); });
    }
    ~AlsaSoundBuffer() override {
        {
            // quit_ is set under the mutex so the pump cannot miss the notify between checking
            // quit_ and waiting; the join ends before the members, the device among them, are
            // destroyed.
            std::lock_guard lock(mutex_);
            quit_ = true;
            cv_.notify_all();
        }
        pump_.join();
    }

    WAVEFORMATEX Format() const override { return wfx_; }
    std::uint32_t Size() const override { return static_cast<std::uint32_t>(ring_.size()); }

    // Callers get a contiguous copy rather than pointers into the ring, split where the region
    // wraps: with a 1000-byte ring, offset 900 and 300 bytes give 100 bytes, then 200 from the
    // ring's start. A count of 0 or more than the ring means the whole ring, and a new Lock
    // replaces the previous copy.
    bool Lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions* regions) override {
        if (!regions || offset >= Size()) return false;
        if (bytes == 0 || bytes > Size()) bytes = Size();
        std::lock_guard lock(mutex_);
        locked_.resize(bytes);
        lockedOffset_ = offset;
        const std::uint32_t first = std::min(bytes, Size() - offset);
        std::memcpy(locked_.data(), ring_.data() + offset, first);
        std::memcpy(locked_.data() + first, ring_.data(), bytes - first);
        *regions = {locked_.data(), first, bytes > first ? locked_.data() + first : nullptr, bytes - first};
        return true;
    }

    // Only the pointer from the latest Lock is accepted; the wrapped part is written at the ring's
    // start but no further than lockedOffset_, so it cannot overwrite the first part.
    bool Unlock(const LockedRegions& regions) override {
        std::lock_guard lock(mutex_);
        if (regions.p1 != locked_.data()) return false;
        const std::uint32_t first = std::min<std::uint32_t>(regions.n1, Size() - lockedOffset_);
        std::memcpy(ring_.data() + lockedOffset_, locked_.data(), first);
        if (regions.p2) std::memcpy(ring_.data(), regions.p2, std::min<std::uint32_t>(regions.n2, lockedOffset_));
        return true;
    }

    bool GetPositions(std::uint32_t* play, std::uint32_t* write) override {
        std::lock_guard lock(mutex_);
        // The write cursor reported is taken_, the ring offset the pump copies from next; play_
        // trails it by what the device still holds.
        if (play) *play = play_;
        if (write) *write = taken_;
        return true;
    }

    bool SetPosition(std::uint32_t offset) override {
        if (offset >= Size()) return false;
        std::lock_guard lock(mutex_);
        // The offset is rounded down to a whole block, 1003 with a 4-byte block giving 1000, and
        // the pump discards what the device holds on its next pass.
        play_ = taken_ = offset - offset % std::max<std::uint32_t>(1, wfx_.nBlockAlign);
        dropQueued_ = true;
        return true;
    }

    bool PlayLooping() override {
        std::lock_guard lock(mutex_);
        playing_ = true;
        cv_.notify_all();
        return true;
    }

    bool Stop() override {
        std::lock_guard lock(mutex_);
        if (playing_) {
            playing_ = false;
            dropQueued_ = true;
            taken_ = play_;  // resumes from what was heard
        }
        return true;
    }

    bool SetVolume(long hundredthsDb) override {
        // Volume and pan are atomics the pump reads once per period, so a change takes effect from
        // the next period copied.
        volume_ = std::clamp(hundredthsDb, -10000L, 0L);
        return true;
    }
    bool SetPan(long pan) override {
        pan_ = std::clamp(pan, -10000L, 10000L);
        return true;
    }
    bool IsPlaying() const override {
        std::lock_guard lock(mutex_);
        return playing_;
    }

private:
    void Pump() {
        const std::uint32_t align = std::max<std::uint32_t>(1, wfx_.nBlockAlign);
        // One chunk is one device period in bytes; at 44100 Hz 16-bit stereo with a 441-frame
        // period that is 1764 bytes.
        const std::uint32_t chunk = std::max<std::uint32_t>(align, static_cast<std::uint32_t>(pcm_->PeriodFrames()) * align);
        std::vector<std::uint8_t> out;
        std::uint64_t handed = 0;   // bytes handed to the device since the last drop
        std::uint32_t base = 0;     // ring offset the device started from at the last drop
        // A device that takes sound faster than it could play it (ALSA's null
        // device) is held to real time, so the ring is not copied round and round.
        auto since = std::chrono::steady_clock::now();
        bool wasPlaying = false;
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (dropQueued_) {
                dropQueued_ = false;
                pcm_->Drop();
                handed = 0;
                base = taken_;
                since = std::chrono::steady_clock::now();
            }
            if (!playing_) {
                wasPlaying = false;
                cv_.wait(lock);
                continue;
            }
            // On resuming, the clock is set back by the playing time of what was already handed
            // over, so the throttle continues where it paused instead of allowing a burst.
            if (!wasPlaying) {
                wasPlaying = true;
                since = std::chrono::steady_clock::now() - std::chrono::microseconds(handed * 1000000 / wfx_.nAvgBytesPerSec);
            }
            const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - since);
            // The device may take at most two chunks beyond real time: after 100 ms at 176400
            // bytes per second, heard is 17640 and allowed 21168 bytes.
            const std::uint64_t heard = static_cast<std::uint64_t>(elapsed.count()) * wfx_.nAvgBytesPerSec / 1000000;
            const std::uint64_t allowed = heard + 2ull * chunk;
            if (handed >= allowed) {
                cv_.wait_for(lock, std::chrono::milliseconds(5));
                continue;
            }
            // Copy the next period out of the ring.
            const std::uint32_t n = std::min<std::uint32_t>(chunk, Size());
            out.resize(n);
            const std::uint32_t first = std::min(n, Size() - taken_);
            std::memcpy(out.data(), ring_.data() + taken_, first);
            std::memcpy(out.data() + first, ring_.data(), n - first);
            // The mutex is released while writing so Lock, Unlock and the position calls are not
            // held up by device waits; volume and pan act on the copy, not the ring.
            lock.unlock();
            ApplyVolumeAndPan(out.data(), out.size(), wfx_, volume_, pan_);
            std::size_t done = 0;
            long written = 0;
            while (done < out.size() && written >= 0) {
                written = pcm_->Write(std::span<const std::uint8_t>(out).subspan(done), 20);
                if (written > 0) done += static_cast<std::size_t>(written);
                // After each 20-ms time-out the flags are checked, so Stop, SetPosition or
                // destruction end a stalled write within about that time.
                if (written == 0) {
                    std::lock_guard check(mutex_);
                    if (!playing_ || quit_ || dropQueued_) break;
                }
            }
            const std::uint64_t queued = static_cast<std::uint64_t>(pcm_->QueuedFrames()) * align;
            const auto playedFor = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - since);
            const std::uint64_t heardNow = static_cast<std::uint64_t>(playedFor.count()) * wfx_.nAvgBytesPerSec / 1000000;
            lock.lock();
            if (written < 0) {
                DebugLog("sound", "sound buffer: the device failed; stopping");
                playing_ = false;
                continue;
            }
            // A drop requested during the write voids this chunk's accounting; the next pass drops
            // the device and restarts from the new offset.
            if (dropQueued_) continue;  // the cursor was moved meanwhile
            handed += done;
            taken_ = static_cast<std::uint32_t>((base + handed) % Size());
            // Heard: what the device no longer holds, but never more than real time allows.
            const std::uint64_t heardBytes = std::min(handed - std::min(queued, handed), heardNow - heardNow % align);
            // With 3528 bytes handed, 2000 still queued and 1700 bytes of real time elapsed, heard
            // is min(1528, 1700) = 1528 bytes past base.
            play_ = static_cast<std::uint32_t>((base + heardBytes) % Size());
        }
    }

    std::unique_ptr<AlsaPcm> pcm_;  // pump thread only
    WAVEFORMATEX wfx_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::uint8_t> ring_;
    std::vector<std::uint8_t> locked_;
    std::uint32_t lockedOffset_ = 0;
    std::uint32_t play_ = 0;
    std::uint32_t taken_ = 0;
    bool playing_ = false;
    bool dropQueued_ = false;
    bool quit_ = false;
    std::atomic<long> volume_{0};
    std::atomic<long> pan_{0};
    std::thread pump_;
};

}  // namespace

// Pan lowers one side only: a positive pan attenuates the left by pan hundredths of a dB, a
// negative one the right, so pan 600 leaves the left at about 0.5 and the right at 1.
void ApplyVolumeAndPan(std::uint8_t* data, std::size_t bytes, const WAVEFORMATEX& wfx, long volume, long pan) {
    const double gain = GainOf(volume);
    const double left = gain * (pan > 0 ? GainOf(-pan) : 1.0);
    const double right = gain * (pan < 0 ? GainOf(pan) : 1.0);
    // At full volume and centre pan the data is left untouched; only 8- and 16-bit integer PCM is
    // scaled, other formats pass unchanged.
    if (left == 1.0 && right == 1.0) return;
    if (wfx.wFormatTag != WAVE_FORMAT_PCM || (wfx.wBitsPerSample != 8 && wfx.wBitsPerSample != 16)) return;
    const std::size_t width = wfx.wBitsPerSample / 8;
    for (std::size_t i = 0; i + width <= bytes; i += width) {
        // In stereo the odd samples belong to the right channel; every other layout, mono
        // included, uses the left factor.
        const double g = (wfx.nChannels == 2 && (i / width) % 2 == 1) ? right : left;
        // Both factors are at most 1, so scaled samples stay in range: 8-bit values scale around
        // the 128 midpoint, 16-bit values as signed numbers.
        if (width == 1) data[i] = static_cast<std::uint8_t>(std::lround(128 + (static_cast<int>(data[i]) - 128) * g));
        else StoreU16(data + i, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(static_cast<std::int16_t>(LoadU16(data + i)) * g))));
    }
}

std::unique_ptr<SoundBuffer> CreateAlsaSoundBuffer(const std::string& device, const WAVEFORMATEX& wfx, std::uint32_t bytes, std::string* error) {
    if (bytes == 0 || wfx.nBlockAlign == 0 || wfx.nSamplesPerSec == 0) {
        if (error) *error = "format not supported";
        return nullptr;
    }
    bytes -= bytes % wfx.nBlockAlign;
    // The device holds about 30 ms in 10-ms periods, so the write cursor stays
    // within the 50-ms lead the stream player keeps ahead of the play cursor.
    const unsigned long period = std::max<unsigned long>(16, wfx.nSamplesPerSec / 100);
    auto pcm = AlsaPcm::Open(device.empty() ? DefaultPlaybackDevice() : device, PcmDirection::Playback, wfx, period * 3, period, error);
    if (!pcm) return nullptr;
    return std::make_unique<AlsaSoundBuffer>(std::move(pcm), wfx, bytes);
}

}  // namespace sound
