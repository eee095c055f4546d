/*
 * Keeps timers keyed by target and id, each with an interval, a next due time and a start order,
 * under one mutex. Set, Kill and KillAll change the map from any thread and then ask the main
 * thread to re-arm. FireDue and Advance run on the main thread: they pick one due timer at a time,
 * reschedule it under the lock and send WM_TIMER outside it, so a handler may set or kill timers.
 * While an Advance runs, advancing_ makes FireDue and Rearm stand aside.
 */
#include "platform/win/TimerService.h"

#include <algorithm>

#include "platform/win/MainThreadObject.h"
#include "platform/win/MessageQueue.h"

namespace win::detail {

namespace {
// Shorter periods are raised to this, so that a timer cannot hold the thread.
constexpr std::uint64_t kMinimumPeriodMs = 10;
}  // namespace

TimerService& TimerService::Instance() {
    static TimerService* service = new TimerService;  // outlives every thread that may use it
    return *service;
}

std::uint64_t TimerService::NowLocked() {
    const Clock* clock = &Clock::Current();
    std::uint64_t now = clock->NowMs();
    // A new clock, or one that went back, voids every due time: each timer restarts a full
    // interval from now, so interval 100 and now 5 give due 105.
    if (clock != clock_ || now < lastNow_) {
        for (auto& [key, timer] : timers_) timer.dueMs = now + timer.intervalMs;
        clock_ = clock;
    }
    lastNow_ = now;
    return now;
}

bool TimerService::Set(HWND hwnd, UINT_PTR id, UINT ms) {
    if (!MessageQueue::Instance().IsAlive(hwnd)) return false;
    {
        std::lock_guard lock(mutex_);
        // An interval of 0 or 3 ms becomes 10; restarting an existing id replaces its due time and
        // gives it a new order.
        std::uint64_t interval = std::max<std::uint64_t>(ms, kMinimumPeriodMs);
        timers_[Key{hwnd, id}] = Timer{interval, NowLocked() + interval, nextOrder_++};
    }
    RequestRearm();
    return true;
}

bool TimerService::Kill(HWND hwnd, UINT_PTR id) {
    bool found;
    {
        std::lock_guard lock(mutex_);
        found = timers_.erase(Key{hwnd, id}) > 0;
    }
    if (found) RequestRearm();
    return found;
}

void TimerService::KillAll(HWND hwnd) {
    bool found;
    {
        std::lock_guard lock(mutex_);
        // Keys sort by target, then id, and id 0 is the smallest, so this is the target's first
        // timer; the loop runs past its last one.
        auto first = timers_.lower_bound(Key{hwnd, 0});
        auto last = first;
        while (last != timers_.end() && last->first.first == hwnd) ++last;
        found = first != last;
        timers_.erase(first, last);
    }
    if (found) RequestRearm();
}

// Only selects the earliest due time at or before limit, ties going to the lower start order; the
// callers reschedule the timer themselves.
bool TimerService::TakeDueLocked(std::uint64_t limit, Key* key, std::uint64_t* dueMs) {
    auto first = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        const Timer& t = it->second;
        if (t.dueMs > limit) continue;
        if (first == timers_.end() || t.dueMs < first->second.dueMs ||
            (t.dueMs == first->second.dueMs && t.order < first->second.order))
            first = it;
    }
    if (first == timers_.end()) return false;
    *key = first->first;
    *dueMs = first->second.dueMs;
    return true;
}

void TimerService::Fire(const Key& key) {
    if (!MessageQueue::Instance().Call(key.first, WM_TIMER, key.second, 0, nullptr)) {
        std::lock_guard lock(mutex_);
        timers_.erase(key);
    }
}

void TimerService::FireDue() {
    for (;;) {
        Key key;
        {
            std::lock_guard lock(mutex_);
            if (advancing_ > 0) return;  // AdvanceClock drives the timers now
            std::uint64_t now = NowLocked();
            std::uint64_t due;
            if (!TakeDueLocked(now, &key, &due)) break;
            // A late timer does not catch up: its next period starts now.
            Timer& t = timers_[key];
            t.dueMs = now + t.intervalMs;
        }
        Fire(key);
    }
    Rearm();
}

void TimerService::Advance(ManualClock& clock, std::uint64_t ms) {
    if (!IsMainThread() || &clock != &Clock::Current()) {
        // Timers are dispatched on the main thread, and only for the current clock.
        clock.AdvanceBy(ms);
        RequestRearm();
        return;
    }
    const std::uint64_t end = clock.NowMs() + ms;
    {
        std::lock_guard lock(mutex_);
        ++advancing_;
    }
    for (;;) {
        Key key;
        {
            std::lock_guard lock(mutex_);
            std::uint64_t now = NowLocked();
            std::uint64_t due;
            if (!TakeDueLocked(end, &key, &due)) break;
            // Unlike FireDue, every period inside the advance fires: interval 10, due 10 and an
            // advance of 35 from 0 fire at 10, 20 and 30, then the clock is set to 35; the max
            // keeps the clock from going back.
            due = std::max(due, now);
            Timer& t = timers_[key];
            t.dueMs = due + t.intervalMs;
            clock.Set(due);
            lastNow_ = due;
        }
        Fire(key);
        // What the handler posted runs before the next tick, as it would in real time.
        PumpMessages();
    }
    if (clock.NowMs() < end) clock.Set(end);
    {
        std::lock_guard lock(mutex_);
        --advancing_;
    }
    Rearm();
}

void TimerService::Rearm() {
    MainThreadObject* object = MainThreadObject::Get();
    if (!object) return;
    long long delay = -1;
    {
        std::lock_guard lock(mutex_);
        if (advancing_ > 0) return;  // re-armed when the advance ends
        std::uint64_t now = NowLocked();
        for (const auto& [key, timer] : timers_) {
            // An overdue timer counts as 0; with no timers, delay stays -1.
            long long left = timer.dueMs > now ? static_cast<long long>(timer.dueMs - now) : 0;
            if (delay < 0 || left < delay) delay = left;
        }
    }
    object->ArmTimer(delay);
}

void TimerService::RequestRearm() {
    if (IsMainThread()) {
        Rearm();
    } else if (MainThreadObject* object = MainThreadObject::Get()) {
        object->PostRearm();
    }
}

}  // namespace win::detail
