// The reference clock of a graph when no renderer offers one: the steady
// system clock in 100-ns units, with the advise handling of
// CBaseReferenceClock.
#pragma once
#include "platform/dshow/BaseReferenceClock.h"

class CSystemClock : public CBaseReferenceClock {
public:
    CSystemClock(const char* name, IUnknown* outer, HRESULT* phr);
    ~CSystemClock() override { StopAdviseThread(); }
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

protected:
    REFERENCE_TIME GetPrivateTime() override;
    // Due times are system times: sleep until the next one, waking at least once a second.
    std::chrono::microseconds PollInterval() const override { return std::chrono::seconds(1); }
};

// A new system clock with one reference.
HRESULT CreateSystemClock(IReferenceClock** clock);
// The steady time in 100-ns units that every system clock reads.
REFERENCE_TIME SystemReferenceTime();
