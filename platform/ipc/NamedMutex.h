// A mutex known by name to every process of the user, with the semantics
// the station relies on: the mutex exists while any handle of that name is
// open in any process, so a second Create (in this or another process)
// reports AlreadyExists; and it can be owned by one thread at a time (Take /
// Release), recursively, across processes. A process that dies releases
// everything it held.
//
// Made of lock files in the runtime folder (flock) and a registry of the
// names this process has open.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Event.h"

namespace ipc {

enum class MutexOpen { Created, AlreadyExists, Failed };

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();  // Close()
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Opens a handle to the mutex name, creating it when no handle of that
    // name is open anywhere. With initialOwner a creating caller also takes
    // it (an existing mutex is not taken). A handle already open is closed first.
    MutexOpen Create(std::string_view name, bool initialOwner = false);
    bool IsOpen() const { return entry_ != nullptr; }
    const std::string& Name() const { return name_; }
    // Releases what this handle took and closes it.
    void Close();

    // Waits until no other thread or process owns the mutex and takes it.
    // The owning thread may take it again (each Take needs a Release). False
    // on time-out, when stop is set, or without an open handle.
    bool Take(std::optional<Milliseconds> timeout = kInfinite, const Event* stop = nullptr);
    // False when the calling thread does not own the mutex.
    bool Release();

    struct Entry;

private:
    std::shared_ptr<Entry> entry_;
    std::string name_;
    int taken_ = 0;  // Takes through this handle not yet released
};

}  // namespace ipc
