// The object through which other threads reach the main thread (internal to
// platform/win). It is created on the thread of the QCoreApplication while
// that is constructed, and no Qt object ever crosses threads: other threads
// set an eventfd Event that a socket notifier of this object watches. It
// drains the message queue when woken and owns the one QTimer of the timers.
#pragma once
#include <QObject>
#include <atomic>

#include "platform/base/Event.h"

class QSocketNotifier;
class QTimer;

namespace win::detail {

class MainThreadObject final : public QObject {
public:
    // The object; nullptr before the QCoreApplication exists. Any thread.
    static MainThreadObject* Get();
    // Creates the object; only ever called on the thread of the QCoreApplication.
    static void CreateOnMainThread();
    // True on that thread; false when it is not known yet.
    static bool IsCurrentThreadMain(bool* known);

    // Both may be called from any thread.
    void PostWake();
    void PostRearm();

    // Main thread: sleeps the timer until delayMs from now; negative stops it.
    void ArmTimer(long long delayMs);

private:
    MainThreadObject();
    void OnWoken();

    Event wake_{false, false};
    std::atomic<bool> rearm_{false};
    QSocketNotifier* notifier_;
    QTimer* timer_;
};

}  // namespace win::detail
