/*
 * Carries messages between local processes of one user over Unix sequenced-packet sockets named
 * after Windows-style pipe names. PipeServer::Create takes a lock file beside the socket and
 * listens. ReadMessage moves accepted clients into pending_, waits on all of them at once, and
 * returns a message from the first ready client, dropping that connection after its one message.
 * Close wakes a blocked read through closing_ before tearing down. SendPipeMessage connects,
 * retrying while no server listens, and sends the message as one packet. readMutex_ orders readers
 * with Close; stateMutex_ guards the listening socket and path.
 */
#include "LocalPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "RuntimeFolder.h"
#include "platform/base/DebugLog.h"
#include "platform/base/UniqueFd.h"

namespace ipc {

namespace {

using Clock = std::chrono::steady_clock;

constexpr Milliseconds kRetrySlice{10};

// ASCII only: the letters A to Z are lowered by adding 32, and other bytes compare as they are.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
        if (a != b) return false;
    }
    return true;
}

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // Rejects a path with no room for the terminating NUL that the memset leaves after it.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

int MsLeft(Clock::time_point until) {
    auto left = std::chrono::duration_cast<Milliseconds>(until - Clock::now()).count();
    // Clamped to 0 and to 2^30 ms so the count fits the int that poll takes.
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

int MsLeft(std::optional<Clock::time_point> deadline) {
    if (!deadline) return -1;
    auto left = std::chrono::duration_cast<Milliseconds>(*deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::string PipeSocketPath(std::string_view pipeName) {
    static constexpr std::string_view kPrefix = "\\\\.\\pipe\\";
    // Example: \\.\PIPE\app becomes folder + "pipe-" + SanitiseName("app") + ".sock". An empty
    // folder gives an empty path, which MakeAddress refuses.
    if (StartsWithNoCase(pipeName, kPrefix)) pipeName.remove_prefix(kPrefix.size());
    std::string folder = RuntimeFolder();
    if (folder.empty()) return {};
    return folder + "pipe-" + SanitiseName(pipeName) + ".sock";
}

PipeServer::~PipeServer() { Close(); }

bool PipeServer::IsOpen() const {
    std::lock_guard lock(stateMutex_);
    return listenFd_.Valid();
}

bool PipeServer::Create(std::string_view pipeName) {
    Close();
    std::string path = PipeSocketPath(pipeName);
    sockaddr_un addr{};
    if (!MakeAddress(path, addr)) return false;
    // The holder of the lock file owns the socket name: a second server fails
    // here, and a socket left by a dead server is replaced.
    UniqueFd lockFd(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lockFd) return false;
    // LOCK_NB makes this fail at once while a live server holds the lock. A dead server's lock
    // goes away with its descriptors.
    if (flock(lockFd.Get(), LOCK_EX | LOCK_NB) != 0) return false;
    // Removes a leftover socket file so that bind does not fail on an existing name.
    unlink(path.c_str());
    UniqueFd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd || bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd.Get(), SOMAXCONN) != 0) {
        DebugLogf("ipc", "cannot create pipe %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    std::lock_guard lock(stateMutex_);
    closing_.Reset();
    listenFd_ = std::move(fd);
    lockFd_ = std::move(lockFd);
    path_ = path;
    return true;
}

void PipeServer::Close() {
    // Set before readMutex_ is taken, so a ReadMessage blocked in poll wakes, returns Closed and
    // releases the mutex. Otherwise Close would wait until that read ended.
    closing_.Set();
    std::lock_guard read(readMutex_);
    while (!pending_.empty()) DropPending(0);
    std::lock_guard lock(stateMutex_);
    if (listenFd_) {
        // The name is removed while the lock is still held, so that a new
        // server never loses its socket to this one.
        listenFd_.Reset();
        unlink(path_.c_str());
        lockFd_.Reset();
    }
    path_.clear();
}

void PipeServer::DropPending(std::size_t index) {
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
}

void PipeServer::DropExpired() {
    const auto now = Clock::now();
    for (std::size_t i = pending_.size(); i-- > 0;) {
        if (pending_[i].until <= now) DropPending(i);
    }
}

// Takes every client the listening socket holds; another user's client is
// dropped at once, the oldest waiting one when too many wait.
void PipeServer::AcceptClients(int listenFd) {
    for (;;) {
        UniqueFd client(accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!client) return;
        ucred peer{};
        socklen_t len = sizeof peer;
        // A client whose credentials can't be read or whose uid differs is closed when client
        // leaves scope.
        if (getsockopt(client.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != geteuid()) continue;
        if (pending_.size() >= kMaxPendingClients) DropPending(0);
        pending_.push_back({std::move(client), Clock::now() + kClientTimeout});
    }
}

PipeServer::Result PipeServer::ReadMessage(std::vector<std::uint8_t>& message, const Event& stop,
                                           std::optional<Milliseconds> timeout) {
    std::optional<Clock::time_point> deadline;
    // The deadline starts before the wait for readMutex_, so time spent behind another reader
    // counts against the time-out.
    if (timeout) deadline = Clock::now() + *timeout;
    std::lock_guard read(readMutex_);
    int listenFd;
    {
        std::lock_guard lock(stateMutex_);
        listenFd = listenFd_.Get();
    }
    if (listenFd < 0 || closing_.IsSet()) return Result::Closed;

    // One wait on the stop, the close, the listening socket and every
    // connected client; the first client that speaks is served.
    std::vector<pollfd> fds;
    for (;;) {
        DropExpired();
        fds.assign({{stop.Fd(), POLLIN, 0}, {closing_.Fd(), POLLIN, 0}, {listenFd, POLLIN, 0}});
        for (const Pending& p : pending_) fds.push_back({p.fd.Get(), POLLIN, 0});
        int ms = MsLeft(deadline);
        if (!pending_.empty()) {
            const auto first = std::min_element(pending_.begin(), pending_.end(),
                                                [](const Pending& a, const Pending& b) { return a.until < b.until; });
            // Wakes 1 ms after the earliest client expiry so that DropExpired then removes it. For
            // example, no time-out and a client due in 40 ms give a 41 ms wait.
            const int untilFirst = MsLeft(first->until) + 1;
            ms = ms < 0 ? untilFirst : std::min(ms, untilFirst);
        }
        const int r = poll(fds.data(), static_cast<nfds_t>(fds.size()), ms);
        if (r < 0 && errno != EINTR) return Result::Closed;
        // Stop is checked before close, so when both are signalled the caller sees Stopped.
        if (fds[0].revents) return Result::Stopped;
        if (fds[1].revents) return Result::Closed;
        if (r > 0) {
            // Clients first (their fds follow the three fixed ones, in order).
            for (std::size_t i = 0; i < pending_.size(); ++i) {
                if (fds[3 + i].revents == 0) continue;
                std::uint8_t buffer[kMaxMessage];
                const ssize_t n = recv(pending_[i].fd.Get(), buffer, sizeof buffer, 0);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                // Everything read from the fds polled above: mark this one done.
                DropPending(i);
                // Erasing the fd in step with pending_ keeps fds[3 + i] matched to pending_[i].
                // The unsigned --i wraps, and the loop's ++i brings it back to the same index.
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(3 + i));
                --i;
                if (n > 0) {
                    message.assign(buffer, buffer + n);
                    return Result::Message;
                }
                // Closed without a message: dropped.
            }
            // Accepts after the client loop, because clients added to pending_ have no entry in
            // fds until the next pass.
            if (fds[2].revents) AcceptClients(listenFd);
        }
        if (deadline && MsLeft(deadline) == 0) return Result::TimedOut;
    }
}

PipeSend SendPipeMessage(std::string_view pipeName, std::span<const std::uint8_t> message, Milliseconds timeout) {
    // Checked before connecting, so an oversized message never reaches the server.
    if (message.size() > kMaxSendBytes) return PipeSend::TooLong;
    sockaddr_un addr{};
    if (!MakeAddress(PipeSocketPath(pipeName), addr)) return PipeSend::Failed;
    auto deadline = Clock::now() + timeout;
    UniqueFd fd;
    for (;;) {
        fd.Reset(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd) return PipeSend::Failed;
        if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        int err = errno;
        fd.Reset();
        // No server yet, or its queue is full: try again until the time-out.
        if (err != ENOENT && err != ECONNREFUSED && err != EAGAIN && err != EINTR) return PipeSend::Failed;
        if (Clock::now() >= deadline) return PipeSend::NoServer;
        std::this_thread::sleep_for(std::min(kRetrySlice, std::chrono::duration_cast<Milliseconds>(deadline - Clock::now())));
    }
    bool sent = false;
    for (;;) {
        // One send carries the whole packet. MSG_NOSIGNAL turns a closed server into an error
        // instead of SIGPIPE.
        ssize_t n = send(fd.Get(), message.data(), message.size(), MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(message.size())) {
            sent = true;
            break;
        }
        // A short or failed send ends the attempt. Only EAGAIN or EINTR waits for room, and only
        // until the deadline.
        if (n >= 0 || (errno != EAGAIN && errno != EINTR)) break;
        pollfd p{fd.Get(), POLLOUT, 0};
        if (poll(&p, 1, MsLeft(deadline)) <= 0) break;
    }
    return sent ? PipeSend::Sent : PipeSend::Failed;
}

}  // namespace ipc
