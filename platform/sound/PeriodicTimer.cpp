/*
 * Runs the tick on one worker thread at fixed steps from the start time, so a late tick does not
 * shift later deadlines; stop_ and cv_ under mutex_ let Kill wake the thread and end it.
 */
#include "platform/sound/PeriodicTimer.h"

namespace sound {

ThreadPeriodicTimer::~ThreadPeriodicTimer() { Kill(); }

void ThreadPeriodicTimer::Start(unsigned periodMs, std::function<void()> tick) {
    // A running thread is ended first, so one thread at most runs.
    Kill();
    std::lock_guard lock(mutex_);
    stop_ = false;
    thread_ = std::thread([this, periodMs, tick = std::move(tick)] {
        auto due = std::chrono::steady_clock::now();
        std::unique_lock lock(mutex_);
        for (;;) {
            due += std::chrono::milliseconds(periodMs);
            if (cv_.wait_until(lock, due, [this] { return stop_; })) return;
            lock.unlock();
            tick();
            lock.lock();
        }
    });
}

void ThreadPeriodicTimer::Kill() {
    std::thread t;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        cv_.notify_all();
        t = std::move(thread_);
    }
    // Joined outside the lock, since the thread needs mutex_ to see stop_.
    if (t.joinable()) t.join();
}

}  // namespace sound
