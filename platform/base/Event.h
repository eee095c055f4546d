// Manual- and auto-reset events on an eventfd, so a wait can combine an
// event with a socket or pipe descriptor in one poll.
#pragma once
#include <poll.h>

#include <chrono>
#include <initializer_list>
#include <mutex>
#include <optional>

#include "platform/base/UniqueFd.h"

using Milliseconds = std::chrono::milliseconds;
// No time-out.
inline constexpr std::optional<Milliseconds> kInfinite = std::nullopt;

class Event {
public:
    Event(bool manualReset, bool initialState);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when signalled within the time-out. An auto-reset event is reset
    // by the wait that takes it.
    bool Wait(std::optional<Milliseconds> timeout = kInfinite) const;
    bool IsSet() const;
    // Readable while the event is signalled.
    int Fd() const { return fd_.Get(); }
    bool ManualReset() const { return manual_; }

    // Takes the signal of an auto-reset event whose Fd() poll reported it;
    // false when another waiter took it first. Manual events: IsSet().
    bool TryTake() const;

private:
    UniqueFd fd_;
    bool manual_;
    mutable std::mutex mutex_;
    mutable bool set_ = false;
};

// Index of the first signalled event, or -1 on time-out.
int WaitAny(std::initializer_list<const Event*> events, std::optional<Milliseconds> timeout = kInfinite);

enum class FdWait { Ready, Stopped, TimedOut, Error };
// Waits until fd has any of the poll events, or stop is set, or the time-out.
// Stop wins when both are ready.
FdWait WaitFdOrStop(int fd, short pollEvents, const Event& stop, std::optional<Milliseconds> timeout = kInfinite);
