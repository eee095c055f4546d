// The reference-clock base: one-shot and periodic advises fire when the
// clock's own time reaches them, never after Unadvise, and the time never
// runs backwards.
#include <gtest/gtest.h>

#include "support/ManualClock.h"
#include "platform/dshow/SystemClock.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 30s;

// Moves the clock to t and returns once the advise thread has looked at t:
// a one-shot barrier advise at t has fired.
void MoveTo(CManualClock* clock, REFERENCE_TIME t) {
    Event barrier(true, false);
    DWORD_PTR cookie = 0;
    ASSERT_EQ(clock->AdviseTime(t, 0, &barrier, &cookie), S_OK);
    clock->Set(t);
    ASSERT_TRUE(barrier.Wait(kDeadline));
}

TEST(ReferenceClock, OneShotAndPeriodicAdvisesFireAtTheirTimes) {
    CManualClock* clock = nullptr;
    ComPtr<IReferenceClock> ref = CManualClock::Create(&clock);
    Event once(true, false), periodic(true, false);
    DWORD_PTR onceCookie = 0, periodicCookie = 0;
    ASSERT_EQ(ref->AdviseTime(60, 40, &once, &onceCookie), S_OK);  // due at 100
    ASSERT_EQ(ref->AdvisePeriodic(50, 30, &periodic, &periodicCookie), S_OK);

    struct Step {
        REFERENCE_TIME time;
        bool once;
        bool periodic;
    };
    // Time 100 passes the periodic advise's 80: it fires once and is next due at 110.
    const Step steps[] = {{40, false, false}, {50, false, true}, {79, false, false}, {100, true, true},
                          {109, false, false}, {110, false, true}, {500, false, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        MoveTo(clock, s.time);
        EXPECT_EQ(once.IsSet(), s.once);
        EXPECT_EQ(periodic.IsSet(), s.periodic);
        once.Reset();
        periodic.Reset();
    }
    EXPECT_EQ(ref->Unadvise(onceCookie), S_FALSE);  // a one-shot advise is gone once fired
    EXPECT_EQ(ref->Unadvise(periodicCookie), S_OK);
    MoveTo(clock, 1000);
    EXPECT_FALSE(periodic.IsSet());
    EXPECT_EQ(clock->PendingAdvises(), 0u);
}

TEST(ReferenceClock, RefusesBadArgumentsAndNeverRunsBackwards) {
    CManualClock* clock = nullptr;
    ComPtr<IReferenceClock> ref = CManualClock::Create(&clock);
    Event e(true, false);
    DWORD_PTR cookie = 0;
    EXPECT_EQ(ref->AdviseTime(-1, 0, &e, &cookie), E_INVALIDARG);
    EXPECT_EQ(ref->AdvisePeriodic(0, 0, &e, &cookie), E_INVALIDARG);
    EXPECT_EQ(ref->AdviseTime(0, 0, nullptr, &cookie), E_POINTER);
    EXPECT_EQ(ref->Unadvise(12345), S_FALSE);

    clock->Set(1000);
    REFERENCE_TIME t = 0;
    ASSERT_EQ(ref->GetTime(&t), S_OK);
    EXPECT_EQ(t, 1000);
    clock->Set(400);  // a device cursor that restarted
    ASSERT_EQ(ref->GetTime(&t), S_OK);
    EXPECT_EQ(t, 1000);
    clock->Set(1200);
    ASSERT_EQ(ref->GetTime(&t), S_OK);
    EXPECT_EQ(t, 1200);
}

TEST(ReferenceClock, SystemClockAdvisesOnSystemTime) {
    ComPtr<IReferenceClock> clock;
    ASSERT_EQ(CreateSystemClock(clock.ReleaseAndGetAddressOf()), S_OK);
    REFERENCE_TIME now = 0;
    ASSERT_EQ(clock->GetTime(&now), S_OK);
    Event once(false, false), periodic(false, false);
    DWORD_PTR a = 0, b = 0;
    ASSERT_EQ(clock->AdviseTime(now, 20 * MILLISECONDS, &once, &a), S_OK);
    ASSERT_EQ(clock->AdvisePeriodic(now, 10 * MILLISECONDS, &periodic, &b), S_OK);
    EXPECT_TRUE(once.Wait(kDeadline));
    REFERENCE_TIME after = 0;
    clock->GetTime(&after);
    EXPECT_GE(after, now + 20 * MILLISECONDS);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(periodic.Wait(kDeadline));
    EXPECT_EQ(clock->Unadvise(b), S_OK);
}

}  // namespace
