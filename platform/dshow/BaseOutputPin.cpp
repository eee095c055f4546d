/*
 * Handles the connection and data-delivery side of an output pin. CheckConnect takes a counted
 * IMemInputPin from the peer. CompleteConnect then calls DecideAllocator, which sizes an allocator
 * through the subclass's DecideBufferSize and hands it over with NotifyAllocator. Active commits
 * that allocator and Inactive decommits it; BreakConnect decommits it and drops both references.
 * Samples come from GetDeliveryBuffer and go to the peer's Receive, while end-of-stream, flush and
 * segment calls go to the connected IPin.
 */
#include "platform/dshow/BaseOutputPin.h"

#include "platform/dshow/MemAllocator.h"

CBaseOutputPin::CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, phr, pinName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
    if (m_pAllocator) m_pAllocator->Release();
    if (m_pInputPin) m_pInputPin->Release();
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr)) return hr;
    IMemInputPin* input = nullptr;
    hr = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
    if (FAILED(hr) || !input) return VFW_E_NO_TRANSPORT;
    // AttemptConnection calls CheckConnect again for each candidate type, so any reference left
    // from an earlier check is released here rather than leaked.
    if (m_pInputPin) m_pInputPin->Release();
    m_pInputPin = input;
    return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect() {
    if (m_pAllocator) {
        // The allocator is decommitted before this pin gives up its reference, so it does not stay
        // committed after the connection ends.
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
    if (!m_pInputPin) return VFW_E_NO_TRANSPORT;
    // DecideAllocator overwrites its out pointer with null without releasing it, so a previously
    // decided allocator must be released here or its reference would leak.
    if (m_pAllocator) {
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return DecideAllocator(m_pInputPin, &m_pAllocator);
}

namespace {

// Sizes the allocator and hands it to the input pin; on failure it is
// released and the pointer cleared.
HRESULT OfferAllocator(CBaseOutputPin& out, IMemInputPin* pin, IMemAllocator** allocator,
                       const ALLOCATOR_PROPERTIES& props) {
    // The copy lets DecideBufferSize change its request freely, so both attempts in
    // DecideAllocator start from the input pin's unchanged requirements.
    ALLOCATOR_PROPERTIES request = props;
    HRESULT hr = out.DecideBufferSize(*allocator, &request);
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(*allocator, FALSE);
    if (FAILED(hr)) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    return hr;
}

}  // namespace

// The input pin's own allocator first, then one of this pin's.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    *allocator = nullptr;
    ALLOCATOR_PROPERTIES props;
    pin->GetAllocatorRequirements(&props);
    // An input pin that reports zeros would ask for zero alignment; 1 means no alignment
    // constraint.
    if (props.cbAlign == 0) props.cbAlign = 1;
    HRESULT hr = pin->GetAllocator(allocator);
    if (SUCCEEDED(hr) && *allocator && SUCCEEDED(OfferAllocator(*this, pin, allocator, props))) return S_OK;
    // This point is reached when the input pin offered no allocator or rejected its own;
    // OfferAllocator has already cleared the pointer in the rejected case.
    if (*allocator) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    hr = InitAllocator(allocator);
    if (SUCCEEDED(hr) && *allocator) return OfferAllocator(*this, pin, allocator, props);
    // An InitAllocator that succeeds but yields no allocator is reported as E_FAIL.
    return FAILED(hr) ? hr : E_FAIL;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) { return CreateMemoryAllocator(allocator); }

HRESULT CBaseOutputPin::Active() {
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
    // Stopping clears the run-time error flag so the next run starts without it.
    m_bRunTimeError = false;
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) {
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->GetBuffer(sample, start, stop, flags);
}

// Samples go through the IMemInputPin taken in CheckConnect, while the stream-control calls below
// use the IPin stored as m_Connected.
HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
    if (!m_pInputPin) return VFW_E_NOT_CONNECTED;
    return m_pInputPin->Receive(sample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->NewSegment(start, stop, rate);
}
