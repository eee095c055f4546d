/*
 * A COM media sample over a buffer it does not own. flags_ records which of start time, stop time
 * and type change are set, while media time has a separate validity flag. Getters report unset
 * fields through VFW codes rather than zeros. On the last Release, the sample goes back to its
 * allocator, which uses ResetForReuse and SetBuffer to prepare it again.
 */
#include "platform/dshow/MediaSample.h"

#include <cstring>

#include "platform/dshow/MemAllocator.h"

CMediaSample::CMediaSample(CBaseAllocator* allocator, BYTE* buffer, long length)
    : allocator_(allocator), buffer_(buffer), cbBuffer_(length), lActual_(length) {}

CMediaSample::~CMediaSample() { DeleteMediaType(mediaType_); }

HRESULT CMediaSample::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // IMediaSample2 extends IMediaSample, so one pointer serves all three interfaces.
    if (riid == IID_IUnknown || riid == IID_IMediaSample || riid == IID_IMediaSample2) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG CMediaSample::Release() {
    long left = --refs_;
    // A sample with no allocator deletes itself instead of being returned.
    if (left == 0) {
        // Back to the allocator, which may delete it when it is decommitted.
        if (allocator_) allocator_->ReleaseBuffer(this);
        else delete this;
    }
    return static_cast<ULONG>(left);
}

HRESULT CMediaSample::GetPointer(BYTE** buffer) {
    if (!buffer) return E_POINTER;
    *buffer = buffer_;
    return S_OK;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
    if (!start || !end) return E_POINTER;
    // Either flag is enough. A stop-only state, reachable through SetProperties, still reports
    // start_.
    if (!(flags_ & (AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID))) return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = start_;
    if (flags_ & AM_SAMPLE_STOPVALID) {
        *end = end_;
        return S_OK;
    }
    *end = start_ + 1;
    return VFW_S_NO_STOP_TIME;
}

// A null start clears both times, and a null end clears only the stop time.
HRESULT CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
    if (!start) {
        flags_ &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
        return S_OK;
    }
    start_ = *start;
    flags_ |= AM_SAMPLE_TIMEVALID;
    if (end) {
        end_ = *end;
        flags_ |= AM_SAMPLE_STOPVALID;
    } else {
        flags_ &= ~AM_SAMPLE_STOPVALID;
    }
    return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(long length) {
    // The valid range is 0..cbBuffer_ inclusive. With a 4096-byte buffer, 4096 passes and 4097
    // overflows.
    if (length < 0 || length > cbBuffer_) return VFW_E_BUFFER_OVERFLOW;
    lActual_ = length;
    return S_OK;
}

HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** pmt) {
    if (!pmt) return E_POINTER;
    *pmt = nullptr;
    // S_FALSE means no type change. On S_OK the caller owns a fresh copy.
    if (!(flags_ & AM_SAMPLE_TYPECHANGED) || !mediaType_) return S_FALSE;
    *pmt = CreateMediaType(mediaType_);
    return *pmt ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE* pmt) {
    // The previous copy is always freed first. A failed copy leaves no type and clears the change
    // flag.
    DeleteMediaType(mediaType_);
    mediaType_ = nullptr;
    if (!pmt) {
        flags_ &= ~AM_SAMPLE_TYPECHANGED;
        return S_OK;
    }
    mediaType_ = CreateMediaType(pmt);
    if (!mediaType_) {
        flags_ &= ~AM_SAMPLE_TYPECHANGED;
        return E_OUTOFMEMORY;
    }
    flags_ |= AM_SAMPLE_TYPECHANGED;
    return S_OK;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
    if (!start || !end) return E_POINTER;
    if (!mediaTimeValid_) return VFW_E_MEDIA_TIME_NOT_SET;
    *start = mediaStart_;
    *end = mediaEnd_;
    return S_OK;
}

// A null start invalidates the media time. Otherwise both ends are required.
HRESULT CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* end) {
    if (!start) {
        mediaTimeValid_ = false;
        return S_OK;
    }
    if (!end) return E_POINTER;
    mediaStart_ = *start;
    mediaEnd_ = *end;
    mediaTimeValid_ = true;
    return S_OK;
}

HRESULT CMediaSample::GetProperties(DWORD size, BYTE* properties) {
    if (size != 0 && !properties) return E_POINTER;
    AM_SAMPLE2_PROPERTIES p{};
    // At most sizeof(p) bytes are copied, and size 0 copies nothing. pMediaType is the sample's
    // own pointer, not a copy.
    p.cbData = static_cast<DWORD>(std::min<std::size_t>(size, sizeof(p)));
    p.dwTypeSpecificFlags = typeSpecificFlags_;
    p.dwSampleFlags = flags_;
    p.lActual = lActual_;
    p.tStart = start_;
    p.tStop = end_;
    p.dwStreamId = streamId_;
    p.pMediaType = (flags_ & AM_SAMPLE_TYPECHANGED) ? mediaType_ : nullptr;
    p.pbBuffer = buffer_;
    p.cbBuffer = cbBuffer_;
    std::memcpy(properties, &p, p.cbData);
    return S_OK;
}

HRESULT CMediaSample::SetProperties(DWORD size, const BYTE* properties) {
    if (!properties) return E_POINTER;
    AM_SAMPLE2_PROPERTIES p{};
    // The fields up to the stream id can be set; buffer and size are the allocator's.
    constexpr DWORD settable = offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer);
    // Fields beyond size stay zero from p's value-initialization.
    std::memcpy(&p, properties, std::min<DWORD>(size, sizeof(p)));
    // The block must at least cover lActual, and shorter blocks are rejected.
    if (size < offsetof(AM_SAMPLE2_PROPERTIES, tStart)) return E_INVALIDARG;
    if (p.lActual < 0 || p.lActual > cbBuffer_) return VFW_E_BUFFER_OVERFLOW;
    typeSpecificFlags_ = p.dwTypeSpecificFlags;
    // The type-change bit is dropped here and restored only by SetMediaType. If size stops before
    // pbBuffer, a requested type change is lost.
    flags_ = p.dwSampleFlags & ~AM_SAMPLE_TYPECHANGED;
    lActual_ = p.lActual;
    // Each later field is taken only when size reaches past it, so truncated blocks update a
    // prefix of the fields.
    if (size >= offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId)) {
        start_ = p.tStart;
        end_ = p.tStop;
    }
    if (size >= offsetof(AM_SAMPLE2_PROPERTIES, pMediaType)) streamId_ = p.dwStreamId;
    if (size >= settable && (p.dwSampleFlags & AM_SAMPLE_TYPECHANGED)) SetMediaType(p.pMediaType);
    return S_OK;
}

void CMediaSample::ResetForReuse() {
    // This restores the state of a fresh sample: no times, no type, the media stream id and the
    // full length.
    flags_ = 0;
    typeSpecificFlags_ = 0;
    streamId_ = AM_STREAM_MEDIA;
    mediaTimeValid_ = false;
    lActual_ = cbBuffer_;
    DeleteMediaType(mediaType_);
    mediaType_ = nullptr;
}

void CMediaSample::SetBuffer(BYTE* buffer, long length) {
    // The previous buffer is not freed, since its owner is the caller.
    buffer_ = buffer;
    cbBuffer_ = length;
    lActual_ = length;
}
