// The collection of answer sheets (timer 4 of the controller): the online
// students that have not delivered are asked one per tick, in the order of
// the student list when the collection started; the collection ends four
// ticks after the last one (the last answers' time to arrive). The timer
// itself stays with the controller, which calls Tick on each firing.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/base/Event.h"

class CAnswerCollection {
public:
    // Starts (or restarts) a collection over these student ids.
    void Start(std::vector<std::uint32_t> ids);

    struct Step {
        std::optional<std::uint32_t> ask;  // the student to ask now
        bool finished = false;             // the collection is over (stop the timer)
    };
    // One tick: skips the students that need no asking (waiting(id) false:
    // gone, offline or delivered); nothing to do once none is running.
    Step Tick(const std::function<bool(std::uint32_t id)>& waiting);
    // Ends a running collection at once (its finished event is set).
    void Cancel();

    bool IsRunning() const { return running_; }
    // Signalled when a collection ends (reset by Start).
    const Event& Finished() const { return finished_; }

private:
    std::vector<std::uint32_t> ids_;
    int index_ = -1;
    bool running_ = false;
    Event finished_{true, false};
};
