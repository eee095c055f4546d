#include "platform/dshow/SystemClock.h"

#include <chrono>

REFERENCE_TIME SystemReferenceTime() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

CSystemClock::CSystemClock(const char* name, IUnknown* outer, HRESULT* phr) : CUnknown(name, outer, phr) {}

CSystemClock::~CSystemClock() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        cv_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
}

CUnknown* CSystemClock::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* c = new (std::nothrow) CSystemClock("System clock", outer, phr);
    if (!c && phr) *phr = E_OUTOFMEMORY;
    return c;
}

HRESULT CSystemClock::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IReferenceClock) return GetInterface(static_cast<IReferenceClock*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSystemClock::GetTime(REFERENCE_TIME* time) {
    if (!time) return E_POINTER;
    *time = SystemReferenceTime();
    return S_OK;
}

HRESULT CSystemClock::AddAdvise(REFERENCE_TIME due, REFERENCE_TIME period, Event* event, DWORD_PTR* cookie) {
    if (!event || !cookie) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (!worker_.joinable()) worker_ = std::thread([this] { Worker(); });
    *cookie = nextCookie_++;
    advises_[*cookie] = Advise{due, period, event};
    cv_.notify_all();
    return S_OK;
}

HRESULT CSystemClock::AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, Event* event, DWORD_PTR* cookie) {
    if (baseTime < 0 || streamTime < 0) return E_INVALIDARG;
    return AddAdvise(baseTime + streamTime, 0, event, cookie);
}

HRESULT CSystemClock::AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, Event* event, DWORD_PTR* cookie) {
    if (startTime < 0 || periodTime <= 0) return E_INVALIDARG;
    return AddAdvise(startTime, periodTime, event, cookie);
}

HRESULT CSystemClock::Unadvise(DWORD_PTR cookie) {
    std::lock_guard lock(mutex_);
    return advises_.erase(cookie) ? S_OK : S_FALSE;
}

void CSystemClock::Worker() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        const REFERENCE_TIME now = SystemReferenceTime();
        REFERENCE_TIME next = now + UNITS;  // look again within a second at the latest
        for (auto it = advises_.begin(); it != advises_.end();) {
            Advise& a = it->second;
            if (a.due <= now) {
                a.event->Set();
                if (a.period > 0) {
                    while (a.due <= now) a.due += a.period;
                } else {
                    it = advises_.erase(it);
                    continue;
                }
            }
            next = std::min(next, a.due);
            ++it;
        }
        cv_.wait_for(lock, std::chrono::microseconds((next - now) / 10 + 1));
    }
}

HRESULT CreateSystemClock(IReferenceClock** clock) {
    if (!clock) return E_POINTER;
    HRESULT hr = S_OK;
    auto* c = new (std::nothrow) CSystemClock("System clock", nullptr, &hr);
    if (!c) return E_OUTOFMEMORY;
    return c->NonDelegatingQueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(clock));
}
