// A worker thread that takes commands from its creator: CallWorker posts a
// command and waits for the worker's Reply; the worker takes commands with
// GetRequest (blocking) or CheckRequest (polling).
#pragma once
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/base/WinTypes.h"
#include "platform/dshow/CritSec.h"

class CAMThread {
public:
    CAMThread() = default;
    virtual ~CAMThread();
    CAMThread(const CAMThread&) = delete;
    CAMThread& operator=(const CAMThread&) = delete;

    // Starts ThreadProc on a new thread; false when one is running.
    bool Create();
    // Posts a command and waits for the worker's reply to it.
    DWORD CallWorker(DWORD command);
    // Waits for the thread to end (after its ThreadProc returned).
    void Close();
    bool ThreadExists() const;

    // Worker side.
    DWORD GetRequest();
    bool CheckRequest(DWORD* command);
    void Reply(DWORD result);

    // Serialises callers of CallWorker.
    CCritSec m_AccessLock;
    CCritSec m_WorkerLock;

protected:
    virtual DWORD ThreadProc() = 0;

private:
    mutable std::mutex mutex_;
    std::condition_variable requestCv_;
    std::condition_variable replyCv_;
    std::optional<DWORD> request_;
    std::optional<DWORD> reply_;
    std::thread thread_;
};
