/*
 * Handles the input-pin side of sample delivery: choosing the allocator, checking the streaming
 * state and reading each sample's properties into m_SampleProps. Upstream either asks
 * GetAllocator, which creates a memory allocator on first use, or announces its own with
 * NotifyAllocator. The pin holds one counted allocator and releases it in BreakConnect. Receive
 * fills m_SampleProps from IMediaSample2 in one call or from the single getters, and applies
 * in-band type changes through CheckMediaType and SetMediaType. The flushing and runtime-error
 * flags that CheckStreaming reports are cleared by EndFlush and Inactive.
 */
#include "platform/dshow/BaseInputPin.h"

#include "platform/dshow/EventCodes.h"
#include "platform/dshow/MemAllocator.h"

CBaseInputPin::CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, phr, pinName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
    if (m_pAllocator) m_pAllocator->Release();
}

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator) return E_POINTER;
    CAutoLock lock(m_pLock);
    // Created once and cached, so until NotifyAllocator each call hands out the same allocator
    // with a new reference.
    if (!m_pAllocator) {
        HRESULT hr = CreateMemoryAllocator(&m_pAllocator);
        if (FAILED(hr)) return hr;
    }
    *allocator = m_pAllocator;
    m_pAllocator->AddRef();
    return S_OK;
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
    if (!allocator) return E_POINTER;
    CAutoLock lock(m_pLock);
    // AddRef comes before Release, so announcing the current allocator again keeps it alive. The
    // upstream's read-only flag is recorded with it.
    allocator->AddRef();
    if (m_pAllocator) m_pAllocator->Release();
    m_pAllocator = allocator;
    m_bReadOnly = readOnly != FALSE;
    return S_OK;
}

HRESULT CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

// The checks run in order. Unconnected and stopped are errors. Flushing answers S_FALSE rather
// than an error. A runtime error lasts until EndFlush or Inactive clears it.
HRESULT CBaseInputPin::CheckStreaming() {
    if (!IsConnected()) return VFW_E_NOT_CONNECTED;
    if (IsStopped()) return VFW_E_WRONG_STATE;
    if (m_bFlushing) return S_FALSE;
    if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

HRESULT CBaseInputPin::Receive(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    HRESULT hr = CheckStreaming();
    // Any answer but S_OK, including S_FALSE while flushing, ends Receive with that answer.
    if (hr != S_OK) return hr;
    ComPtr<IMediaSample2> sample2;
    if (SUCCEEDED(sample->QueryInterface(IID_IMediaSample2, sample2.ReleaseAndGetVoidAddress())) && sample2) {
        // The whole property block is read in one call, including the pMediaType pointer that the
        // type-change check below reads.
        hr = sample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
        if (FAILED(hr)) return hr;
    } else {
        // Without IMediaSample2 the block is rebuilt from the single getters, and each flag is set
        // only when its getter answers S_OK.
        m_SampleProps = AM_SAMPLE2_PROPERTIES{};
        m_SampleProps.cbData = sizeof(m_SampleProps);
        if (sample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop) == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
        if (sample->IsSyncPoint() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        if (sample->IsPreroll() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
        if (sample->IsDiscontinuity() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        m_SampleProps.lActual = sample->GetActualDataLength();
        m_SampleProps.cbBuffer = sample->GetSize();
        sample->GetPointer(&m_SampleProps.pbBuffer);
        AM_MEDIA_TYPE* pmt = nullptr;
        if (sample->GetMediaType(&pmt) == S_OK && pmt) {
            // The type is copied before DeleteMediaType frees the sample's copy.
            CMediaType changed(*pmt);
            DeleteMediaType(pmt);
            if (CheckMediaType(&changed) != S_OK) {
                // A refused type stops the stream. The error flag makes later Receive calls fail
                // in CheckStreaming, end of stream is sent and the graph gets EC_ERRORABORT.
                m_bRunTimeError = true;
                EndOfStream();
                m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
                return VFW_E_INVALIDMEDIATYPE;
            }
            // This path returns here, so the type-change check below applies only to samples read
            // through IMediaSample2.
            return SetMediaType(&changed);
        }
        return S_OK;
    }
    if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && m_SampleProps.pMediaType) {
        CMediaType changed(*m_SampleProps.pMediaType);
        if (CheckMediaType(&changed) != S_OK) {
            m_bRunTimeError = true;
            EndOfStream();
            m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
            return VFW_E_INVALIDMEDIATYPE;
        }
        hr = SetMediaType(&changed);
        m_SampleProps.pMediaType = nullptr;  // points into the sample
        return hr;
    }
    m_SampleProps.pMediaType = nullptr;
    return S_OK;
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
    if (!samples || !processed) return E_POINTER;
    HRESULT hr = S_OK;
    *processed = 0;
    // Samples are passed in order, and the first answer other than S_OK stops the loop. For
    // example, with 4 samples and the third refused, processed ends at 2 and the refusal is
    // returned.
    while (count-- > 0) {
        hr = Receive(samples[*processed]);
        if (hr != S_OK) break;
        ++*processed;
    }
    return hr;
}

// S_OK tells upstream that Receive may block.
HRESULT CBaseInputPin::ReceiveCanBlock() { return S_OK; }

HRESULT CBaseInputPin::BeginFlush() {
    CAutoLock lock(m_pLock);
    // Only the flag changes: CheckStreaming then makes Receive answer S_FALSE until EndFlush.
    m_bFlushing = true;
    return S_OK;
}

HRESULT CBaseInputPin::EndFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = false;
    // EndFlush also clears a runtime error, so streaming can start again after a refused media
    // type.
    m_bRunTimeError = false;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
    if (m_pAllocator) {
        // The allocator is decommitted before this pin drops its reference. The next connection
        // gets one again through GetAllocator or NotifyAllocator.
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
    m_bRunTimeError = false;
    m_bFlushing = false;
    // The flags are cleared even without an allocator. CBaseFilter::Stop keeps the first failure
    // returned here.
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}
