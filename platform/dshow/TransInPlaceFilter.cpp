/*
 * Implements the in-place transform, whose pins pass media types and allocators through the filter
 * so upstream and downstream can share buffers. The input takes its types from the downstream pin,
 * checks them against it, and offers the downstream allocator upstream. The output offers only the
 * input's type and hands the upstream allocator downstream. Receive transforms the sample itself
 * when one allocator serves both pins, or a copy in an output buffer otherwise, and delivers it
 * unless Transform returns S_FALSE.
 */
#include "platform/dshow/TransInPlaceFilter.h"

#include <cstring>

CTransInPlaceInputPin::CTransInPlaceInputPin(const char* objectName, CTransInPlaceFilter* filter, HRESULT* phr, LPCWSTR pinName)
    : CTransformInputPin(objectName, filter, phr, pinName), m_pTIPFilter(filter) {}

HRESULT CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes** out) {
    if (!out) return E_POINTER;
    CBasePin* output = m_pTIPFilter->OutputPin();
    // Types come from the downstream pin, so the input offers none until the output is connected.
    if (!output->IsConnected()) {
        *out = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    return output->GetConnected()->EnumMediaTypes(out);
}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* pmt) {
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK) return hr;
    CBasePin* output = m_pTIPFilter->OutputPin();
    // When the output is connected, the input type must also suit the downstream pin, because the
    // same sample carries it on.
    if (output->IsConnected()) return output->GetConnected()->QueryAccept(pmt) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CTransInPlaceInputPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator) return E_POINTER;
    CAutoLock lock(m_pLock);
    CTransInPlaceOutputPin* output = m_pTIPFilter->OutputPin();
    // Upstream is given the downstream pin's allocator when there is one; otherwise it falls back
    // to the input's own.
    if (output->IsConnected() && output->ConnectedInputPin()) {
        // Upstream fills the downstream buffers directly.
        HRESULT hr = output->ConnectedInputPin()->GetAllocator(allocator);
        if (SUCCEEDED(hr)) {
            // FALSE records the shared buffers as writable.
            NotifyAllocator(*allocator, FALSE);
            return hr;
        }
    }
    return CTransformInputPin::GetAllocator(allocator);
}

HRESULT CTransInPlaceInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) {
    CTransInPlaceOutputPin* output = m_pTIPFilter->OutputPin();
    // Downstream requirements are passed upstream; E_NOTIMPL means there are none.
    if (output->IsConnected() && output->ConnectedInputPin()) return output->ConnectedInputPin()->GetAllocatorRequirements(props);
    return E_NOTIMPL;
}

CTransInPlaceOutputPin::CTransInPlaceOutputPin(const char* objectName, CTransInPlaceFilter* filter, HRESULT* phr, LPCWSTR pinName)
    : CTransformOutputPin(objectName, filter, phr, pinName), m_pTIPFilter(filter) {}

HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* pmt) {
    CTransInPlaceInputPin* input = m_pTIPFilter->InputPin();
    // The output connects only after the input, since its types derive from the input's.
    if (!input->IsConnected()) return VFW_E_NOT_CONNECTED;
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK) return hr;
    if (*pmt == input->CurrentMediaType()) return S_OK;
    // Another type needs the upstream pin to produce it (the input is then reconnected).
    return input->GetConnected()->QueryAccept(pmt) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTransInPlaceOutputPin::GetMediaType(int position, CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    CTransInPlaceInputPin* input = m_pTIPFilter->InputPin();
    if (!input->IsConnected()) return VFW_S_NO_MORE_ITEMS;
    // Exactly one type, at position 0.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(input->CurrentMediaType());
}

HRESULT CTransInPlaceOutputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = CTransformOutputPin::CompleteConnect(receivePin);
    if (FAILED(hr)) return hr;
    CTransInPlaceInputPin* input = m_pTIPFilter->InputPin();
    // If downstream settled on a type other than the input's, the input is reconnected with it;
    // the output connection succeeds either way.
    if (input->IsConnected() && input->CurrentMediaType() != m_mt) m_pTIPFilter->ReconnectPin(input, &m_mt);
    return S_OK;
}

HRESULT CTransInPlaceOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    *allocator = nullptr;
    CTransInPlaceInputPin* input = m_pTIPFilter->InputPin();
    IMemAllocator* upstream = input->Allocator();
    // The upstream allocator and its read-only flag are offered downstream. On acceptance it is
    // returned with a reference the caller owns; otherwise the base class picks one.
    if (input->IsConnected() && upstream) {
        // Offer the upstream buffers to the downstream pin.
        if (SUCCEEDED(pin->NotifyAllocator(upstream, input->IsReadOnly() ? TRUE : FALSE))) {
            upstream->AddRef();
            *allocator = upstream;
            return S_OK;
        }
    }
    return CTransformOutputPin::DecideAllocator(pin, allocator);
}

