/*
 * Implements TcpStream and TcpListener on non-blocking descriptors. Each operation first tries the
 * system call directly. Only when the call would block does it wait through WaitFdOrStop for the
 * readiness it needs, then retry, so a stop event or time-out can end every wait. FromWait maps
 * the wait result to IoStatus, and Report fills the optional status out-parameter of Connect and
 * Accept. Refused connections and peer resets are reported as Closed rather than Failed.
 */
#include "platform/net/TcpSocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/net/SocketOption.h"
#include "platform/net/SocketWait.h"

namespace net {

namespace {

// Error reaches Failed through the return after the switch, which also catches any value not
// listed.
IoStatus FromWait(FdWait wait) {
    switch (wait) {
    case FdWait::Ready: return IoStatus::Ok;
    case FdWait::Stopped: return IoStatus::Stopped;
    case FdWait::TimedOut: return IoStatus::TimedOut;
    case FdWait::Error: break;
    }
    return IoStatus::Failed;
}

void Report(IoStatus* out, IoStatus value) {
    if (out) *out = value;
}

// This reads errno, so it must be called straight after the failing call.
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

}  // namespace

TcpStream TcpStream::Connect(Endpoint to, Milliseconds timeout, const Event& stop, IoStatus* status) {
    // UniqueFd closes the descriptor on every early return below; only the success path moves it
    // into the stream.
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
        Report(status, IoStatus::Failed);
        return {};
    }
    sockaddr_in a = ToSockaddr(to);
    // A non-blocking connect usually fails at once with EINPROGRESS. The outcome is read from
    // SO_ERROR once the socket becomes writable.
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            Report(status, errno == ECONNREFUSED ? IoStatus::Closed : IoStatus::Failed);
            return {};
        }
        // An Error from the wait falls through to the SO_ERROR check, which gives the actual
        // failure.
        FdWait wait = WaitFdOrStop(fd.Get(), POLLOUT, stop, timeout);
        if (wait == FdWait::Stopped || wait == FdWait::TimedOut) {
            Report(status, FromWait(wait));
            return {};
        }
        int error = 0;
        socklen_t length = sizeof error;
        // If getsockopt itself fails, error stays 0 and the result is Failed.
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            Report(status, error == ECONNREFUSED ? IoStatus::Closed : IoStatus::Failed);
            return {};
        }
    }
    Report(status, IoStatus::Ok);
    return TcpStream(std::move(fd));
}

Endpoint TcpStream::Peer() const {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (!Valid() || ::getpeername(Fd(), reinterpret_cast<sockaddr*>(&a), &length) != 0) return {};
    return FromSockaddr(a);
}

IoStatus TcpStream::ReadSome(std::span<std::uint8_t> buffer, std::size_t& got, const Event& stop,
                             std::optional<Milliseconds> timeout) {
    got = 0;
    if (!Valid()) return IoStatus::Failed;
    // An empty buffer returns before recv, because recv's 0 result would otherwise be read as the
    // peer closing.
    if (buffer.empty()) return IoStatus::Ok;
    for (;;) {
        ssize_t n = ::recv(Fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return IoStatus::Ok;
        }
        // A 0 result with a non-empty buffer means the peer ended the stream in order.
        if (n == 0) return IoStatus::Closed;
        if (errno == EINTR) continue;
        if (errno == ECONNRESET) return IoStatus::Closed;
        if (!WouldBlock()) return IoStatus::Failed;
        FdWait wait = WaitFdOrStop(Fd(), POLLIN, stop, timeout);
        // An error or hang-up condition is read by the next recv.
        if (wait == FdWait::Stopped || wait == FdWait::TimedOut) return FromWait(wait);
    }
}

IoStatus TcpStream::ReadFull(std::span<std::uint8_t> buffer, const Event& stop, std::optional<Milliseconds> idle,
                             std::size_t* got) {
    std::size_t total = 0;
    IoStatus status = IoStatus::Ok;
    while (total < buffer.size()) {
        std::size_t n = 0;
        // Each call gets the full idle time, so idle bounds the gap between arrivals, not the
        // whole read. Bytes from earlier calls stay counted: with a 10-byte buffer, 4 bytes
        // followed by a close leaves got at 4 and returns Closed.
        status = ReadSome(buffer.subspan(total), n, stop, idle);
        total += n;
        if (status != IoStatus::Ok) break;
    }
    if (got) *got = total;
    return status;
}

IoStatus TcpStream::WriteAll(std::span<const std::uint8_t> bytes, const Event& stop, std::optional<Milliseconds> idle) {
    if (!Valid()) return IoStatus::Failed;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of SIGPIPE. A partial
        // send advances done, and the loop sends the rest.
        ssize_t n = ::send(Fd(), bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) return IoStatus::Closed;
        if (n < 0 && !WouldBlock()) return IoStatus::Failed;
        FdWait wait = WaitFdOrStop(Fd(), POLLOUT, stop, idle);
        if (wait == FdWait::Stopped || wait == FdWait::TimedOut) return FromWait(wait);
    }
    return IoStatus::Ok;
}

void TcpStream::ShutdownWrite() {
    if (Valid()) ::shutdown(Fd(), SHUT_WR);
}

TcpListener TcpListener::Listen(std::uint16_t port, std::uint32_t address, int backlog) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // SO_REUSEADDR is set before bind, which is when it takes effect.
    if (!fd || !SetSocketOption(fd.Get(), SOL_SOCKET, SO_REUSEADDR, 1)) return {};
    sockaddr_in a = ToSockaddr({address, port});
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd.Get(), backlog) != 0)
        return {};
    return TcpListener(std::move(fd));
}

std::uint16_t TcpListener::LocalPort() const {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    // After Listen with port 0, this returns the port the kernel assigned; 0 here means it could
    // not be read.
    if (!Valid() || ::getsockname(Fd(), reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return FromSockaddr(a).port;
}

TcpStream TcpListener::Accept(const Event& stop, std::optional<Milliseconds> timeout, IoStatus* status) {
    if (!Valid()) {
        Report(status, IoStatus::Failed);
        return {};
    }
    // The deadline is fixed once, so wake-ups that find nothing to accept do not extend the total
    // wait.
    auto deadline = timeout ? std::optional(std::chrono::steady_clock::now() + *timeout) : std::nullopt;
    for (;;) {
        // accept4 sets close-on-exec and non-blocking on the new descriptor in the same call, so
        // the stream behaves like one from Connect.
        int fd = ::accept4(Fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            Report(status, IoStatus::Ok);
            return TcpStream(UniqueFd(fd));
        }
        // A connection that went away before it was taken is not an error.
        if (errno != EINTR && errno != ECONNABORTED && !WouldBlock()) {
            Report(status, IoStatus::Failed);
            return {};
        }
        std::optional<Milliseconds> left;
        if (deadline) {
            left = std::chrono::duration_cast<Milliseconds>(*deadline - std::chrono::steady_clock::now());
            // A passed deadline becomes a zero wait. One last poll still runs, and the call
            // returns TimedOut unless a connection is ready.
            if (left->count() < 0) left = Milliseconds(0);
        }
        FdWait wait = WaitFdOrStop(Fd(), POLLIN, stop, left);
        if (wait != FdWait::Ready) {
            Report(status, FromWait(wait));
            return {};
        }
    }
}

}  // namespace net
