/*
 * Keeps clock time and the advise list for a reference clock. Now() clamps GetPrivateTime so the
 * result never drops below lastTime_, using timeMutex_. The advise map, cookies and wake flags are
 * guarded by mutex_. AddAdvise starts the worker thread lazily on the first advise. The worker
 * repeatedly reads the time outside mutex_, sets due events, moves periodic advises forward, and
 * sleeps until the nearest due time, a poll interval, a trigger or quit.
 */
#include "platform/dshow/BaseReferenceClock.h"

#include <algorithm>

CBaseReferenceClock::CBaseReferenceClock(const char* name, IUnknown* outer, HRESULT* phr) : CUnknown(name, outer, phr) {}

CBaseReferenceClock::~CBaseReferenceClock() { StopAdviseThread(); }

void CBaseReferenceClock::StopAdviseThread() {
    std::thread t;
    {
        std::lock_guard lock(mutex_);
        // quit_ stays true afterwards, so any later AddAdvise returns E_UNEXPECTED.
        quit_ = true;
        cv_.notify_all();
        // The thread is moved out and joined after unlocking, because the worker needs mutex_ to
        // leave its wait and finish.
        t = std::move(worker_);
    }
    if (t.joinable()) t.join();
}

HRESULT CBaseReferenceClock::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IReferenceClock) return GetInterface(static_cast<IReferenceClock*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

REFERENCE_TIME CBaseReferenceClock::Now() {
    const REFERENCE_TIME t = GetPrivateTime();
    std::lock_guard lock(timeMutex_);
    // For example, if the last value returned was 500 and the private time reads 300, the call
    // returns 500 again.
    lastTime_ = std::max(lastTime_, t);
    return lastTime_;
}

HRESULT CBaseReferenceClock::GetTime(REFERENCE_TIME* time) {
    if (!time) return E_POINTER;
    *time = Now();
    return S_OK;
}

HRESULT CBaseReferenceClock::AddAdvise(REFERENCE_TIME due, REFERENCE_TIME period, Event* event, DWORD_PTR* cookie) {
    if (!event || !cookie) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (quit_) return E_UNEXPECTED;
    // The thread is created only on the first advise, and never again after StopAdviseThread.
    if (!worker_.joinable()) worker_ = std::thread([this] { Worker(); });
    *cookie = nextCookie_++;
    advises_[*cookie] = Advise{due, period, event};
    // Setting the flag satisfies the worker's wait predicate, so it rescans and can pick up a due
    // time earlier than the one it was sleeping for.
    triggered_ = true;
    cv_.notify_all();
    return S_OK;
}

HRESULT CBaseReferenceClock::AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, Event* event, DWORD_PTR* cookie) {
    if (baseTime < 0 || streamTime < 0) return E_INVALIDARG;
    // For example, a base of 1,000,000 and a stream time of 500,000 give a due time of 1,500,000.
    return AddAdvise(baseTime + streamTime, 0, event, cookie);
}

HRESULT CBaseReferenceClock::AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, Event* event, DWORD_PTR* cookie) {
    if (startTime < 0 || periodTime <= 0) return E_INVALIDARG;
    return AddAdvise(startTime, periodTime, event, cookie);
}

HRESULT CBaseReferenceClock::Unadvise(DWORD_PTR cookie) {
    std::lock_guard lock(mutex_);
    return advises_.erase(cookie) ? S_OK : S_FALSE;
}

void CBaseReferenceClock::TriggerThread() {
    std::lock_guard lock(mutex_);
    triggered_ = true;
    cv_.notify_all();
}

std::size_t CBaseReferenceClock::PendingAdvises() const {
    std::lock_guard lock(mutex_);
    return advises_.size();
}

void CBaseReferenceClock::Worker() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        // The flag is cleared before the scan, so a trigger arriving during the scan causes
        // another pass.
        triggered_ = false;
        // The private time is read outside our lock: a device clock may take its own locks.
        lock.unlock();
        const REFERENCE_TIME now = Now();
        lock.lock();
        // Quit may have been requested while the lock was released.
        if (quit_) break;
        REFERENCE_TIME next = -1;
        for (auto it = advises_.begin(); it != advises_.end();) {
            Advise& a = it->second;
            if (a.due <= now) {
                a.event->Set();  // under the lock: after Unadvise returns, never again
                if (a.period == 0) {
                    it = advises_.erase(it);
                    continue;
                }
                // A periodic advise fires once for a jump over several periods.
                a.due += ((now - a.due) / a.period + 1) * a.period;
            }
            next = next < 0 ? a.due : std::min(next, a.due);
            ++it;
        }
        // Sleep at most one poll interval, less when the next due time is near on a clock
        // that runs like system time; a trigger or a new advise wakes us early.
        auto wait = PollInterval();
        // Dividing by 10 turns 100-ns units into microseconds, and the +1 keeps the wait above
        // zero. For example, a gap of 25 units gives a 3 µs wait instead of 2.
        if (next >= 0) wait = std::min(wait, std::chrono::microseconds((next - now) / 10 + 1));
        cv_.wait_for(lock, wait, [&] { return quit_ || triggered_; });
    }
}
