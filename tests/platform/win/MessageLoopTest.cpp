// Waits that keep dispatching the main thread's messages.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>

#include "WinTestSupport.h"

using namespace win;
using namespace std::chrono_literals;
using wintest::ManualClockScope;
using wintest::RecordingTarget;

namespace {
// Whole milliseconds elapsed since start on the steady clock.
std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}
}  // namespace

TEST(MessageLoop, PumpReturnsAtOnceWhenNothingIsPending) {
    // With nothing queued, this call returns at once instead of blocking.
    PumpMessages();
    RecordingTarget t;
    PostMessage(t.Hwnd(), WM_USER, 1, 2);
    PumpMessages();
    EXPECT_EQ(t.Count(), 1u);
}

TEST(MessageLoop, WaitWithCountZeroWaitsOnceAndDispatches) {
    RecordingTarget t;
    PostMessage(t.Hwnd(), WM_USER, 1, 2);
    const auto start = std::chrono::steady_clock::now();
    // A count of 0 still waits once, for 30 ms, and dispatches afterwards.
    WaitWithMessageLoop(30, 0);
    EXPECT_GE(Since(start), 30ms);
    EXPECT_EQ(t.Count(), 1u);
}

TEST(MessageLoop, WaitWithCountDispatchesAfterEveryWait) {
    // A worker posts one message per wait and waits for it to be handled.
    std::atomic<int> handled{0};
    Event ack(false, false);
    // Each handled message sets ack, so the worker posts its next message only after the previous
    // one was dispatched.
    RecordingTarget t([&](UINT, WPARAM, LPARAM) -> LRESULT {
        ++handled;
        ack.Set();
        return 0;
    });
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            PostMessage(t.Hwnd(), WM_USER, 0, i);
            if (!ack.Wait(10s)) return;
        }
    });
    const auto start = std::chrono::steady_clock::now();
    // Ten waits of 20 ms take at least 200 ms, and the worker's three messages are handled between
    // them.
    WaitWithMessageLoop(20, 10);
    EXPECT_GE(Since(start), 200ms);
    worker.join();
    EXPECT_EQ(handled, 3);
}

TEST(MessageLoop, WaitForObjectReturnsOnASignalFromAnotherThreadWhileDispatching) {
    Event ready(true, false);
    Event ack(false, false);
    RecordingTarget t([&](UINT, WPARAM, LPARAM) -> LRESULT {
        ack.Set();
        return 0;
    });
    std::atomic<int> acknowledged{0};
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) {
            PostMessage(t.Hwnd(), WM_USER, 0, i);
            // ack is set only when the main thread dispatches during its wait, so five
            // acknowledgements prove dispatch while waiting.
            if (!ack.Wait(10s)) break;  // handled while the main thread waits
            ++acknowledged;
        }
        ready.Set();
    });
    // No deadline is given, so only the signal ends this wait.
    EXPECT_TRUE(WaitForObjectWithMessageLoop(ready, 5));
    worker.join();
    EXPECT_EQ(acknowledged, 5);
    EXPECT_EQ(t.Count(), 5u);
}

TEST(MessageLoop, WaitForObjectIsFalseWhenTheDeadlinePasses) {
    Event never(true, false);
    RecordingTarget t;
    PostMessage(t.Hwnd(), WM_USER, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    // The message posted before the wait is still dispatched; the 48 ms bound allows for a clock
    // that counts whole milliseconds.
    EXPECT_FALSE(WaitForObjectWithMessageLoop(never, 10, 50ms));
    EXPECT_GE(Since(start), 48ms);  // the clock counts whole milliseconds
    EXPECT_EQ(t.Count(), 1u);

    Event already(true, true);
    // An event that is already set is reported as signalled, even with a zero deadline.
    EXPECT_TRUE(WaitForObjectWithMessageLoop(already, 10, 0ms));
}

TEST(MessageLoop, WaitForObjectDeadlineReadsTheReplacedClock) {
    // The replaced clock is what the wait reads for its deadline, so the handler's 60000 ms
    // advance ends the wait without real time passing.
    ManualClockScope scope;
    Event never(true, false);
    // A message handled during the wait moves the clock past the deadline.
    RecordingTarget t([&](UINT, WPARAM, LPARAM) -> LRESULT {
        // 60000 reaches the 60000 ms deadline exactly, so the next deadline check fails the wait.
        scope.clock.AdvanceBy(60000);
        return 0;
    });
    PostMessage(t.Hwnd(), WM_USER, 0, 0);
    EXPECT_FALSE(WaitForObjectWithMessageLoop(never, 5, 60000ms));
}

TEST(MessageLoop, WaitsOffTheMainThreadDispatchNothing) {
    RecordingTarget t;
    PostMessage(t.Hwnd(), WM_USER, 0, 0);
    Event ev(true, false);
    std::atomic<bool> signalled{false};
    std::thread worker([&] {
        // Off the main thread these waits only wait; the message for the main thread's target
        // stays queued.
        WaitWithMessageLoop(5, 2);
        signalled = WaitForObjectWithMessageLoop(ev, 5, 10s);
    });
    std::this_thread::sleep_for(30ms);
    ev.Set();
    worker.join();
    EXPECT_TRUE(signalled);
    EXPECT_EQ(t.Count(), 0u);  // the message is still the main thread's
    PumpMessages();
    EXPECT_EQ(t.Count(), 1u);
}

TEST(MessageLoop, QuitMetInsideAWaitIsKeptForTheOuterLoop) {
    bool waitFinished = false;
    RecordingTarget t([](UINT msg, WPARAM, LPARAM) -> LRESULT {
        // The quit is requested from a handler that runs inside a nested wait, not from the outer
        // loop.
        if (msg == WM_CLOSE) QCoreApplication::quit();
        return 0;
    });
    int afterQuit = 0;
    QTimer::singleShot(0, [&] {
        PostMessage(t.Hwnd(), WM_CLOSE, 0, 0);
        // WM_CLOSE is dispatched inside this wait; the quit request does not cut the wait short.
        WaitWithMessageLoop(5, 3);
        // Messages still flow after the quit request...
        PostMessage(t.Hwnd(), WM_USER, 0, 0);
        WaitWithMessageLoop(5, 1);
        // One is subtracted for WM_CLOSE, so 1 means the WM_USER posted after the quit was still
        // handled.
        afterQuit = static_cast<int>(t.Count()) - 1;
        waitFinished = true;
    });
    QTimer fallback;
    fallback.setSingleShot(true);
    // The fallback exits with 99 after 10 s, so a lost quit fails the exec check instead of
    // hanging.
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    fallback.start(10000);
    // ...and the outer loop ends as soon as the wait returns to it.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(waitFinished);
    EXPECT_EQ(afterQuit, 1);
}
