// A worker thread that takes commands from its creator: CallWorker posts a
// command and waits for the worker's Reply; the worker takes commands with
// GetRequest (blocking) or CheckRequest (polling). A worker that blocks on
// something else (a socket, a device) also watches RequestEvent(), so every
// command reaches it at once.
//
// Once ThreadProc has returned, every CallWorker answers kWorkerGone at once,
// and one that was waiting for a reply gets it too: a worker that ended
// (for example after its start-up failed) never blocks its creator.
#pragma once
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/base/Event.h"
#include "platform/base/HResult.h"
#include "platform/base/WinTypes.h"
#include "platform/dshow/CritSec.h"

class CAMThread {
public:
    // The answer of CallWorker without a running worker.
    static constexpr DWORD kWorkerGone = static_cast<DWORD>(E_UNEXPECTED);

    CAMThread() = default;
    virtual ~CAMThread();
    CAMThread(const CAMThread&) = delete;
    CAMThread& operator=(const CAMThread&) = delete;

    // Starts ThreadProc on a new thread; false while an earlier one is not closed.
    bool Create();
    // Posts a command and waits for the worker's reply to it (kWorkerGone
    // when no worker runs or it ends before replying).
    DWORD CallWorker(DWORD command);
    // Waits for the thread to end; the worker must be told to return first.
    void Close();
    // A thread was created and not yet closed (its ThreadProc may have returned).
    bool ThreadExists() const;
    // ThreadProc is running.
    bool WorkerRunning() const;

    // Worker side.
    DWORD GetRequest();
    bool CheckRequest(DWORD* command);
    void Reply(DWORD result);
    // Signalled while a command waits for the worker.
    const Event& RequestEvent() const { return requestEvent_; }
    // Waits up to timeout for a command; true when one is pending.
    bool WaitForRequest(Milliseconds timeout) const;

    // Serialises callers of CallWorker.
    CCritSec m_AccessLock;
    CCritSec m_WorkerLock;

protected:
    virtual DWORD ThreadProc() = 0;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable requestCv_;
    std::condition_variable replyCv_;
    std::optional<DWORD> request_;
    std::optional<DWORD> reply_;
    Event requestEvent_{true, false};
    bool ended_ = false;
    std::thread thread_;
};
