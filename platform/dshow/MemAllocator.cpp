/*
 * A pool of media samples behind IMemAllocator. SetProperties rounds a request into granted
 * properties, and Commit then calls the subclass's Alloc to fill all_ and free_. GetBuffer waits
 * on freeCv_ for a free sample, and ReleaseBuffer gives it back. Each sample handed out also holds
 * a reference on the owner. Decommit wakes every waiter; the pool is freed at once when all
 * samples are back, otherwise by the ReleaseBuffer that returns the last one. Every access to the
 * pool state is made under mutex_.
 */
#include "platform/dshow/MemAllocator.h"

#include <cstring>

CBaseAllocator::CBaseAllocator(const char* name, IUnknown* outer, HRESULT* phr) : CUnknown(name, outer, phr) {}

CBaseAllocator::~CBaseAllocator() {
    for (CMediaSample* s : all_) delete s;
}

HRESULT CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseAllocator::GrantProperties(const ALLOCATOR_PROPERTIES& request, ALLOCATOR_PROPERTIES* actual) {
    // The alignment must be a positive power of two: x & (x-1) is zero only for those.
    if (request.cbAlign <= 0 || (request.cbAlign & (request.cbAlign - 1)) != 0) return VFW_E_BADALIGN;
    if (request.cBuffers < 0 || request.cbBuffer < 0 || request.cbPrefix < 0) return E_INVALIDARG;
    ALLOCATOR_PROPERTIES granted = request;
    granted.cBuffers = std::max<long>(1, request.cBuffers);
    // Rounds prefix plus buffer up to a multiple of the alignment. Example: align 16, buffer 100
    // and prefix 8 give 108, padded to 112, so cbBuffer becomes 104. A request for 0 buffers is
    // granted 1.
    long total = std::max<long>(1, request.cbBuffer) + request.cbPrefix;
    long remainder = total % request.cbAlign;
    if (remainder != 0) total += request.cbAlign - remainder;
    granted.cbBuffer = total - request.cbPrefix;
    *actual = granted;
    return S_OK;
}

HRESULT CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
    if (!request || !actual) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (committed_) return VFW_E_ALREADY_COMMITTED;
    // Properties can change only while no sample is out.
    if (free_.size() != all_.size()) return VFW_E_BUFFERS_OUTSTANDING;
    ALLOCATOR_PROPERTIES granted;
    HRESULT hr = GrantProperties(*request, &granted);
    if (FAILED(hr)) return hr;
    props_ = granted;
    propsSet_ = true;
    // Marks the pool as stale, so the next Commit rebuilds it.
    changed_ = true;
    *actual = granted;
    return S_OK;
}

HRESULT CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
    if (!props) return E_POINTER;
    std::lock_guard lock(mutex_);
    *props = props_;
    return S_OK;
}

HRESULT CBaseAllocator::Commit() {
    std::lock_guard lock(mutex_);
    if (committed_) return S_OK;
    if (!propsSet_) return VFW_E_SIZENOTSET;
    // A Commit made while samples from the last Decommit are still out cancels the pending free
    // and keeps the existing pool.
    if (decommitInProgress_) {
        // Samples are still out from the last run: keep the pool.
        decommitInProgress_ = false;
        committed_ = true;
        return S_OK;
    }
    if (changed_ || all_.empty()) {
        if (!all_.empty()) Free();
        HRESULT hr = Alloc();
        if (FAILED(hr)) return hr;
        changed_ = false;
    }
    committed_ = true;
    return S_OK;
}

HRESULT CBaseAllocator::Decommit() {
    std::lock_guard lock(mutex_);
    if (!committed_) return S_OK;
    committed_ = false;
    decommitInProgress_ = true;
    // Waiters in GetBuffer wake, see committed_ false and return VFW_E_NOT_COMMITTED.
    freeCv_.notify_all();
    FreeIfIdleLocked();
    return S_OK;
}

void CBaseAllocator::FreeIfIdleLocked() {
    // Frees only once every sample is back in free_; until then, ReleaseBuffer retries through
    // this same check.
    if (decommitInProgress_ && free_.size() == all_.size()) {
        decommitInProgress_ = false;
        Free();
    }
}

