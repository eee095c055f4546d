#include "NamedMutex.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "RuntimeFolder.h"
#include "platform/base/UniqueFd.h"

namespace ipc {

// One name this process has open. existFd holds a shared lock while any
// handle is open (the mutex exists); ownerFd an exclusive one while a thread
// of this process owns the mutex.
struct NamedMutex::Entry {
    std::string base;
    int handles = 0;
    UniqueFd existFd;
    UniqueFd ownerFd;
    std::thread::id owner;
    int recursion = 0;
};

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// A process holds the guard lock only while it decides whether it creates
// the mutex, so the wait for it is short; a stuck holder fails the Create.
constexpr Milliseconds kGuardWait{2000};
// How often a wait for another process's lock looks again.
constexpr Milliseconds kPollSlice{5};

std::mutex g_mutex;
std::condition_variable g_released;
std::map<std::string, std::shared_ptr<NamedMutex::Entry>, std::less<>> g_entries;

int OpenLockFile(const std::string& path) { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }

Milliseconds Remaining(std::optional<SteadyTime> deadline) {
    if (!deadline) return Milliseconds::max();
    auto left = std::chrono::duration_cast<Milliseconds>(*deadline - std::chrono::steady_clock::now());
    return std::max(left, Milliseconds(0));
}

// Sleeps one slice; true when stop is (or becomes) set. Never consumes the signal.
bool SleepUnlessStopped(const Event* stop, Milliseconds slice) {
    if (!stop) {
        std::this_thread::sleep_for(slice);
        return false;
    }
    pollfd p{stop->Fd(), POLLIN, 0};
    return poll(&p, 1, static_cast<int>(slice.count())) > 0;
}

bool LockWithin(int fd, int operation, Milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollSlice);
    }
}

// Opens the lock files of a name no handle of this process has open.
// Caller holds g_mutex.
MutexOpen OpenEntry(std::string_view name, std::shared_ptr<NamedMutex::Entry>& entry) {
    std::string folder = RuntimeFolder();
    if (folder.empty()) return MutexOpen::Failed;
    std::string base = folder + SanitiseName(name);
    UniqueFd guard(OpenLockFile(base + ".guard"));
    if (!guard || !LockWithin(guard.Get(), LOCK_EX, kGuardWait)) return MutexOpen::Failed;
    UniqueFd existFd(OpenLockFile(base + ".mutex"));
    MutexOpen result = MutexOpen::Failed;
    if (existFd) {
        // Nobody holds the shared lock of an open handle: this Create makes the mutex.
        if (flock(existFd.Get(), LOCK_EX | LOCK_NB) == 0)
            result = MutexOpen::Created;
        else if (errno == EWOULDBLOCK)
            result = MutexOpen::AlreadyExists;
        // Only guard holders take the exclusive lock, so the shared one is free now.
        if (result != MutexOpen::Failed && flock(existFd.Get(), LOCK_SH | LOCK_NB) != 0) result = MutexOpen::Failed;
    }
    guard.Reset();
    if (result == MutexOpen::Failed) return result;
    entry = std::make_shared<NamedMutex::Entry>();
    entry->base = base;
    entry->handles = 1;
    entry->existFd = std::move(existFd);
    g_entries.emplace(std::string(name), entry);
    return result;
}

}  // namespace

NamedMutex::~NamedMutex() { Close(); }

MutexOpen NamedMutex::Create(std::string_view name, bool initialOwner) {
    Close();
    MutexOpen result;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_entries.find(name);
        if (it != g_entries.end()) {
            ++it->second->handles;
            entry_ = it->second;
            result = MutexOpen::AlreadyExists;
        } else {
            result = OpenEntry(name, entry_);
        }
        if (result != MutexOpen::Failed) name_ = std::string(name);
    }
    if (result == MutexOpen::Created && initialOwner) Take(Milliseconds(0));
    return result;
}

void NamedMutex::Close() {
    if (!entry_) return;
    std::lock_guard lock(g_mutex);
    Entry& e = *entry_;
    if (taken_ > 0 && e.recursion > 0) {
        e.recursion = std::max(0, e.recursion - taken_);
        if (e.recursion == 0) {
            flock(e.ownerFd.Get(), LOCK_UN);
            e.owner = std::thread::id();
            g_released.notify_all();
        }
    }
    taken_ = 0;
    if (--e.handles == 0) {
        e.existFd.Reset();
        e.ownerFd.Reset();
        g_entries.erase(name_);
    }
    entry_.reset();
    name_.clear();
}

bool NamedMutex::Take(std::optional<Milliseconds> timeout, const Event* stop) {
    if (!entry_) return false;
    std::optional<SteadyTime> deadline;
    if (timeout) deadline = std::chrono::steady_clock::now() + *timeout;
    std::shared_ptr<Entry> keep = entry_;
    Entry& e = *keep;
    const auto me = std::this_thread::get_id();

    std::unique_lock lock(g_mutex);
    if (e.owner == me) {
        ++e.recursion;
        ++taken_;
        return true;
    }
    // First the other threads of this process.
    while (e.owner != std::thread::id()) {
        if ((stop && stop->IsSet()) || Remaining(deadline) == Milliseconds(0)) return false;
        g_released.wait_for(lock, std::min(Remaining(deadline), Milliseconds(10)));
    }
    if (!e.ownerFd) e.ownerFd.Reset(OpenLockFile(e.base + ".owner"));
    if (!e.ownerFd) return false;
    e.owner = me;  // reserved: the other threads now wait above
    const int fd = e.ownerFd.Get();
    lock.unlock();

    // Then the other processes.
    bool taken = false;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            taken = true;
            break;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        Milliseconds left = Remaining(deadline);
        if (left == Milliseconds(0)) break;
        if (SleepUnlessStopped(stop, std::min(left, kPollSlice))) break;
    }

    lock.lock();
    if (!taken) {
        e.owner = std::thread::id();
        g_released.notify_all();
        return false;
    }
    e.recursion = 1;
    ++taken_;
    return true;
}

bool NamedMutex::Release() {
    if (!entry_) return false;
    std::lock_guard lock(g_mutex);
    Entry& e = *entry_;
    if (e.owner != std::this_thread::get_id() || e.recursion == 0) return false;
    if (taken_ > 0) --taken_;
    if (--e.recursion == 0) {
        flock(e.ownerFd.Get(), LOCK_UN);
        e.owner = std::thread::id();
        g_released.notify_all();
    }
    return true;
}

}  // namespace ipc
