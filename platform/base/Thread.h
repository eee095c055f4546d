// Worker threads with a stop signal. No thread is ever killed: a worker
// checks its stop event (or polls it beside its descriptor) and returns.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "Event.h"

class StoppableThread {
public:
    using Body = std::function<void(const Event& stop)>;

    StoppableThread() = default;
    ~StoppableThread();  // RequestStop() and Join()
    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;

    // Starts body on a new thread; false when one is already running.
    bool Start(Body body);
    void RequestStop();
    // Waits for the thread to end; true when it ended (or none ran).
    bool Join(std::optional<Milliseconds> timeout = kInfinite);
    // Asks the thread to stop and lets it finish on its own: for a worker
    // that is blocked on the calling thread. Its body must own what it uses.
    void Abandon();
    bool Running() const;
    // The stop event of the current run (valid while a run is started).
    const Event* StopEvent() const;

private:
    struct State {
        Event stop{true, false};
        Event done{true, false};
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};
