// Allocators: a pool of media samples with granted properties. GetBuffer
// blocks until a sample is free and fails with VFW_E_NOT_COMMITTED once the
// allocator is decommitted, which is how Stop releases a streaming thread
// waiting for a buffer.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dshow/MediaSample.h"

class CBaseAllocator : public CUnknown, public IMemAllocator {
public:
    CBaseAllocator(const char* name, IUnknown* outer, HRESULT* phr);
    ~CBaseAllocator() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) override;
    HRESULT Commit() override;
    HRESULT Decommit() override;
    HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) override;
    HRESULT ReleaseBuffer(IMediaSample* sample) override;

    bool IsCommitted() const;
    // Samples handed out and not yet returned.
    long OutstandingCount() const;

protected:
    // Creates the samples for the current properties (called by Commit).
    virtual HRESULT Alloc() = 0;
    // Frees the samples; every sample is back when it is called.
    virtual void Free() = 0;
    // Rounds the request into the granted properties.
    virtual HRESULT GrantProperties(const ALLOCATOR_PROPERTIES& request, ALLOCATOR_PROPERTIES* actual);

    // Pool shared with the subclasses (guarded by mutex_).
    mutable std::mutex mutex_;
    std::condition_variable freeCv_;
    std::vector<CMediaSample*> all_;   // owned
    std::vector<CMediaSample*> free_;  // subset of all_
    ALLOCATOR_PROPERTIES props_;
    bool propsSet_ = false;
    bool committed_ = false;
    bool decommitInProgress_ = false;
    bool changed_ = false;

private:
    void FreeIfIdleLocked();
};

// Plain memory: one aligned block per sample, prefix bytes ahead of the data.
class CMemAllocator : public CBaseAllocator {
public:
    CMemAllocator(const char* name, IUnknown* outer, HRESULT* phr);
    ~CMemAllocator() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

protected:
    HRESULT Alloc() override;
    void Free() override;

private:
    std::vector<std::unique_ptr<BYTE[]>> blocks_;
};

// A new CMemAllocator with one reference.
HRESULT CreateMemoryAllocator(IMemAllocator** allocator);
