// A sound buffer in memory whose play cursor the test moves, and a timer
// whose ticks the test fires.
#pragma once
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/sound/PeriodicTimer.h"
#include "platform/sound/SoundBuffer.h"

class TestSoundBuffer final : public sound::SoundBuffer {
public:
    // Every byte of the ring starts as 0x11; Fill overwrites all of them with one value.
    TestSoundBuffer(const WAVEFORMATEX& wfx, std::uint32_t bytes) : wfx_(wfx), ring_(bytes, 0x11) {}

    WAVEFORMATEX Format() const override { return wfx_; }
    std::uint32_t Size() const override { return static_cast<std::uint32_t>(ring_.size()); }
    // An offset at or past the end fails. A zero or oversized byte count means the whole buffer.
    // The span is split at the end of the ring and wraps to its start: with Size 100, offset 80
    // and 50 bytes, the first region is bytes 80..99 (20 bytes) and the second is bytes 0..29 (30
    // bytes). When nothing wraps, the second region is null with length 0. Each successful lock
    // adds one to locks.
    bool Lock(std::uint32_t offset, std::uint32_t bytes, sound::LockedRegions* r) override {
        std::lock_guard lock(mutex_);
        if (offset >= Size()) return false;
        if (bytes == 0 || bytes > Size()) bytes = Size();
        const std::uint32_t first = std::min(bytes, Size() - offset);
        *r = {ring_.data() + offset, first, bytes > first ? ring_.data() : nullptr, bytes - first};
        ++locks;
        return true;
    }
    // The regions point straight into ring_, so there is nothing to copy back.
    bool Unlock(const sound::LockedRegions&) override { return true; }
    // The write cursor is reported equal to the play cursor. Null out-pointers are skipped.
    // Setting failPositions makes the call fail, which drives a caller's error path.
    bool GetPositions(std::uint32_t* play, std::uint32_t* write) override {
        std::lock_guard lock(mutex_);
        if (failPositions) return false;
        if (play) *play = play_;
        if (write) *write = play_;
        return true;
    }
    // Stores the offset as given, with no wrap, unlike MovePlayCursor.
    bool SetPosition(std::uint32_t offset) override {
        std::lock_guard lock(mutex_);
        play_ = offset;
        return true;
    }
    bool PlayLooping() override {
        playing_ = true;
        return true;
    }
    bool Stop() override {
        playing_ = false;
        return true;
    }
    bool SetVolume(long v) override {
        volume = v;
        return true;
    }
    bool SetPan(long p) override {
        pan = p;
        return true;
    }
    bool IsPlaying() const override { return playing_; }

    // Test side.
    void MovePlayCursor(std::uint32_t to) {
        std::lock_guard lock(mutex_);
        play_ = to % Size();
    }
    std::uint32_t PlayCursor() {
        std::lock_guard lock(mutex_);
        return play_;
    }
    // Reads with wrap-around: from 90 with count 20 in a 100-byte ring returns bytes 90..99 and
    // then 0..9.
    std::vector<std::uint8_t> Bytes(std::uint32_t from, std::uint32_t count) {
        std::lock_guard lock(mutex_);
        std::vector<std::uint8_t> out(count);
        for (std::uint32_t i = 0; i < count; ++i) out[i] = ring_[(from + i) % Size()];
        return out;
    }
    void Fill(std::uint8_t value) {
        std::lock_guard lock(mutex_);
        std::memset(ring_.data(), value, ring_.size());
    }

    // These public fields let a test read what the buffer was told and make GetPositions fail.
    long volume = 0;
    long pan = 0;
    int locks = 0;
    bool failPositions = false;

private:
    WAVEFORMATEX wfx_;
    std::mutex mutex_;
    std::vector<std::uint8_t> ring_;
    std::uint32_t play_ = 0;
    bool playing_ = false;
};

// Nothing runs on its own here; the callback runs only when the test calls Fire.
class ManualTimer final : public sound::PeriodicTimer {
public:
    void Start(unsigned periodMs, std::function<void()> tick) override {
        period = periodMs;
        tick_ = std::move(tick);
        running = true;
    }
    void Kill() override { running = false; }
    // Does nothing before Start or after Kill.
    void Fire() {
        if (running && tick_) tick_();
    }
    unsigned period = 0;
    bool running = false;

private:
    std::function<void()> tick_;
};
