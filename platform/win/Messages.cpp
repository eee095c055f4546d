/*
 * Win32-style entry points that route a message into the main-thread queue, into another process's
 * mailbox, or straight into WindowProc on the main thread, plus C-linkage wrappers for plug-ins.
 */
#include "platform/win/Messages.h"


#include <unistd.h>

#include "platform/win/MessageQueue.h"
#include "platform/win/ProcessWindows.h"
#include "platform/win/TimerService.h"

namespace win {

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsProcessHandle(hwnd)) {
        // A process handle of this process resolves to its exported window. When that slot is
        // empty the post fails instead of going to this process's own mailbox, while a handle of
        // another process goes to that process's mailbox.
        if (const HWND local = LocalWindowOf(hwnd); local != 0) hwnd = local;
        else return ProcessOfHandle(hwnd) != static_cast<int>(getpid()) && PostToProcess(hwnd, msg, wParam, lParam);
    }
    return detail::MessageQueue::Instance().Post(hwnd, msg, wParam, lParam);
}

SendResult SendMessageEx(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result,
                         const Event* cancel) {
    auto& queue = detail::MessageQueue::Instance();
    if (!IsMainThread()) return queue.SendFromWorker(hwnd, msg, wParam, lParam, result, cancel);
    // On the main thread, cancel is checked only here: the call then runs at once and cannot be
    // interrupted.
    if (cancel && cancel->IsSet()) return SendResult::Cancelled;
    LRESULT r = 0;
    if (!queue.Call(hwnd, msg, wParam, lParam, &r)) return SendResult::TargetGone;
    if (result) *result = r;
    return SendResult::Handled;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // result stays 0 when the target is gone, since the outcome itself is ignored.
    SendMessageEx(hwnd, msg, wParam, lParam, &result);
    return result;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms) {
    if (id == 0) return 0;  // 0 is the failure result, so it cannot name a timer
    return detail::TimerService::Instance().Set(hwnd, id, ms) ? id : 0;
}

bool KillTimer(HWND hwnd, UINT_PTR id) { return detail::TimerService::Instance().Kill(hwnd, id); }

void AdvanceClock(ManualClock& clock, std::uint64_t ms) { detail::TimerService::Instance().Advance(clock, ms); }

}  // namespace win

// The window layer of the host program, found by plug-ins (which link no Qt)
// through the dynamic symbol table: see platform/base/WindowMessenger.h.
extern "C" __attribute__((visibility("default"))) int LxWinPostMessage(HWND hwnd, UINT msg, WPARAM wParam,
                                                                      LPARAM lParam) {
    // The bool result crosses the C boundary as 1 or 0.
    return win::PostMessage(hwnd, msg, wParam, lParam) ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) LRESULT LxWinSendMessage(HWND hwnd, UINT msg, WPARAM wParam,
                                                                          LPARAM lParam) {
    return win::SendMessage(hwnd, msg, wParam, lParam);
}

extern "C" __attribute__((visibility("default"))) int LxWinMessageBox(const char16_t* text, const char16_t* caption,
                                                                     UINT type) {
    // Null texts become empty ones, and the box has no owner.
    return win::MessageBox(0, text ? text : u"", caption ? caption : u"", type);
}
