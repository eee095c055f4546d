/*
 * Builds isolated network hosts for multicast tests when the process runs inside a private network
 * namespace. NetHosts creates a bridge, plus one named namespace per host joined to it by a veth
 * pair, with an address and a multicast route. Its destructor deletes them. Spawn starts a program
 * in one host with pipes to its stdin and stdout, wrapped in a HostProcess. HostProcess reads that
 * output line by line under timeouts and reaps the child. Enter moves the calling thread into a
 * host's namespace for a scope.
 */
#include "support/NetHosts.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

std::atomic<int> g_fixtureCounter{0};

// Runs argv through PATH with stdout sent to /dev/null and returns its exit code. A failed fork or
// a death by signal gives -1, and a failed exec exits 127.
int Run(const std::vector<std::string>& argv) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Ip(std::initializer_list<std::string> args) {
    std::vector<std::string> argv{"ip"};
    argv.insert(argv.end(), args);
    return Run(argv);
}

std::string NetnsPath(const std::string& name) { return "/run/netns/" + name; }

}  // namespace

bool InPrivateNetns() {
    // Only the exact value "1" counts.
    const char* v = std::getenv("LX_IN_NETNS");
    return v && std::string(v) == "1";
}

HostProcess::HostProcess(int pid, int stdinFd, int stdoutFd) : pid_(pid), in_(stdinFd), out_(stdoutFd) {}

HostProcess::~HostProcess() {
    CloseStdin();
    // The child gets time to exit on its own after stdin closes. If it does not, it gets SIGTERM
    // and finally SIGKILL, with a wait after each.
    if (!reaped_ && Wait(std::chrono::milliseconds(1500)) == -1) {
        kill(pid_, SIGTERM);
        if (Wait(std::chrono::milliseconds(2000)) == -1) {
            kill(pid_, SIGKILL);
            Wait(std::chrono::milliseconds(5000));
        }
    }
    if (out_ >= 0) close(out_);
}

bool HostProcess::WriteLine(const std::string& line) {
    if (in_ < 0) return false;
    std::string data = line + "\n";
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = write(in_, p, left);
        // A failed or zero-byte write stops early, so part of the line may already have been sent.
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Complete buffered lines are returned first, and each one is also kept in lines_. At end of file,
// a trailing line without a newline is returned once and the descriptor is closed; later calls
// return nullopt.
std::optional<std::string> HostProcess::ReadLine(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            lines_.push_back(line);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || out_ < 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left.count()));
        // A timed-out or interrupted poll loops back, where the deadline check ends the wait.
        if (r <= 0) continue;
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) {
            close(out_);
            out_ = -1;
            if (!buffer_.empty()) {
                std::string line = buffer_;
                buffer_.clear();
                lines_.push_back(line);
                return line;
            }
            return std::nullopt;
        }
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

bool HostProcess::WaitForLine(const std::string& needle, std::chrono::milliseconds timeout, std::string* matched) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // All reads share one deadline. Non-matching lines are consumed here and are kept only in
        // lines_.
        if (left.count() <= 0) return false;
        auto line = ReadLine(left);
        if (!line) return false;
        if (line->find(needle) != std::string::npos) {
            if (matched) *matched = *line;
            return true;
        }
    }
}

void HostProcess::CloseStdin() {
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
}

int HostProcess::Wait(std::chrono::milliseconds timeout) {
    if (reaped_) return status_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            // A signal death is reported as 128 plus the signal number, as shells do. -1 means the
            // child is still running.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        // Non-blocking polls every 5 ms keep the timeout accurate to about that step.
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        usleep(5000);
    }
}

