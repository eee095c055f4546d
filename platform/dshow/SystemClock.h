// The reference clock of a graph when no renderer offers one: the steady
// system clock in 100-ns units. Advise requests are served by a thread of its
// own that sets the caller's event when the time comes.
#pragma once
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/dshow/StreamInterfaces.h"

class CSystemClock : public CUnknown, public IReferenceClock {
public:
    CSystemClock(const char* name, IUnknown* outer, HRESULT* phr);
    ~CSystemClock() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    HRESULT GetTime(REFERENCE_TIME* time) override;
    HRESULT AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, Event* event, DWORD_PTR* cookie) override;
    HRESULT AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, Event* event, DWORD_PTR* cookie) override;
    HRESULT Unadvise(DWORD_PTR cookie) override;

private:
    struct Advise {
        REFERENCE_TIME due;
        REFERENCE_TIME period;  // 0: once
        Event* event;
    };
    void Worker();
    HRESULT AddAdvise(REFERENCE_TIME due, REFERENCE_TIME period, Event* event, DWORD_PTR* cookie);

    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<DWORD_PTR, Advise> advises_;
    DWORD_PTR nextCookie_ = 1;
    bool quit_ = false;
    std::thread worker_;
};

// A new system clock with one reference.
HRESULT CreateSystemClock(IReferenceClock** clock);
// The steady time in 100-ns units that every system clock reads.
REFERENCE_TIME SystemReferenceTime();
