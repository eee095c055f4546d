// A periodic timer for the sound layer (the role of a multimedia timer):
// calls a function every period on a thread of its own. Kill waits for a
// running call to end, so after Kill the function is never running; do not
// call Kill from inside the function. Tests replace it with a manual timer.
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace sound {

class PeriodicTimer {
public:
    virtual ~PeriodicTimer() = default;
    // Starts (or restarts) the timer.
    virtual void Start(unsigned periodMs, std::function<void()> tick) = 0;
    virtual void Kill() = 0;
};

class ThreadPeriodicTimer final : public PeriodicTimer {
public:
    ~ThreadPeriodicTimer() override;
    void Start(unsigned periodMs, std::function<void()> tick) override;
    void Kill() override;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

using PeriodicTimerFactory = std::function<std::unique_ptr<PeriodicTimer>()>;

}  // namespace sound
