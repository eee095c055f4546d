// A reference clock whose time the test sets: every Set wakes the advise
// thread, so advises fire exactly when the test moves the clock past them.
#pragma once
#include <atomic>

#include "platform/dshow/BaseReferenceClock.h"

class CManualClock : public CBaseReferenceClock {
public:
    CManualClock() : CBaseReferenceClock("Manual clock", nullptr, nullptr) {}
    ~CManualClock() override { StopAdviseThread(); }
    static ComPtr<IReferenceClock> Create(CManualClock** raw) {
        *raw = new CManualClock();
        ComPtr<IReferenceClock> c;
        (*raw)->NonDelegatingQueryInterface(IID_IReferenceClock, c.ReleaseAndGetVoidAddress());
        return c;
    }
    void Set(REFERENCE_TIME t) {
        now_ = t;
        TriggerThread();
    }

protected:
    REFERENCE_TIME GetPrivateTime() override { return now_; }

private:
    std::atomic<REFERENCE_TIME> now_{0};
};
