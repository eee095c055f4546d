// Timers by id per message target on Clock::Current() (internal to
// platform/win). Production: the main-thread QTimer sleeps until the next due
// time. Tests with a ManualClock: AdvanceClock fires every due timer in order.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "platform/base/Clock.h"
#include "platform/win/Messages.h"

namespace win::detail {

class TimerService {
public:
    static TimerService& Instance();

    // Starts or restarts; false when the target is gone.
    bool Set(HWND hwnd, UINT_PTR id, UINT ms);
    bool Kill(HWND hwnd, UINT_PTR id);
    void KillAll(HWND hwnd);

    // Main thread: fires the timers due now (the QTimer's time-out).
    void FireDue();
    // Main thread: moves the clock through every due time up to ms ahead.
    void Advance(ManualClock& clock, std::uint64_t ms);
    // Main thread: re-arms the QTimer for the next due time.
    void Rearm();

private:
    TimerService() = default;

    struct Timer {
        std::uint64_t intervalMs;
        std::uint64_t dueMs;
        std::uint64_t order;  // start order, for timers due at the same time
    };
    using Key = std::pair<HWND, UINT_PTR>;

    // With mutex_ held: the current time; timers restart from it when the
    // clock was replaced or went back.
    std::uint64_t NowLocked();
    // With mutex_ held: the timer due first at or before limit, its due time
    // moved to the next period; false when none is due.
    bool TakeDueLocked(std::uint64_t limit, Key* key, std::uint64_t* dueMs);
    // Sends WM_TIMER; a timer whose target is gone is removed.
    void Fire(const Key& key);
    void RequestRearm();

    std::mutex mutex_;
    std::map<Key, Timer> timers_;
    std::uint64_t nextOrder_ = 0;
    const Clock* clock_ = nullptr;
    std::uint64_t lastNow_ = 0;
    int advancing_ = 0;  // AdvanceClock calls in progress
};

}  // namespace win::detail
