// Timers by id per target on the replaceable clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "WinTestSupport.h"

using namespace win;
using namespace std::chrono_literals;
using wintest::ManualClockScope;
using wintest::RecordingTarget;

namespace {

struct Firing {
    UINT_PTR id;
    std::uint64_t atMs;
    bool operator==(const Firing&) const = default;
};

// Records (timer id, clock time) of every WM_TIMER.
class TimerLog {
public:
    // The clock time is read at dispatch, so a firing logged at its due time shows that the clock
    // stood at that time when the timer fired.
    LRESULT operator()(UINT msg, WPARAM w, LPARAM) {
        if (msg == WM_TIMER) firings.push_back({w, Clock::Current().NowMs()});
        return 0;
    }
    std::vector<Firing> firings;
};

}  // namespace

TEST(Timer, FiresEveryDueTimerAtItsOwnTimeInOrder) {
    ManualClockScope scope(0);
    TimerLog log;
    RecordingTarget t(std::ref(log));
    ASSERT_EQ(SetTimer(t.Hwnd(), 1, 200), 1u);
    ASSERT_EQ(SetTimer(t.Hwnd(), 2, 300), 2u);
    // Timer 1 is due at 200, 400 and so on up to 1000, timer 2 at 300, 600 and 900. At 600 both
    // are due and timer 1 fires first because it was started first.
    AdvanceClock(scope.clock, 1000);
    // Timers due together fire in the order they were started.
    EXPECT_EQ(log.firings, (std::vector<Firing>{
                               {1, 200}, {2, 300}, {1, 400}, {1, 600}, {2, 600}, {1, 800}, {2, 900}, {1, 1000}}));
    // The clock ends exactly at the requested time, not at the last firing.
    EXPECT_EQ(scope.clock.NowMs(), 1000u);
    EXPECT_TRUE(IsMainThread());
    EXPECT_FALSE(t.SawOffMainThread());
}

TEST(Timer, RestartKillAndClose) {
    ManualClockScope scope(0);
    TimerLog log;
    RecordingTarget t(std::ref(log));
    const HWND hwnd = t.Hwnd();

    SetTimer(hwnd, 7, 500);
    AdvanceClock(scope.clock, 300);
    // Restarting at 300 moves the next firing to 800. 499 ms later, at 799, nothing has fired; the
    // next millisecond fires it.
    SetTimer(hwnd, 7, 500);  // restarts: next firing 500 ms from now
    AdvanceClock(scope.clock, 499);
    EXPECT_TRUE(log.firings.empty());
    AdvanceClock(scope.clock, 1);
    EXPECT_EQ(log.firings, (std::vector<Firing>{{7, 800}}));

    EXPECT_TRUE(KillTimer(hwnd, 7));
    // The first kill removed the id, so the second finds nothing and returns false.
    EXPECT_FALSE(KillTimer(hwnd, 7));
    AdvanceClock(scope.clock, 2000);
    EXPECT_EQ(log.firings.size(), 1u);

    SetTimer(hwnd, 1, 100);
    SetTimer(hwnd, 2, 100);
    t.Close();  // kills both
    AdvanceClock(scope.clock, 1000);
    EXPECT_EQ(log.firings.size(), 1u);
    // A closed target takes no timers: SetTimer returns 0 and KillTimer finds nothing to kill.
    EXPECT_EQ(SetTimer(hwnd, 3, 100), 0u);
    EXPECT_FALSE(KillTimer(hwnd, 1));
}

TEST(Timer, RefusesIdZeroAndRaisesTinyPeriods) {
    ManualClockScope scope(0);
    TimerLog log;
    RecordingTarget t(std::ref(log));
    // Id 0 is refused because 0 is also SetTimer's failure result.
    EXPECT_EQ(SetTimer(t.Hwnd(), 0, 100), 0u);
    EXPECT_EQ(SetTimer(t.Hwnd(), 5, 0), 5u);  // a zero period would hold the thread
    AdvanceClock(scope.clock, 100);
    // Ten firings in 100 ms means the zero period was raised to 10 ms.
    EXPECT_EQ(log.firings.size(), 10u);
}

