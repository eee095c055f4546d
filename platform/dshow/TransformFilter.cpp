/*
 * Implements a one-input, one-output transform filter whose two pins pass connection, media-type
 * and streaming calls to the owning CTransformFilter, which a subclass specializes through virtual
 * hooks. A sample travels from the input pin's Receive to the filter's Receive, then through
 * InitializeOutputSample (a delivery buffer stamped with the input's times and flags) and
 * Transform, and leaves through the output pin's Deliver. Two locks are shared: m_csFilter guards
 * state changes, pin creation and flushing, while m_csReceive serializes Receive and EndOfStream
 * against Stop and the StartStreaming call in Pause. The output pin connects, and offers or
 * accepts types, only while the input pin is connected.
 */
#include "platform/dshow/TransformFilter.h"

#include "platform/dshow/EventCodes.h"

// Input pin.

CTransformInputPin::CTransformInputPin(const char* objectName, CTransformFilter* filter, HRESULT* phr, LPCWSTR pinName)
    : CBaseInputPin(objectName, filter, &filter->m_csFilter, phr, pinName), m_pTransformFilter(filter) {}

// The filter's hook runs before the base checks, so a subclass can refuse a peer pin before
// anything else is looked at; a failure is returned at once.
HRESULT CTransformInputPin::CheckConnect(IPin* pin) {
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CheckConnect(pin);
}

// The filter hook's result is ignored, so the base disconnection always runs.
HRESULT CTransformInputPin::BreakConnect() {
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, receivePin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CompleteConnect(receivePin);
}

// Only an exact S_OK from CheckInputType passes, so an S_FALSE is returned as a refusal. When the
// output is already connected, a new input type must also convert to the output's current type,
// for example when the input is reconnected after the output.
HRESULT CTransformInputPin::CheckMediaType(const CMediaType* pmt) {
    HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
    if (hr != S_OK) return hr;
    CTransformOutputPin* out = m_pTransformFilter->m_pOutput;
    if (out && out->IsConnected()) return m_pTransformFilter->CheckTransform(pmt, &out->CurrentMediaType());
    return S_OK;
}

// The filter hook runs only if the base pin's SetMediaType succeeds.
HRESULT CTransformInputPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBasePin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_INPUT, pmt);
}

// The whole call holds m_csReceive, which is what Stop waits on for a sample in flight. Only an
// S_OK from the base Receive lets the filter's Receive run; that method then reads the pin's
// SampleProps for this sample.
HRESULT CTransformInputPin::Receive(IMediaSample* sample) {
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr == S_OK) hr = m_pTransformFilter->Receive(sample);
    return hr;
}

// Taking the receive lock keeps end of stream from overtaking a sample that is still being
// transformed. Any CheckStreaming result other than S_OK is returned, and nothing goes downstream.
HRESULT CTransformInputPin::EndOfStream() {
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CheckStreaming();
    if (hr == S_OK) hr = m_pTransformFilter->EndOfStream();
    return hr;
}

// Uses m_csFilter rather than m_csReceive, so it does not wait behind a Receive in progress. Both
// pins must be connected. The input pin enters its flushing state before the flush is passed
// downstream.
HRESULT CTransformInputPin::BeginFlush() {
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    if (!IsConnected() || !m_pTransformFilter->m_pOutput->IsConnected()) return VFW_E_NOT_CONNECTED;
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->BeginFlush();
}

// Runs in the reverse order of BeginFlush: downstream ends its flush first, and only then does the
// input pin leave its flushing state.
HRESULT CTransformInputPin::EndFlush() {
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    if (!IsConnected() || !m_pTransformFilter->m_pOutput->IsConnected()) return VFW_E_NOT_CONNECTED;
    HRESULT hr = m_pTransformFilter->EndFlush();
    if (FAILED(hr)) return hr;
    return CBaseInputPin::EndFlush();
}

