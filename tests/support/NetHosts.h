// Test hosts for network tests: network namespaces, each with its own IPv4
// address, joined by a bridge inside the private namespace the test command
// creates. Nothing sent by a host can leave the machine.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// True inside the private namespace of scripts/netns-run.sh.
bool InPrivateNetns();

// A process started in a test host, with its standard input and output piped.
class HostProcess {
public:
    HostProcess(int pid, int stdinFd, int stdoutFd);
    ~HostProcess();  // closes stdin, SIGTERM after a grace period, reaps
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool WriteLine(const std::string& line);
    // The next output line (without the newline), or nothing on time-out or end.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Reads lines until one contains needle; collects everything read.
    bool WaitForLine(const std::string& needle, std::chrono::milliseconds timeout,
                     std::string* matched = nullptr);
    const std::vector<std::string>& Lines() const { return lines_; }
    void CloseStdin();
    // Exit status after the process ended (waits up to timeout), -1 when it did not end.
    int Wait(std::chrono::milliseconds timeout);
    int Pid() const { return pid_; }

private:
    int pid_;
    int in_;
    int out_;
    std::string buffer_;
    std::vector<std::string> lines_;
    bool reaped_ = false;
    int status_ = -1;
};

class NetHosts {
public:
    // Creates count hosts on a bridge of their own (a fresh /24 per fixture).
    explicit NetHosts(int count);
    ~NetHosts();
    NetHosts(const NetHosts&) = delete;
    NetHosts& operator=(const NetHosts&) = delete;

    bool Ok() const { return ok_; }
    int Count() const { return static_cast<int>(names_.size()); }
    const std::string& Name(int i) const { return names_.at(i); }
    std::string Address(int i) const;  // dotted IPv4 of host i

    // Starts argv in host i.
    std::unique_ptr<HostProcess> Spawn(int i, const std::vector<std::string>& argv,
                                       const std::vector<std::string>& env = {});
    // Runs a shell command in host i and returns its exit status.
    int Exec(int i, const std::string& shellCommand);

    // While alive, the calling thread is in host i's namespace: sockets it
    // creates belong to that host.
    class Enter {
    public:
        Enter(const NetHosts& hosts, int i);
        ~Enter();
        Enter(const Enter&) = delete;
        Enter& operator=(const Enter&) = delete;

    private:
        int previous_ = -1;
    };

private:
    bool ok_ = false;
    int subnet_ = 0;
    std::string bridge_;
    std::vector<std::string> names_;
};
