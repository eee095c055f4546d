/*
 * Supplies the graph's fallback reference clock. CSystemClock reports the steady clock in 100-ns
 * units, and the two factories create it either as a class instance or as a ready IReferenceClock.
 */
#include "platform/dshow/SystemClock.h"

#include <chrono>

REFERENCE_TIME SystemReferenceTime() {
    using namespace std::chrono;
    // Nanoseconds divided by 100 give REFERENCE_TIME units, truncating the remainder; for example,
    // 1,550 ns reads as 15.
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

CSystemClock::CSystemClock(const char* name, IUnknown* outer, HRESULT* phr) : CBaseReferenceClock(name, outer, phr) {}

CUnknown* CSystemClock::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* c = new (std::nothrow) CSystemClock("System clock", outer, phr);
    if (!c && phr) *phr = E_OUTOFMEMORY;
    return c;
}

REFERENCE_TIME CSystemClock::GetPrivateTime() { return SystemReferenceTime(); }

HRESULT CreateSystemClock(IReferenceClock** clock) {
    if (!clock) return E_POINTER;
    HRESULT hr = S_OK;
    auto* c = new (std::nothrow) CSystemClock("System clock", nullptr, &hr);
    if (!c) return E_OUTOFMEMORY;
    return c->NonDelegatingQueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(clock));
}
