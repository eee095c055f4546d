// The clock that timers, tick counts and time-outs read. Tests replace it
// with a manual clock so that long scenarios run in milliseconds.
#pragma once
#include <atomic>
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, monotonic.
    virtual std::uint64_t NowMs() const = 0;

    // The process-wide clock (the steady system clock unless replaced).
    static Clock& Current();
    // Replaces the process-wide clock; nullptr restores the system clock.
    static void Replace(Clock* clock);
};

class SteadyClock final : public Clock {
public:
    std::uint64_t NowMs() const override;
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::uint64_t startMs = 1000) : now_(startMs) {}
    std::uint64_t NowMs() const override { return now_.load(); }
    void Set(std::uint64_t ms) { now_.store(ms); }
    void AdvanceBy(std::uint64_t ms) { now_.fetch_add(ms); }

private:
    std::atomic<std::uint64_t> now_;
};

// Milliseconds of the current clock, as a 32-bit count that wraps.
std::uint32_t GetTickCount();
