// Helpers for the message-layer tests: a recording target, a ManualClock
// installed for one test, and a pump that runs until a condition holds.
#pragma once
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Messages.h"

namespace wintest {

struct Received {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

// A target that records every message (thread-safe reads) and can react.
class RecordingTarget final : public win::MessageTarget {
public:
    using Reaction = std::function<LRESULT(UINT, WPARAM, LPARAM)>;
    explicit RecordingTarget(Reaction reaction = nullptr) : reaction_(std::move(reaction)) {}
    ~RecordingTarget() override { Close(); }

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        {
            std::lock_guard lock(mutex_);
            received_.push_back({msg, w, l});
            if (!win::IsMainThread()) offMainThread_ = true;
        }
        return reaction_ ? reaction_(msg, w, l) : 0;
    }
    std::vector<Received> Messages() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return received_.size();
    }
    bool SawOffMainThread() const {
        std::lock_guard lock(mutex_);
        return offMainThread_;
    }

private:
    Reaction reaction_;
    mutable std::mutex mutex_;
    std::vector<Received> received_;
    bool offMainThread_ = false;
};

// Replaces the process clock for the lifetime of the object.
class ManualClockScope {
public:
    explicit ManualClockScope(std::uint64_t startMs = 1000) : clock(startMs) { Clock::Replace(&clock); }
    ~ManualClockScope() { Clock::Replace(nullptr); }
    ManualClock clock;
};

// Pumps the main thread's messages until done() holds or the time-out passes.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        win::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits, without dispatching, until count messages are queued for the main
// thread: a worker's send is then blocked in the queue.
inline bool WaitUntilQueued(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (win::detail::MessageQueue::Instance().PendingCount() < count) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace wintest