HRESULT CBaseAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) {
    if (!sample) return E_POINTER;
    *sample = nullptr;
    CMediaSample* s = nullptr;
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!committed_) return VFW_E_NOT_COMMITTED;
            if (!free_.empty()) break;
            // With AM_GBF_NOWAIT, an empty pool fails at once instead of waiting.
            if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
            freeCv_.wait(lock);
        }
        s = free_.back();
        free_.pop_back();
        s->ResetForReuse();
    }
    // Every sample out holds the allocator alive.
    GetOwner()->AddRef();
    // An end time is set only together with a start time.
    if (start && end) s->SetTime(start, end);
    else if (start) s->SetTime(start, nullptr);
    if (flags & AM_GBF_PREVFRAMESKIPPED) s->SetDiscontinuity(TRUE);
    s->AddRef();
    *sample = s;
    return S_OK;
}

HRESULT CBaseAllocator::ReleaseBuffer(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    {
        std::lock_guard lock(mutex_);
        auto* s = static_cast<CMediaSample*>(sample);
        // The sample is cleared before it re-enters free_, so GetBuffer never hands out old flags,
        // times or type.
        s->ResetForReuse();
        free_.push_back(s);
        freeCv_.notify_one();
        FreeIfIdleLocked();
    }
    GetOwner()->Release();  // may delete this allocator
    return S_OK;
}

bool CBaseAllocator::IsCommitted() const {
    std::lock_guard lock(mutex_);
    return committed_;
}

long CBaseAllocator::OutstandingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<long>(all_.size() - free_.size());
}

CMemAllocator::CMemAllocator(const char* name, IUnknown* outer, HRESULT* phr) : CBaseAllocator(name, outer, phr) {}

CMemAllocator::~CMemAllocator() {
    // Frees under the lock here because the base destructor only deletes what is left in all_.
    std::lock_guard lock(mutex_);
    Free();
}

CUnknown* CMemAllocator::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* a = new (std::nothrow) CMemAllocator("CMemAllocator", outer, phr);
    if (!a && phr) *phr = E_OUTOFMEMORY;
    return a;
}

HRESULT CMemAllocator::Alloc() {
    const long align = props_.cbAlign;
    // The extra align bytes are room to move the data start up to the next aligned address after
    // the prefix.
    const std::size_t blockSize = std::size_t(props_.cbPrefix) + std::size_t(props_.cbBuffer) + std::size_t(align);
    for (long i = 0; i < props_.cBuffers; ++i) {
        std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[blockSize]);
        if (!block) {
            // On failure every sample made so far is released as well, so the pool is left empty.
            Free();
            return E_OUTOFMEMORY;
        }
        std::memset(block.get(), 0, blockSize);
        auto base = reinterpret_cast<std::uintptr_t>(block.get()) + std::uintptr_t(props_.cbPrefix);
        // Rounds base up to a multiple of align; for align 16 at most 15 bytes are skipped, which
        // the extra bytes cover.
        std::uintptr_t aligned = (base + std::uintptr_t(align - 1)) & ~std::uintptr_t(align - 1);
        auto* sample = new (std::nothrow) CMediaSample(this, reinterpret_cast<BYTE*>(aligned), props_.cbBuffer);
        if (!sample) {
            Free();
            return E_OUTOFMEMORY;
        }
        blocks_.push_back(std::move(block));
        all_.push_back(sample);
        free_.push_back(sample);
    }
    return S_OK;
}

void CMemAllocator::Free() {
    for (CMediaSample* s : all_) delete s;
    all_.clear();
    free_.clear();
    blocks_.clear();
}

HRESULT CreateMemoryAllocator(IMemAllocator** allocator) {
    if (!allocator) return E_POINTER;
    HRESULT hr = S_OK;
    auto* a = new (std::nothrow) CMemAllocator("CMemAllocator", nullptr, &hr);
    if (!a) return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete a;
        return hr;
    }
    // The query supplies the one reference the caller receives.
    return a->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(allocator));
}
