/*
 * Tests the event, thread and clock primitives through their return values and timing. Each Event
 * is built as Event(manual-reset, initially set). WaitAny returns the index of the event it took,
 * or -1 on timeout. StoppableThread passes its worker a stop event, which the worker must watch
 * itself. Clock::Replace puts a different source behind GetTickCount until it is given nullptr.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/base/Clock.h"
#include "platform/base/Event.h"
#include "platform/base/Thread.h"

using namespace std::chrono_literals;

TEST(Event, ManualAndAutoReset) {
    Event manual(true, false);
    EXPECT_FALSE(manual.Wait(0ms));
    manual.Set();
    EXPECT_TRUE(manual.Wait(0ms));
    EXPECT_TRUE(manual.Wait(0ms));  // stays set
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0ms));

    Event automatic(false, true);
    EXPECT_TRUE(automatic.Wait(0ms));
    EXPECT_FALSE(automatic.Wait(0ms));  // taken by the first wait

    Event a(true, false), b(false, false);
    b.Set();
    // a is manual and unset, while b is auto-reset and set, so the first call returns 1 and uses
    // up b. On the second call nothing is set, so it times out with -1.
    EXPECT_EQ(WaitAny({&a, &b}, 10ms), 1);
    EXPECT_EQ(WaitAny({&a, &b}, 10ms), -1);
}

TEST(Event, AutoResetReleasesExactlyOneWaiter) {
    Event ev(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (ev.Wait(300ms)) ++woken;
        });
    // The pause lets all four threads block in Wait before Set. The three that are not released
    // time out after 300ms, so woken stays at 1.
    std::this_thread::sleep_for(20ms);
    ev.Set();
    for (auto& t : threads) t.join();
    EXPECT_EQ(woken.load(), 1);
}

TEST(Thread, StopSignalEndsABlockedWorkerPromptly) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, fds), 0);
    StoppableThread t;
    std::atomic<bool> stopped{false};
    t.Start([&](const Event& stop) {
        // The worker waits for fds[0] to become readable. Nothing is ever written to fds[1], so
        // only the stop event can end the wait.
        if (WaitFdOrStop(fds[0], POLLIN, stop) == FdWait::Stopped) stopped = true;
    });
    EXPECT_TRUE(t.Running());
    EXPECT_FALSE(t.Join(20ms));  // still blocked on the socket
    t.RequestStop();
    EXPECT_TRUE(t.Join(1000ms));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(t.Running());
    close(fds[0]);
    close(fds[1]);
}

TEST(Thread, AbandonedWorkerFinishesOnItsOwn) {
    // The worker holds its own shared copy, which keeps the event alive after t leaves its scope.
    auto finished = std::make_shared<Event>(true, false);
    {
        StoppableThread t;
        t.Start([finished](const Event& stop) {
            stop.Wait(2000ms);
            finished->Set();
        });
        // The worker must still reach finished->Set() after t is destroyed at the closing brace.
        // Its stop wait lasts at most 2000ms, and the wait below allows the same.
        t.Abandon();
    }
    EXPECT_TRUE(finished->Wait(2000ms));
}

TEST(Clock, ManualClockReplacesTheTickCount) {
    ManualClock clock(5000);
    Clock::Replace(&clock);
    EXPECT_EQ(GetTickCount(), 5000u);
    // 5000 + 32000 gives the 37000 read next.
    clock.AdvanceBy(32000);
    EXPECT_EQ(GetTickCount(), 37000u);
    Clock::Replace(nullptr);
    // nullptr restores a tick source other than the manual clock.
    EXPECT_NE(GetTickCount(), 37000u);
}
