/*
 * With a stop event, WaitSocket hands the wait to WaitFdOrStop. Without one, it polls the
 * descriptor alone against a deadline fixed at entry and restarts after signals. POLLHUP is not in
 * the error mask, so a hang-up is returned as Ready.
 */
#include "platform/net/SocketWait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace net {

FdWait WaitSocket(int fd, short pollEvents, const Event* stop, std::optional<Milliseconds> timeout) {
    if (stop) return WaitFdOrStop(fd, pollEvents, *stop, timeout);
    auto deadline = timeout ? std::optional(std::chrono::steady_clock::now() + *timeout) : std::nullopt;
    for (;;) {
        int waitMs = -1;
        if (deadline) {
            auto left = std::chrono::duration_cast<Milliseconds>(*deadline - std::chrono::steady_clock::now());
            // The remaining time is worked out again on each pass. With no time-out, waitMs stays
            // -1, which poll treats as infinite.
            waitMs = left.count() < 0 ? 0 : static_cast<int>(left.count());
        }
        pollfd p{fd, pollEvents, 0};
        int r = ::poll(&p, 1, waitMs);
        if (r < 0) {
            if (errno == EINTR) continue;
            return FdWait::Error;
        }
        if (r == 0) {
            // A zero result after a non-zero wait loops once more with the remaining time clamped
            // to 0. A 50 ms time-out therefore ends with one last non-blocking poll before
            // TimedOut.
            if (waitMs == 0) return FdWait::TimedOut;
            continue;
        }
        if (p.revents & (POLLERR | POLLNVAL)) return FdWait::Error;
        return FdWait::Ready;
    }
}

}  // namespace net
