/*
 * Runs a request/reply handshake between the creator and one worker thread, guarded by mutex_.
 * request_ holds a posted command and reply_ the worker's answer. Two condition variables and
 * requestEvent_ wake each side. m_AccessLock allows only one CallWorker at a time. The thread's
 * lambda sets ended_ and wakes waiters after ThreadProc returns, which lets a waiting CallWorker
 * return kWorkerGone.
 */
#include "platform/dshow/AMThread.h"

CAMThread::~CAMThread() { Close(); }

bool CAMThread::Create() {
    CAutoLock lock(&m_AccessLock);
    std::lock_guard guard(mutex_);
    // A thread that ended but was not closed is still joinable, so Create refuses until Close has
    // joined it.
    if (thread_.joinable()) return false;
    // Leftovers of an earlier thread are cleared, so the new worker sees no old command or reply.
    request_.reset();
    reply_.reset();
    requestEvent_.Reset();
    ended_ = false;
    thread_ = std::thread([this] {
        ThreadProc();
        std::lock_guard g(mutex_);
        ended_ = true;
        // A command posted but never taken is dropped.
        request_.reset();
        requestEvent_.Reset();
        replyCv_.notify_all();
    });
    return true;
}

DWORD CAMThread::CallWorker(DWORD command) {
    CAutoLock lock(&m_AccessLock);
    std::unique_lock guard(mutex_);
    if (!thread_.joinable() || ended_) return kWorkerGone;
    // An old reply is cleared before posting, so the wait below ends only on the answer to this
    // command.
    reply_.reset();
    request_ = command;
    requestEvent_.Set();
    requestCv_.notify_all();
    replyCv_.wait(guard, [&] { return reply_.has_value() || ended_; });
    if (!reply_) return kWorkerGone;
    DWORD result = *reply_;
    reply_.reset();
    return result;
}

void CAMThread::Close() {
    std::thread t;
    {
        std::lock_guard guard(mutex_);
        // The thread is moved out under the lock and joined outside it, because the worker's exit
        // path takes mutex_.
        t = std::move(thread_);
    }
    if (t.joinable()) t.join();
}

bool CAMThread::ThreadExists() const {
    std::lock_guard guard(mutex_);
    return thread_.joinable();
}

bool CAMThread::WorkerRunning() const {
    std::lock_guard guard(mutex_);
    return thread_.joinable() && !ended_;
}

DWORD CAMThread::GetRequest() {
    std::unique_lock guard(mutex_);
    // Unlike CheckRequest, this takes the command away, so the next GetRequest blocks again.
    requestCv_.wait(guard, [&] { return request_.has_value(); });
    DWORD command = *request_;
    request_.reset();
    requestEvent_.Reset();
    return command;
}

bool CAMThread::CheckRequest(DWORD* command) {
    std::lock_guard guard(mutex_);
    if (!request_) return false;
    // Only looks: the command stays pending until GetRequest or Reply clears it.
    if (command) *command = *request_;
    return true;
}

bool CAMThread::WaitForRequest(Milliseconds timeout) const {
    std::unique_lock guard(mutex_);
    return requestCv_.wait_for(guard, timeout, [&] { return request_.has_value(); });
}

void CAMThread::Reply(DWORD result) {
    std::lock_guard guard(mutex_);
    request_.reset();
    requestEvent_.Reset();
    reply_ = result;
    replyCv_.notify_all();
}