// The base call's result is ignored; the result from downstream is returned.
HRESULT CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    CBasePin::NewSegment(start, stop, rate);
    return m_pTransformFilter->NewSegment(start, stop, rate);
}

// Output pin.

CTransformOutputPin::CTransformOutputPin(const char* objectName, CTransformFilter* filter, HRESULT* phr, LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, &filter->m_csFilter, phr, pinName), m_pTransformFilter(filter) {}

CTransformOutputPin::~CTransformOutputPin() = default;

// IMediaSeeking is served by a CPosPassThru that is made on the first query, kept for the pin's
// lifetime and tied to the filter's input pin. Every other interface goes to the base.
HRESULT CTransformOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaSeeking) {
        if (!m_pPosition) {
            HRESULT hr = S_OK;
            // InputPin() calls GetPin(0), which creates the pins if they do not exist yet.
            m_pPosition.reset(new (std::nothrow) CPosPassThru("Transform seeking", static_cast<IPin*>(this), &hr,
                                                             m_pTransformFilter->InputPin()));
            if (!m_pPosition) return E_OUTOFMEMORY;
        }
        return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Refuses the connection until the input is connected, because output types are judged against the
// input's current type.
HRESULT CTransformOutputPin::CheckConnect(IPin* pin) {
    if (!m_pTransformFilter->m_pInput->IsConnected()) return E_UNEXPECTED;
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pin);
    if (FAILED(hr)) return hr;
    return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CTransformOutputPin::BreakConnect() {
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, receivePin);
    if (FAILED(hr)) return hr;
    return CBaseOutputPin::CompleteConnect(receivePin);
}

// With no input connection there is no type to transform from, so every output type is refused.
// Otherwise CheckTransform judges the input/output pair.
HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* pmt) {
    CTransformInputPin* in = m_pTransformFilter->m_pInput;
    if (!in->IsConnected()) return E_INVALIDARG;
    return m_pTransformFilter->CheckTransform(&in->CurrentMediaType(), pmt);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBasePin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

// While the input is unconnected the type list is reported as empty, not as an error.
HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* pmt) {
    if (!m_pTransformFilter->m_pInput->IsConnected()) return VFW_S_NO_MORE_ITEMS;
    return m_pTransformFilter->GetMediaType(position, pmt);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    return m_pTransformFilter->DecideBufferSize(allocator, props);
}

// Filter.

CTransformFilter::CTransformFilter(const char* name, IUnknown* outer, REFCLSID clsid)
    : CBaseFilter(name, outer, &m_csFilter, clsid) {}

// Both pins are owned as raw pointers and deleted here. The output pin's CPosPassThru is freed
// with it through its unique_ptr.
CTransformFilter::~CTransformFilter() {
    delete m_pInput;
    delete m_pOutput;
}

// The input pin is made first and the output second, and both share hr. A failure the input
// constructor reports through hr stops the sequence before the output is made. If the output
// fails, the input is deleted so that the filter is left with neither pin. Example: new returns
// null while hr is still S_OK, which gives E_OUTOFMEMORY.
HRESULT CTransformFilter::CreatePins() {
    HRESULT hr = S_OK;
    m_pInput = new (std::nothrow) CTransformInputPin("Transform input pin", this, &hr, u"XForm In");
    if (!m_pInput || FAILED(hr)) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    m_pOutput = new (std::nothrow) CTransformOutputPin("Transform output pin", this, &hr, u"XForm Out");
    if (!m_pOutput || FAILED(hr)) {
        delete m_pInput;
        m_pInput = nullptr;
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    }
    return S_OK;
}

// The first request for any pin creates both, under m_csFilter. On failure both pointers are
// deleted and cleared, which also covers an override that left one of them set, and null is
// returned so that a later call tries again. Index 0 is the input and 1 the output; any other
// index gives null.
CBasePin* CTransformFilter::GetPin(int n) {
    CAutoLock lock(&m_csFilter);
    if (!m_pInput) {
        if (FAILED(CreatePins())) {
            delete m_pInput;
            delete m_pOutput;
            m_pInput = nullptr;
            m_pOutput = nullptr;
            return nullptr;
        }
    }
    if (n == 0) return m_pInput;
    if (n == 1) return m_pOutput;
    return nullptr;
}

