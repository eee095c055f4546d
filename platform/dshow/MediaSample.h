// A media sample: a buffer of an allocator with its times, media times,
// flags and an optional change of media type. Its reference count returns it
// to the allocator when it reaches zero.
#pragma once
#include <atomic>

#include "platform/dshow/StreamInterfaces.h"

class CBaseAllocator;

class CMediaSample : public IMediaSample2 {
public:
    CMediaSample(CBaseAllocator* allocator, BYTE* buffer, long length);
    virtual ~CMediaSample();
    CMediaSample(const CMediaSample&) = delete;
    CMediaSample& operator=(const CMediaSample&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetPointer(BYTE** buffer) override;
    long GetSize() override { return cbBuffer_; }
    HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    HRESULT IsSyncPoint() override { return Flag(AM_SAMPLE_SPLICEPOINT); }
    HRESULT SetSyncPoint(BOOL sync) override { return SetFlag(AM_SAMPLE_SPLICEPOINT, sync); }
    HRESULT IsPreroll() override { return Flag(AM_SAMPLE_PREROLL); }
    HRESULT SetPreroll(BOOL preroll) override { return SetFlag(AM_SAMPLE_PREROLL, preroll); }
    long GetActualDataLength() override { return lActual_; }
    HRESULT SetActualDataLength(long length) override;
    HRESULT GetMediaType(AM_MEDIA_TYPE** pmt) override;
    HRESULT SetMediaType(AM_MEDIA_TYPE* pmt) override;
    HRESULT IsDiscontinuity() override { return Flag(AM_SAMPLE_DATADISCONTINUITY); }
    HRESULT SetDiscontinuity(BOOL discontinuity) override { return SetFlag(AM_SAMPLE_DATADISCONTINUITY, discontinuity); }
    HRESULT GetMediaTime(LONGLONG* start, LONGLONG* end) override;
    HRESULT SetMediaTime(LONGLONG* start, LONGLONG* end) override;
    HRESULT GetProperties(DWORD size, BYTE* properties) override;
    HRESULT SetProperties(DWORD size, const BYTE* properties) override;

    // Allocator side: clears flags, times and type before the sample is handed out again.
    void ResetForReuse();
    // Points the sample at another buffer (allocators that own their memory elsewhere).
    void SetBuffer(BYTE* buffer, long length);

private:
    HRESULT Flag(DWORD f) const { return (flags_ & f) ? S_OK : S_FALSE; }
    HRESULT SetFlag(DWORD f, BOOL on) {
        if (on) flags_ |= f; else flags_ &= ~f;
        return S_OK;
    }

    CBaseAllocator* allocator_;
    std::atomic<long> refs_{0};
    BYTE* buffer_;
    long cbBuffer_;
    long lActual_;
    DWORD flags_ = 0;
    DWORD typeSpecificFlags_ = 0;
    DWORD streamId_ = AM_STREAM_MEDIA;
    REFERENCE_TIME start_ = 0;
    REFERENCE_TIME end_ = 0;
    LONGLONG mediaStart_ = 0;
    LONGLONG mediaEnd_ = 0;
    bool mediaTimeValid_ = false;
    AM_MEDIA_TYPE* mediaType_ = nullptr;

    friend class CBaseAllocator;
};
