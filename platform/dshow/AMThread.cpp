#include "platform/dshow/AMThread.h"

CAMThread::~CAMThread() { Close(); }

bool CAMThread::Create() {
    CAutoLock lock(&m_AccessLock);
    std::lock_guard guard(mutex_);
    if (thread_.joinable()) return false;
    request_.reset();
    reply_.reset();
    thread_ = std::thread([this] { ThreadProc(); });
    return true;
}

DWORD CAMThread::CallWorker(DWORD command) {
    CAutoLock lock(&m_AccessLock);
    std::unique_lock guard(mutex_);
    if (!thread_.joinable()) return DWORD(-1);
    reply_.reset();
    request_ = command;
    requestCv_.notify_all();
    replyCv_.wait(guard, [&] { return reply_.has_value(); });
    DWORD result = *reply_;
    reply_.reset();
    return result;
}

void CAMThread::Close() {
    std::thread t;
    {
        std::lock_guard guard(mutex_);
        t = std::move(thread_);
    }
    if (t.joinable()) t.join();
}

bool CAMThread::ThreadExists() const {
    std::lock_guard guard(mutex_);
    return thread_.joinable();
}

DWORD CAMThread::GetRequest() {
    std::unique_lock guard(mutex_);
    requestCv_.wait(guard, [&] { return request_.has_value(); });
    DWORD command = *request_;
    request_.reset();
    return command;
}

bool CAMThread::CheckRequest(DWORD* command) {
    std::lock_guard guard(mutex_);
    if (!request_) return false;
    if (command) *command = *request_;
    return true;
}

void CAMThread::Reply(DWORD result) {
    std::lock_guard guard(mutex_);
    request_.reset();
    reply_ = result;
    replyCv_.notify_all();
}