// Accepts "In" and "Out" as names for pins 0 and 1 and hands any other id to the base lookup. A
// found pin is AddRef'd for the caller.
HRESULT CTransformFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (!id || !pin) return E_POINTER;
    WStringView name(id);
    if (name == u"In") {
        *pin = GetPin(0);
    } else if (name == u"Out") {
        *pin = GetPin(1);
    } else {
        return CBaseFilter::FindPin(id, pin);
    }
    if (!*pin) return VFW_E_NOT_FOUND;
    (*pin)->AddRef();
    return S_OK;
}

// Stopping an already stopped filter does nothing. When the filter is unconnected, only the state
// and the end-of-stream flag change. When connected, the state changes only if StopStreaming
// succeeds, so a failing hook leaves the filter in its previous state.
HRESULT CTransformFilter::Stop() {
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped) return S_OK;
    if (!m_pInput || !m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
        return S_OK;
    }
    // Release an upstream thread waiting for one of our input buffers, then
    // wait for a Receive in progress.
    m_pInput->Inactive();
    CAutoLock receiveLock(&m_csReceive);
    // No Receive can be running by now, so decommitting the output cannot pull buffers out from
    // under a delivery.
    m_pOutput->Inactive();
    HRESULT hr = StopStreaming();
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        // Clearing the flag lets a later Pause with an unconnected input send end of stream again.
        m_bEOSDelivered = false;
    }
    return hr;
}

// Handles three cases. With the input unconnected, end of stream is sent downstream once per
// stop/pause cycle, guarded by m_bEOSDelivered, so downstream is not left waiting. With only the
// output unconnected, the filter simply pauses. With both connected, StartStreaming runs only on
// the move from Stopped, not from Running, and it runs under the receive lock before the base
// Pause.
HRESULT CTransformFilter::Pause() {
    CAutoLock lock(&m_csFilter);
    HRESULT hr = S_OK;
    if (m_State == State_Paused) return S_OK;
    // Creates the pins if needed; if creation fails m_pInput stays null, and the next check
    // handles that.
    GetPin(0);
    if (!m_pInput || !m_pInput->IsConnected()) {
        if (m_pOutput && m_pOutput->IsConnected() && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            m_bEOSDelivered = true;
        }
        m_State = State_Paused;
    } else if (!m_pOutput->IsConnected()) {
        m_State = State_Paused;
    } else {
        if (m_State == State_Stopped) {
            CAutoLock receiveLock(&m_csReceive);
            hr = StartStreaming();
        }
        if (SUCCEEDED(hr)) hr = CBaseFilter::Pause();
    }
    // Clearing both flags lets the next dropped sample raise a fresh quality-change event.
    m_bSampleSkipped = false;
    m_bQualityChanged = false;
    return hr;
}

// The default refuses every sample, so a filter that uses this Receive path must override
// Transform.
HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) { return E_UNEXPECTED; }

