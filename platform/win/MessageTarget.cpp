/*
 * Ties each target's handle to the main-thread queue from construction until Close, and tells
 * whether the calling thread is the main one.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/win/MainThreadObject.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Messages.h"

namespace win {

MessageTarget::MessageTarget() : hwnd_(detail::MessageQueue::Instance().Register(this)) {}

// Close may run twice (from a subclass destructor, then from this one); Unregister handles the
// repeat once the target is already closed.
MessageTarget::~MessageTarget() { Close(); }

void MessageTarget::Close() { detail::MessageQueue::Instance().Unregister(hwnd_); }

bool IsWindow(HWND hwnd) { return hwnd != 0 && detail::MessageQueue::Instance().IsAlive(hwnd); }

bool IsMainThread() {
    bool known;
    const bool main = detail::MainThreadObject::IsCurrentThreadMain(&known);
    if (known) return main;
    // Before the application object exists: the process's first thread.
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

}  // namespace win