CTransInPlaceFilter::CTransInPlaceFilter(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr, bool modifiesData)
    : CTransformFilter(name, outer, clsid), m_bModifiesData(modifiesData) {
    (void)phr;
}

HRESULT CTransInPlaceFilter::CreatePins() {
    HRESULT hr = S_OK;
    m_pInput = new (std::nothrow) CTransInPlaceInputPin("TransInPlace input pin", this, &hr, u"Input");
    // A pin's own failure code is returned in preference to E_OUTOFMEMORY.
    if (!m_pInput || FAILED(hr)) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    m_pOutput = new (std::nothrow) CTransInPlaceOutputPin("TransInPlace output pin", this, &hr, u"Output");
    if (!m_pOutput || FAILED(hr)) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    ALLOCATOR_PROPERTIES request;
    request.cBuffers = 1;
    request.cbBuffer = 1;
    request.cbAlign = 1;
    CTransInPlaceInputPin* input = InputPin();
    if (input->IsConnected() && input->Allocator()) {
        ALLOCATOR_PROPERTIES upstream;
        // Starts from the upstream allocator's properties so a shared sample fits both sides, then
        // raises each field to the downstream request. For example, upstream 4×4096 and request
        // 2×8192 gives 4×8192.
        if (SUCCEEDED(input->Allocator()->GetProperties(&upstream))) request = upstream;
    }
    request.cBuffers = std::max(request.cBuffers, std::max<long>(1, props->cBuffers));
    request.cbBuffer = std::max(request.cbBuffer, std::max<long>(1, props->cbBuffer));
    request.cbAlign = std::max(request.cbAlign, std::max<long>(1, props->cbAlign));
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    // The allocator is refused if it grants less than requested in any field.
    if (actual.cBuffers < request.cBuffers || actual.cbBuffer < request.cbBuffer || actual.cbAlign < request.cbAlign)
        return E_FAIL;
    return S_OK;
}

bool CTransInPlaceFilter::UsingDifferentAllocators() const {
    IMemAllocator* in = m_pInput->Allocator();
    IMemAllocator* out = m_pOutput->Allocator();
    // Different allocators always need a copy.
    if (in != out) return true;
    // A shared allocator still needs a copy when the filter writes and upstream marked its buffers
    // read-only.
    return m_bModifiesData && m_pInput->IsReadOnly();
}

HRESULT CTransInPlaceFilter::Copy(IMediaSample* source, IMediaSample** copy) {
    *copy = nullptr;
    IMediaSample* out = nullptr;
    // Takes an output buffer carrying the source's sample properties.
    HRESULT hr = InitializeOutputSample(source, &out);
    if (FAILED(hr)) return hr;
    long length = source->GetActualDataLength();
    // A sample longer than the output buffer is refused, and the buffer is released.
    if (length > out->GetSize()) {
        out->Release();
        return VFW_E_BUFFER_OVERFLOW;
    }
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    source->GetPointer(&src);
    out->GetPointer(&dst);
    if (length > 0) std::memcpy(dst, src, static_cast<std::size_t>(length));
    out->SetActualDataLength(length);
    AM_MEDIA_TYPE* pmt = nullptr;
    // A media type change rides on the copy; DeleteMediaType frees the type that GetMediaType
    // returned.
    if (source->GetMediaType(&pmt) == S_OK) {
        out->SetMediaType(pmt);
        DeleteMediaType(pmt);
    }
    *copy = out;
    return S_OK;
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample* sample) {
    AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    // Samples of any stream other than AM_STREAM_MEDIA pass on without a transform.
    if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(sample);
    if (UsingDifferentAllocators()) {
        IMediaSample* copy = nullptr;
        HRESULT hr = Copy(sample, &copy);
        if (FAILED(hr)) return hr;
        hr = Transform(copy);
        if (hr == S_OK) hr = m_pOutput->Deliver(copy);
        else if (hr == S_FALSE) hr = S_OK;
        // The copy's reference is released whatever the outcome.
        copy->Release();
        return hr;
    }
    HRESULT hr = Transform(sample);
    if (hr == S_OK) return m_pOutput->Deliver(sample);
    return hr == S_FALSE ? S_OK : hr;
}