NetHosts::NetHosts(int count) {
    if (!InPrivateNetns()) return;
    // The per-process counter separates fixtures within one process, and the pid separates
    // concurrent processes. Example: pid 0x1a2b and fixture 3 give bridge b1a2bk3 and namespace
    // lx1a2bk3h0.
    int k = g_fixtureCounter++;
    subnet_ = k % 250;
    char buf[32];
    std::snprintf(buf, sizeof buf, "b%xk%x", static_cast<unsigned>(getpid()), static_cast<unsigned>(k));
    bridge_ = buf;
    // With snooping off, the bridge floods multicast to every port without waiting for IGMP joins.
    if (Ip({"link", "add", bridge_, "type", "bridge", "mcast_snooping", "0"}) != 0) return;
    Ip({"link", "set", bridge_, "up"});
    for (int i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "lx%xk%xh%d", static_cast<unsigned>(getpid()), static_cast<unsigned>(k), i);
        std::string ns = buf;
        std::snprintf(buf, sizeof buf, "v%xk%xh%d", static_cast<unsigned>(getpid()), static_cast<unsigned>(k), i);
        std::string vh = buf;
        std::string vp = vh + "p";
        // A failure before the end returns with ok_ false. names_ and bridge_ record what already
        // exists, so the destructor still removes it.
        if (Ip({"netns", "add", ns}) != 0) return;
        names_.push_back(ns);
        if (Ip({"link", "add", vh, "type", "veth", "peer", "name", vp}) != 0) return;
        Ip({"link", "set", vh, "master", bridge_});
        Ip({"link", "set", vh, "up"});
        Ip({"link", "set", vp, "netns", ns});
        // Renaming the peer gives every host the same interface name, eth0.
        Ip({"-n", ns, "link", "set", vp, "name", "eth0"});
        Ip({"-n", ns, "addr", "add", Address(i) + "/24", "dev", "eth0"});
        Ip({"-n", ns, "link", "set", "lo", "up"});
        Ip({"-n", ns, "link", "set", "eth0", "up"});
        // Multicast is routed explicitly out of eth0, because the hosts get no default route.
        if (Ip({"-n", ns, "route", "add", "224.0.0.0/4", "dev", "eth0"}) != 0) return;
    }
    ok_ = true;
}

NetHosts::~NetHosts() {
    for (auto& ns : names_) Ip({"netns", "del", ns});
    if (!bridge_.empty()) Ip({"link", "del", bridge_});
}

// Host i gets .i+1; for example, subnet 3 and host 0 give 10.99.3.1.
std::string NetHosts::Address(int i) const {
    return "10.99." + std::to_string(subnet_) + "." + std::to_string(i + 1);
}

std::unique_ptr<HostProcess> NetHosts::Spawn(int i, const std::vector<std::string>& argv,
                                             const std::vector<std::string>& env) {
    // The namespace file is opened before the fork, so the child only calls setns. Exit code 126
    // marks a failed setns and 127 a failed exec.
    int nsfd = open(NetnsPath(Name(i)).c_str(), O_RDONLY | O_CLOEXEC);
    if (nsfd < 0) return nullptr;
    int inPipe[2], outPipe[2];
    // The pipes are close-on-exec, and dup2 clears that flag on the copies, so only stdin and
    // stdout reach the new program.
    if (pipe2(inPipe, O_CLOEXEC) != 0) return nullptr;
    if (pipe2(outPipe, O_CLOEXEC) != 0) return nullptr;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The copy is made before the fork, so the child's putenv gets writable strings that stay
    // alive until exec.
    std::vector<std::string> envCopy = env;
    pid_t pid = fork();
    if (pid == 0) {
        if (setns(nsfd, CLONE_NEWNET) != 0) _exit(126);
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        for (auto& e : envCopy) putenv(e.data());
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent keeps only its own pipe ends, so the child sees EOF when stdin closes and
    // ReadLine sees EOF when the child exits.
    close(nsfd);
    close(inPipe[0]);
    close(outPipe[1]);
    if (pid < 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        return nullptr;
    }
    return std::make_unique<HostProcess>(pid, inPipe[1], outPipe[0]);
}

// The command runs under sh through ip netns exec, so it may use shell syntax; its stdout is
// discarded.
int NetHosts::Exec(int i, const std::string& shellCommand) {
    return Run({"ip", "netns", "exec", Name(i), "sh", "-c", shellCommand});
}

NetHosts::Enter::Enter(const NetHosts& hosts, int i) {
    // The thread's current namespace is remembered so the destructor can return to it; setns
    // changes only the calling thread.
    previous_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    int fd = open(NetnsPath(hosts.Name(i)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) throw std::runtime_error("cannot enter test host");
    close(fd);
}

NetHosts::Enter::~Enter() {
    if (previous_ >= 0) {
        setns(previous_, CLONE_NEWNET);
        close(previous_);
    }
}
