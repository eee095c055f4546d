// CTransInPlaceFilter: a transform that works on the samples as they pass,
// with pins "Input" and "Output" created on the first request for one. The
// output offers the input's type; the input accepts what CheckInputType and
// the downstream pin accept. When both connections share one allocator the
// sample itself goes downstream; otherwise (or when the upstream buffers are
// read-only and the filter modifies data) it is copied into an output buffer.
#pragma once
#include "platform/dshow/TransformFilter.h"

class CTransInPlaceFilter;

class CTransInPlaceInputPin : public CTransformInputPin {
public:
    CTransInPlaceInputPin(const char* objectName, CTransInPlaceFilter* filter, HRESULT* phr, LPCWSTR pinName);
    HRESULT EnumMediaTypes(IEnumMediaTypes** out) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetAllocator(IMemAllocator** allocator) override;
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;

private:
    CTransInPlaceFilter* m_pTIPFilter;
};

class CTransInPlaceOutputPin : public CTransformOutputPin {
public:
    CTransInPlaceOutputPin(const char* objectName, CTransInPlaceFilter* filter, HRESULT* phr, LPCWSTR pinName);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;

private:
    CTransInPlaceFilter* m_pTIPFilter;
};

class CTransInPlaceFilter : public CTransformFilter {
public:
    CTransInPlaceFilter(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr, bool modifiesData = true);

    // The in-place hook: change the sample's data or properties. S_FALSE drops it.
    virtual HRESULT Transform(IMediaSample* sample) = 0;
    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int, CMediaType*) override { return E_UNEXPECTED; }
    // Default: the input allocator's properties, at least 1 buffer of 1 byte.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT CreatePins() override;

    CTransInPlaceInputPin* InputPin() { GetPin(0); return static_cast<CTransInPlaceInputPin*>(m_pInput); }
    CTransInPlaceOutputPin* OutputPin() { GetPin(1); return static_cast<CTransInPlaceOutputPin*>(m_pOutput); }
    bool ModifiesData() const { return m_bModifiesData; }

protected:
    bool UsingDifferentAllocators() const;
    // A delivery buffer holding a copy of the sample (data and properties).
    HRESULT Copy(IMediaSample* source, IMediaSample** copy);

    bool m_bModifiesData;

private:
    using CTransformFilter::Transform;
};
