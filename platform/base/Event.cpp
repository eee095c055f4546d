/*
 * Backs each event with a nonblocking eventfd whose counter the set_ flag keeps at 0 or 1, so the
 * descriptor is readable exactly while the event is signalled. Waits poll these descriptors, and
 * an auto-reset event is claimed through TryTake, which drains the counter under the mutex so only
 * one of several waiters wins it.
 */
#include "Event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

int RemainingMs(std::optional<SteadyTime> deadline) {
    // No deadline yields -1, which poll takes as waiting without end; a deadline already passed
    // yields 0.
    if (!deadline) return -1;
    auto left = std::chrono::duration_cast<Milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

std::optional<SteadyTime> DeadlineOf(std::optional<Milliseconds> timeout) {
    if (!timeout) return std::nullopt;
    return std::chrono::steady_clock::now() + *timeout;
}

}  // namespace

Event::Event(bool manualReset, bool initialState) : manual_(manualReset) {
    fd_.Reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!fd_) throw std::runtime_error("eventfd failed");
    if (initialState) Set();
}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard lock(mutex_);
    if (set_) return;
    std::uint64_t one = 1;
    ssize_t r = write(fd_.Get(), &one, sizeof one);
    (void)r;
    set_ = true;
}

void Event::Reset() {
    std::lock_guard lock(mutex_);
    if (!set_) return;
    std::uint64_t value;
    ssize_t r = read(fd_.Get(), &value, sizeof value);
    (void)r;
    set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

bool Event::TryTake() const {
    std::lock_guard lock(mutex_);
    if (!set_) return false;
    // A manual event stays signalled for every waiter; only an auto-reset one is drained here.
    if (!manual_) {
        std::uint64_t value;
        ssize_t r = read(fd_.Get(), &value, sizeof value);
        (void)r;
        set_ = false;
    }
    return true;
}

bool Event::Wait(std::optional<Milliseconds> timeout) const {
    return WaitAny({this}, timeout) == 0;
}

int WaitAny(std::initializer_list<const Event*> events, std::optional<Milliseconds> timeout) {
    auto deadline = DeadlineOf(timeout);
    std::vector<pollfd> fds;
    for (const Event* e : events) fds.push_back(pollfd{e->Fd(), POLLIN, 0});
    for (;;) {
        int r = poll(fds.data(), fds.size(), RemainingMs(deadline));
        // An interrupted poll falls through to the deadline check and then polls again with the
        // time left.
        if (r < 0 && errno != EINTR) return -1;
        if (r > 0) {
            int i = 0;
            for (const Event* e : events) {
                // A reported event that another waiter took first is skipped and the loop polls
                // again; when several are signalled, the lowest index wins.
                if ((fds[i].revents & POLLIN) && e->TryTake()) return i;
                ++i;
            }
        }
        if (deadline && RemainingMs(deadline) == 0) return -1;
    }
}

FdWait WaitFdOrStop(int fd, short pollEvents, const Event& stop, std::optional<Milliseconds> timeout) {
    auto deadline = DeadlineOf(timeout);
    for (;;) {
        pollfd fds[2] = {{stop.Fd(), POLLIN, 0}, {fd, pollEvents, 0}};
        int r = poll(fds, 2, RemainingMs(deadline));
        if (r < 0) {
            if (errno == EINTR) continue;
            return FdWait::Error;
        }
        if (r == 0) {
            if (!deadline || RemainingMs(deadline) == 0) return FdWait::TimedOut;
            continue;
        }
        // Stop is checked before the descriptor, so it wins when both are ready; a hang-up on the
        // descriptor counts as Ready.
        if (fds[0].revents & POLLIN) return FdWait::Stopped;
        if (fds[1].revents & (POLLERR | POLLNVAL)) return FdWait::Error;
        if (fds[1].revents) return FdWait::Ready;
    }
}