TEST(Timer, HandlerCanRestartOrKillItsOwnTimer) {
    ManualClockScope scope(0);
    std::vector<Firing> firings;
    HWND hwnd = 0;
    RecordingTarget t([&](UINT msg, WPARAM id, LPARAM) -> LRESULT {
        if (msg != WM_TIMER) return 0;
        firings.push_back({id, Clock::Current().NowMs()});
        // The restart at 100 gives firings at 400 and 700. The kill on the third firing means
        // nothing follows in the remaining 1300 ms.
        if (firings.size() == 1) SetTimer(hwnd, id, 300);
        if (firings.size() == 3) KillTimer(hwnd, id);
        return 0;
    });
    hwnd = t.Hwnd();
    SetTimer(hwnd, 4, 100);
    AdvanceClock(scope.clock, 2000);
    EXPECT_EQ(firings, (std::vector<Firing>{{4, 100}, {4, 400}, {4, 700}}));
}

TEST(Timer, ThirtySecondScenarioRunsInMilliseconds) {
    ManualClockScope scope(0);
    // A 200-ms position tick that posts a follow-up message, and a one-second
    // timer that stops itself after five firings.
    int ticks = 0, seconds = 0, followUps = 0;
    HWND hwnd = 0;
    RecordingTarget t([&](UINT msg, WPARAM id, LPARAM) -> LRESULT {
        if (msg == WM_USER) ++followUps;
        if (msg != WM_TIMER) return 0;
        if (id == 1) {
            ++ticks;
            PostMessage(hwnd, WM_USER, 0, 0);
        } else if (++seconds == 5) {
            KillTimer(hwnd, 2);
        }
        return 0;
    });
    hwnd = t.Hwnd();
    SetTimer(hwnd, 1, 200);
    SetTimer(hwnd, 2, 1000);
    const auto started = std::chrono::steady_clock::now();
    AdvanceClock(scope.clock, 30000);
    const auto took = std::chrono::steady_clock::now() - started;
    // 30000 / 200 gives 150 ticks. Timer 2 fires at 1000 through 5000 and is killed on its fifth
    // firing.
    EXPECT_EQ(ticks, 150);
    EXPECT_EQ(seconds, 5);
    EXPECT_EQ(followUps, 150);  // each posted message ran before the next tick
    EXPECT_LT(took, 5s);        // far below the 30 s of the scenario
}

TEST(Timer, TimersStartedUnderAnotherClockRestartOnTheNewOne) {
    TimerLog log;
    RecordingTarget t(std::ref(log));
    // This timer is started before the ManualClock is installed. It restarts from the manual
    // clock's 0, giving 250 and 500 within 600 ms.
    SetTimer(t.Hwnd(), 3, 250);  // started on the steady clock
    ManualClockScope scope(0);
    AdvanceClock(scope.clock, 600);
    EXPECT_EQ(log.firings, (std::vector<Firing>{{3, 250}, {3, 500}}));
}

TEST(Timer, TimerStartedByAWorkerFiresOnTheMainThread) {
    ManualClockScope scope(0);
    std::atomic<bool> onMain{true};
    int fired = 0;
    RecordingTarget t([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_TIMER) {
            ++fired;
            if (!IsMainThread()) onMain = false;
        }
        return 0;
    });
    // SetTimer is called from a worker, but the WM_TIMER messages must still reach the handler on
    // the main thread.
    std::thread worker([&] { SetTimer(t.Hwnd(), 9, 100); });
    worker.join();
    // 300 / 100 gives three firings.
    AdvanceClock(scope.clock, 300);
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(onMain);
}

TEST(Timer, RunsOnTheSystemClockThroughTheEventLoop) {
    Event thirdFiring(true, false);
    int fired = 0;
    RecordingTarget t([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_TIMER && ++fired == 3) thirdFiring.Set();
        return 0;
    });
    SetTimer(t.Hwnd(), 1, 20);
    EXPECT_TRUE(WaitForObjectWithMessageLoop(thirdFiring, 5, 10s));
    KillTimer(t.Hwnd(), 1);
    const int afterKill = fired;
    // After the kill, more pumping must bring no further WM_TIMER.
    WaitWithMessageLoop(10, 6);
    EXPECT_EQ(fired, afterKill);
}
