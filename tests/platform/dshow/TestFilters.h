// Small filters for the framework tests: an in-place filter and a copying
// transform that record what passes, and a graph fixture.
#pragma once
#include <mutex>
#include <vector>

#include "platform/dshow/TransInPlaceFilter.h"

// {7A1E0001-5C3B-4D2A-8F10-2B9C6D4E8A01}
inline constexpr CLSID CLSID_TestInPlace = MakeGuid(0x7A1E0001, 0x5C3B, 0x4D2A, 0x8F, 0x10, 0x2B, 0x9C, 0x6D, 0x4E, 0x8A, 0x01);
inline constexpr CLSID CLSID_TestCopy = MakeGuid(0x7A1E0002, 0x5C3B, 0x4D2A, 0x8F, 0x10, 0x2B, 0x9C, 0x6D, 0x4E, 0x8A, 0x01);

// One entry is appended per sample seen by CRecordingInPlace::Transform.
struct SampleRecord {
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
    long length;
    bool discontinuity;
};

// Passes every sample of the accepted major type, recording its times and
// inverting nothing (modifiesData false) unless told to.
class CRecordingInPlace : public CTransInPlaceFilter {
public:
    explicit CRecordingInPlace(const GUID& major = GUID_NULL, HRESULT* phr = nullptr)
        : CTransInPlaceFilter("Recording in-place", nullptr, CLSID_TestInPlace, phr, false), major_(major) {}
    // GUID_NULL as the major type makes a filter created this way accept every input type.
    static CUnknown* Create(IUnknown*, HRESULT* phr) { return new CRecordingInPlace(GUID_NULL, phr); }

    HRESULT CheckInputType(const CMediaType* mt) override {
        // GUID_NULL accepts anything. Any other value requires the input's major type to match
        // exactly.
        return major_ == GUID_NULL || mt->majortype == major_ ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The sample is read before the lock is taken, and only the append is guarded. The data itself
    // is left untouched.
    HRESULT Transform(IMediaSample* sample) override {
        SampleRecord r{};
        sample->GetTime(&r.start, &r.stop);
        r.length = sample->GetActualDataLength();
        r.discontinuity = sample->IsDiscontinuity() == S_OK;
        std::lock_guard lock(mutex_);
        records_.push_back(r);
        return S_OK;
    }
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
        {
            std::lock_guard lock(mutex_);
            segments_.push_back(start);
        }
        return CTransInPlaceFilter::NewSegment(start, stop, rate);
    }
    // These return copies taken under the lock, so the test can inspect them while the streaming
    // thread keeps appending.
    std::vector<SampleRecord> Records() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<REFERENCE_TIME> Segments() {
        std::lock_guard lock(mutex_);
        return segments_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        records_.clear();
        segments_.clear();
    }

private:
    GUID major_;
    std::mutex mutex_;
    std::vector<SampleRecord> records_;
    std::vector<REFERENCE_TIME> segments_;
};

// A transform with separate output samples: copies the data and offers the
// input type.
class CCopyTransform : public CTransformFilter {
public:
    CCopyTransform() : CTransformFilter("Copy transform", nullptr, CLSID_TestCopy) {}
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
    // Only an output type equal to the input type is accepted, so this filter never converts
    // formats.
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override { return *in == *out ? S_OK : E_FAIL; }
    // Offers exactly one output type, the input pin's current type, at position 0. Positions past
    // 0 end the enumeration.
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0) return E_INVALIDARG;
        if (position > 0) return VFW_S_NO_MORE_ITEMS;
        return mt->Set(InputPin()->CurrentMediaType());
    }
    // The request is raised to at least two buffers, to the upstream allocator's buffer size and
    // to an alignment of 1. For example, upstream 16 and a request of 0 becomes 2 buffers of 16.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override {
        ALLOCATOR_PROPERTIES up;
        InputPin()->Allocator()->GetProperties(&up);
        ALLOCATOR_PROPERTIES request = *props;
        request.cBuffers = std::max<long>(2, request.cBuffers);
        request.cbBuffer = std::max(up.cbBuffer, request.cbBuffer);
        request.cbAlign = std::max<long>(1, request.cbAlign);
        ALLOCATOR_PROPERTIES actual;
        HRESULT hr = allocator->SetProperties(&request, &actual);
        if (FAILED(hr)) return hr;
        // An allocator that hands back smaller buffers than requested is rejected, because
        // Transform copies whole input samples.
        return actual.cbBuffer < request.cbBuffer ? E_FAIL : S_OK;
    }
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        BYTE* src = nullptr;
        BYTE* dst = nullptr;
        in->GetPointer(&src);
        out->GetPointer(&dst);
        long n = in->GetActualDataLength();
        // A sample larger than the output buffer is refused before the copy, so dst is never
        // overrun.
        if (n > out->GetSize()) return VFW_E_BUFFER_OVERFLOW;
        std::copy(src, src + n, dst);
        out->SetActualDataLength(n);
        ++transformed_;
        return S_OK;
    }
    // Counts successful copies, so a test can tell whether samples went through this filter.
    std::atomic<long> transformed_{0};
};
