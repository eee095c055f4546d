#include "LocalPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "RuntimeFolder.h"
#include "platform/base/DebugLog.h"

namespace ipc {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxSend = 64 * 1024;
constexpr Milliseconds kRetrySlice{10};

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
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

int MsLeft(std::optional<Clock::time_point> deadline) {
    if (!deadline) return -1;
    auto left = std::chrono::duration_cast<Milliseconds>(*deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::string PipeSocketPath(std::string_view pipeName) {
    static constexpr std::string_view kPrefix = "\\\\.\\pipe\\";
    if (StartsWithNoCase(pipeName, kPrefix)) pipeName.remove_prefix(kPrefix.size());
    std::string folder = RuntimeFolder();
    if (folder.empty()) return {};
    return folder + "pipe-" + SanitiseName(pipeName) + ".sock";
}

PipeServer::~PipeServer() { Close(); }

bool PipeServer::IsOpen() const {
    std::lock_guard lock(stateMutex_);
    return listenFd_ >= 0;
}

bool PipeServer::Create(std::string_view pipeName) {
    Close();
    std::string path = PipeSocketPath(pipeName);
    sockaddr_un addr{};
    if (!MakeAddress(path, addr)) return false;
    // The holder of the lock file owns the socket name: a second server fails
    // here, and a socket left by a dead server is replaced.
    int lockFd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) return false;
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        close(lockFd);
        return false;
    }
    unlink(path.c_str());
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        DebugLogf("ipc", "cannot create pipe %s: %s", path.c_str(), std::strerror(errno));
        if (fd >= 0) close(fd);
        close(lockFd);
        return false;
    }
    std::lock_guard lock(stateMutex_);
    closing_.Reset();
    listenFd_ = fd;
    lockFd_ = lockFd;
    path_ = path;
    return true;
}

void PipeServer::Close() {
    closing_.Set();
    std::lock_guard read(readMutex_);
    std::lock_guard lock(stateMutex_);
    if (listenFd_ >= 0) {
        close(listenFd_);
        unlink(path_.c_str());
        close(lockFd_);
    }
    listenFd_ = -1;
    lockFd_ = -1;
    path_.clear();
}

PipeServer::Result PipeServer::ReadMessage(std::vector<std::uint8_t>& message, const Event& stop,
                                           std::optional<Milliseconds> timeout) {
    std::optional<Clock::time_point> deadline;
    if (timeout) deadline = Clock::now() + *timeout;
    std::lock_guard read(readMutex_);
    int listenFd;
    {
        std::lock_guard lock(stateMutex_);
        listenFd = listenFd_;
    }
    if (listenFd < 0 || closing_.IsSet()) return Result::Closed;

    // Waits for fd or one of the two events; Message means fd is ready.
    auto wait = [&](int fd, int ms) -> std::optional<Result> {
        pollfd fds[3] = {{stop.Fd(), POLLIN, 0}, {closing_.Fd(), POLLIN, 0}, {fd, POLLIN, 0}};
        int r = poll(fds, 3, ms);
        if (r < 0 && errno != EINTR) return Result::Closed;
        if (fds[0].revents) return Result::Stopped;
        if (fds[1].revents) return Result::Closed;
        if (r > 0 && fds[2].revents) return Result::Message;
        return std::nullopt;
    };

    for (;;) {
        int ms = MsLeft(deadline);
        auto ready = wait(listenFd, ms);
        if (!ready) {
            if (deadline && MsLeft(deadline) == 0) return Result::TimedOut;
            continue;
        }
        if (*ready != Result::Message) return *ready;
        int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) continue;
        ucred peer{};
        socklen_t len = sizeof peer;
        if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != geteuid()) {
            close(client);
            continue;
        }
        int clientMs = static_cast<int>(kClientTimeout.count());
        if (deadline) clientMs = std::min(clientMs, MsLeft(deadline));
        auto clientReady = wait(client, clientMs);
        if (clientReady && *clientReady == Result::Message) {
            std::uint8_t buffer[kMaxMessage];
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            close(client);
            if (n > 0) {
                message.assign(buffer, buffer + n);
                return Result::Message;
            }
            continue;  // closed without a message
        }
        close(client);
        if (clientReady) return *clientReady;
    }
}

bool SendPipeMessage(std::string_view pipeName, std::span<const std::uint8_t> message, Milliseconds timeout) {
    if (message.size() > kMaxSend) return false;
    sockaddr_un addr{};
    if (!MakeAddress(PipeSocketPath(pipeName), addr)) return false;
    auto deadline = Clock::now() + timeout;
    int fd = -1;
    for (;;) {
        fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return false;
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        int err = errno;
        close(fd);
        fd = -1;
        // No server yet, or its queue is full: try again until the time-out.
        if (err != ENOENT && err != ECONNREFUSED && err != EAGAIN && err != EINTR) return false;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::min(kRetrySlice, std::chrono::duration_cast<Milliseconds>(deadline - Clock::now())));
    }
    bool sent = false;
    for (;;) {
        ssize_t n = send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(message.size())) {
            sent = true;
            break;
        }
        if (n >= 0 || (errno != EAGAIN && errno != EINTR)) break;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, MsLeft(deadline)) <= 0) break;
    }
    close(fd);
    return sent;
}

}  // namespace ipc
