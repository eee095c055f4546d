// CBaseReferenceClock: a reference clock whose time a subclass supplies
// (GetPrivateTime), with advise requests served by a thread of its own. A
// one-shot advise sets its event once the clock reaches base + stream time; a
// periodic one at its start time and every period after it, until Unadvise.
//
// A device clock (a sound renderer driven by its play cursor) derives from
// it: GetPrivateTime reads the cursor, and the device thread calls
// TriggerThread() after the cursor moved so that due advises fire at once.
// Without a trigger the advise thread looks again every PollInterval() of
// system time, since a device clock need not run at the system's speed.
//
// GetTime never goes backwards: a private time below the last one returned
// reads as the last one (a cursor that restarts does not rewind the graph).
//
// The advise thread calls GetPrivateTime; a subclass whose GetPrivateTime
// uses its own members calls StopAdviseThread() first in its destructor.
#pragma once
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/dshow/StreamInterfaces.h"

class CBaseReferenceClock : public CUnknown, public IReferenceClock {
public:
    CBaseReferenceClock(const char* name, IUnknown* outer, HRESULT* phr);
    ~CBaseReferenceClock() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IReferenceClock. Times are in 100-ns units; E_INVALIDARG for negative
    // times or a period <= 0, E_POINTER for a null event or cookie.
    HRESULT GetTime(REFERENCE_TIME* time) override;
    HRESULT AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, Event* event, DWORD_PTR* cookie) override;
    HRESULT AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, Event* event, DWORD_PTR* cookie) override;
    // S_OK when the advise was pending; afterwards its event is never set again.
    HRESULT Unadvise(DWORD_PTR cookie) override;

    // Wakes the advise thread to compare the due times with the clock now
    // (any thread, cheap; call it after the private time moved).
    void TriggerThread();
    // Advises still pending (for tests and diagnostics).
    std::size_t PendingAdvises() const;

protected:
    // The clock's own time in 100-ns units (any thread).
    virtual REFERENCE_TIME GetPrivateTime() = 0;
    // How long (system time) the advise thread sleeps when nothing triggers it.
    virtual std::chrono::microseconds PollInterval() const { return std::chrono::milliseconds(10); }
    // Ends the advise thread; pending advises stay but no longer fire.
    void StopAdviseThread();

private:
    struct Advise {
        REFERENCE_TIME due;
        REFERENCE_TIME period;  // 0: once
        Event* event;
    };
    void Worker();
    HRESULT AddAdvise(REFERENCE_TIME due, REFERENCE_TIME period, Event* event, DWORD_PTR* cookie);
    REFERENCE_TIME Now();

    std::mutex timeMutex_;
    REFERENCE_TIME lastTime_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<DWORD_PTR, Advise> advises_;
    DWORD_PTR nextCookie_ = 1;
    bool triggered_ = false;
    bool quit_ = false;
    std::thread worker_;
};
