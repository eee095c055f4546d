// The message layer in a process without a QCoreApplication (plain tests):
// the first thread is the main thread, PumpMessages dispatches the queue and
// timers run through AdvanceClock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

#include "WinTestSupport.h"

using namespace win;
using wintest::ManualClockScope;
using wintest::PumpUntil;
using wintest::RecordingTarget;

TEST(NoApplication, MessagesAndTimersWorkWithoutAnEventLoop) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_TRUE(IsMainThread());

    RecordingTarget t([](UINT msg, WPARAM w, LPARAM) -> LRESULT { return msg == WM_USER ? LRESULT(w) * 2 : 0; });
    bool workerIsMain = true;
    LRESULT sent = 0;
    Event done(true, false);
    std::thread worker([&] {
        workerIsMain = IsMainThread();
        PostMessage(t.Hwnd(), WM_USER + 1, 0, 0);
        sent = SendMessage(t.Hwnd(), WM_USER, 21, 0);
        done.Set();
    });
    EXPECT_TRUE(PumpUntil([&] { return done.IsSet(); }));
    worker.join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_EQ(sent, 42);
    EXPECT_EQ(t.Count(), 2u);

    ManualClockScope scope(0);
    int fired = 0;
    RecordingTarget timed([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_TIMER) ++fired;
        return 0;
    });
    SetTimer(timed.Hwnd(), 1, 200);
    AdvanceClock(scope.clock, 1000);
    EXPECT_EQ(fired, 5);
}
