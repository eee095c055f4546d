// Waits that keep the main thread's messages flowing. They never block on an
// empty queue: each slice is a plain wait, followed by one pass over what is
// pending. A quit request (QCoreApplication::quit or exit) met while pumping
// stays with the outer event loop, which ends when control returns to it.
#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <thread>

#include "platform/win/MessageQueue.h"
#include "platform/win/Messages.h"

namespace win {

void PumpMessages() {
    if (!IsMainThread()) return;  // only the main thread has messages
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    detail::MessageQueue::Instance().DispatchPending();
}

void WaitWithMessageLoop(DWORD ms, int count) {
    for (int i = 0; i < std::max(count, 1); ++i) {
        std::this_thread::sleep_for(Milliseconds(ms));
        PumpMessages();
    }
}

bool WaitForObjectWithMessageLoop(const Event& ev, DWORD ms, std::optional<Milliseconds> deadline) {
    // A zero slice would spin; one millisecond keeps the thread responsive.
    const std::uint64_t slice = std::max<DWORD>(ms, 1);
    std::optional<std::uint64_t> end;
    if (deadline) end = Clock::Current().NowMs() + static_cast<std::uint64_t>(std::max<Milliseconds::rep>(deadline->count(), 0));
    for (;;) {
        std::uint64_t wait = slice;
        if (end) {
            std::uint64_t now = Clock::Current().NowMs();
            if (now >= *end) return ev.Wait(Milliseconds(0));
            wait = std::min(slice, *end - now);
        }
        if (ev.Wait(Milliseconds(wait))) return true;
        PumpMessages();
    }
}

}  // namespace win
