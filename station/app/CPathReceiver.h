// The pipe thread of the main dialog: waits on the command-line pipe for the
// paths that second starts hand over, keeps a copy of the latest one and
// posts a message to the dialog, whose handler takes it. The thread is
// stopped and joined by Stop (and the destructor) before the receiver goes,
// so no late hand-over reaches a dialog that is gone.
#pragma once
#include <mutex>
#include <optional>

#include "platform/base/Text.h"
#include "platform/base/Thread.h"
#include "platform/base/WinTypes.h"

class CPipeChannel;

class CPathReceiver {
public:
    CPathReceiver() = default;
    ~CPathReceiver() { Stop(); }
    CPathReceiver(const CPathReceiver&) = delete;
    CPathReceiver& operator=(const CPathReceiver&) = delete;

    // Starts the thread on pipe (which must outlive the thread); each path
    // received posts message (no parameters) to target. False when the
    // thread runs already or cannot start. A pipe that is not open makes a
    // thread that only waits for its stop.
    bool Start(CPipeChannel& pipe, HWND target, UINT message);
    // Stops the thread and waits for it; idempotent.
    void Stop();
    bool Running() const { return thread_.Running(); }

    // The latest path handed over and not taken yet (empty paths are dropped).
    std::optional<WString> Take();

private:
    void Run(CPipeChannel& pipe, HWND target, UINT message, const Event& stop);

    StoppableThread thread_;
    std::mutex mutex_;
    std::optional<WString> pending_;
};