// Flags for GetDeliveryBuffer: AM_GBF_PREVFRAMESKIPPED after a dropped sample, and
// AM_GBF_NOTASYNCPOINT unless the input is a splice point. Start and stop times are passed only
// when the input marks them valid. With IMediaSample2, the properties are copied in one call: the
// buffer keeps its own TYPECHANGED bit and takes every other sample flag from the input. The
// buffer keeps its own data length, and the size up to pMediaType leaves that pointer and the
// fields after it as the buffer had them.
HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* sample, IMediaSample** outSample) {
    AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    DWORD flags = m_bSampleSkipped ? DWORD(AM_GBF_PREVFRAMESKIPPED) : DWORD(0);
    if (!(props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT)) flags |= AM_GBF_NOTASYNCPOINT;
    IMediaSample* out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &props->tStart : nullptr,
                                              (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &props->tStop : nullptr, flags);
    if (FAILED(hr)) return hr;
    ComPtr<IMediaSample2> out2;
    if (SUCCEEDED(out->QueryInterface(IID_IMediaSample2, out2.ReleaseAndGetVoidAddress())) && out2) {
        AM_SAMPLE2_PROPERTIES outProps{};
        out2->GetProperties(sizeof(outProps), reinterpret_cast<BYTE*>(&outProps));
        outProps.dwTypeSpecificFlags = props->dwTypeSpecificFlags;
        outProps.dwSampleFlags = (outProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) | (props->dwSampleFlags & ~AM_SAMPLE_TYPECHANGED);
        outProps.tStart = props->tStart;
        outProps.tStop = props->tStop;
        outProps.dwStreamId = props->dwStreamId;
        outProps.lActual = out->GetActualDataLength();
        out2->SetProperties(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType), reinterpret_cast<BYTE*>(&outProps));
        // In this branch the input's discontinuity flag has just been copied onto the output, so a
        // pending skip counts as reported.
        if (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) m_bSampleSkipped = false;
    } else {
        // Without IMediaSample2, each property is set one by one; a pending skip also marks the
        // output discontinuous.
        if (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) out->SetTime(&props->tStart, &props->tStop);
        if (props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) out->SetSyncPoint(TRUE);
        if (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY || m_bSampleSkipped) out->SetDiscontinuity(TRUE);
        if (props->dwSampleFlags & AM_SAMPLE_PREROLL) out->SetPreroll(TRUE);
    }
    LONGLONG mediaStart = 0, mediaEnd = 0;
    // Media times are copied only when the input reports them with S_OK.
    if (sample->GetMediaTime(&mediaStart, &mediaEnd) == S_OK) out->SetMediaTime(&mediaStart, &mediaEnd);
    *outSample = out;
    return S_OK;
}

// Samples whose stream id is not AM_STREAM_MEDIA pass through untouched. A failed Transform
// releases the buffer and returns the failure. S_OK delivers the buffer and clears the skip flag.
// Any other success drops the sample and returns S_OK, so upstream keeps sending. Example:
// S_FALSE, S_FALSE, then S_OK. The first drop raises EC_QUALITY_CHANGE, the second raises nothing
// until the next Pause, and the third sample's buffer is requested with AM_GBF_PREVFRAMESKIPPED.
HRESULT CTransformFilter::Receive(IMediaSample* sample) {
    AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(sample);
    IMediaSample* out = nullptr;
    HRESULT hr = InitializeOutputSample(sample, &out);
    if (FAILED(hr)) return hr;
    hr = Transform(sample, out);
    if (FAILED(hr)) {
        out->Release();
        return hr;
    }
    if (hr == S_OK) {
        hr = m_pOutput->Deliver(out);
        m_bSampleSkipped = false;
    } else {
        // S_FALSE: the sample is dropped.
        out->Release();
        m_bSampleSkipped = true;
        if (!m_bQualityChanged) {
            NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
            m_bQualityChanged = true;
        }
        return S_OK;
    }
    // The reference taken by GetDeliveryBuffer is released whatever Deliver returned, and
    // Deliver's result is passed back.
    out->Release();
    return hr;
}

// These default hooks pass each event downstream unchanged; a subclass overrides them to add its
// own work.
HRESULT CTransformFilter::EndOfStream() { return m_pOutput->DeliverEndOfStream(); }
HRESULT CTransformFilter::BeginFlush() { return m_pOutput->DeliverBeginFlush(); }
HRESULT CTransformFilter::EndFlush() { return m_pOutput->DeliverEndFlush(); }
HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    return m_pOutput->DeliverNewSegment(start, stop, rate);
}
