/*
 * Runs the envelope renderer. The input pin checks and records the PCM format, and each received
 * sample is reduced to envelope bytes and appended to the file that OpenOutput opened. Pin, filter
 * and file state are all guarded by m_lock, which the constructor also hands to the base filter
 * and the pin. EndOfStream closes the file and sets the caller's event once. It then reports
 * EC_COMPLETE at once when running, or leaves the report pending for Run; Stop drops a pending
 * report.
 */
#include "filters/Ondrilla/Ondrilla.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

#include "filters/common/PcmFormat.h"
#include "platform/dshow/EventCodes.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Audio, &GUID_NULL}};
const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, sudPinTypes},
};

}  // namespace

const AMOVIESETUP_FILTER g_OndrillaSetup = {&CLSID_Ondrilla, u"Devezare Ridadove", MERIT_DO_NOT_USE,
                                           std::size(sudPins), sudPins};

COndrillaInputPin::COndrillaInputPin(COndrilla* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin("COndrillaInputPin", filter, lock, phr, u"Scope Input Pin"), m_pOndrilla(filter) {}

HRESULT COndrillaInputPin::CheckMediaType(const CMediaType* pmt) {
    return PcmFormatOf(pmt) ? S_OK : E_INVALIDARG;
}

HRESULT COndrillaInputPin::SetMediaType(const CMediaType* pmt) {
    const HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    if (const auto wfx = PcmFormatOf(pmt)) {
        CAutoLock lock(&m_pOndrilla->m_lock);
        m_pOndrilla->SetFormat(*wfx);
    }
    return hr;
}

HRESULT COndrillaInputPin::BreakConnect() {
    {
        CAutoLock lock(&m_pOndrilla->m_lock);
        // An all-zero format makes Envelope::Add produce nothing until a later connection sets a
        // real format.
        m_pOndrilla->SetFormat(WAVEFORMATEX{});
    }
    return CBaseInputPin::BreakConnect();
}

HRESULT COndrillaInputPin::Receive(IMediaSample* sample) {
    CAutoLock lock(&m_pOndrilla->m_lock);
    // Samples are refused while stopped; after the end of the stream they are accepted but
    // ignored.
    if (m_pOndrilla->IsStopped()) return E_FAIL;
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    if (m_pOndrilla->m_bEnded) return S_OK;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    // An actual length beyond the buffer is cut to the buffer size, and a negative one becomes 0.
    const long length = std::clamp(sample->GetActualDataLength(), 0L, std::max(sample->GetSize(), 0L));
    m_pOndrilla->Analyse(std::span<const std::uint8_t>(data, static_cast<std::size_t>(length)));
    return S_OK;
}

HRESULT COndrillaInputPin::EndOfStream() {
    bool running = false;
    {
        CAutoLock lock(&m_pOndrilla->m_lock);
        if (IsFlushing() || m_pOndrilla->IsStopped()) return S_OK;
        running = m_pOndrilla->State() == State_Running;
        // When paused, the end is only remembered here, and Run reports it later.
        if (!running) m_pOndrilla->m_bCompletePending = true;
        m_pOndrilla->EndStream();
    }
    if (running) m_pOndrilla->NotifyComplete();
    return CBaseInputPin::EndOfStream();
}

COndrilla::COndrilla(IUnknown* outer, HRESULT* phr) : CBaseFilter("Ondrilla", outer, &m_lock, CLSID_Ondrilla, phr) {
    HRESULT hr = S_OK;
    m_pPin.reset(new (std::nothrow) COndrillaInputPin(this, &m_lock, &hr));
    // A pin that was built but failed passes its own code; a failed allocation reports
    // E_OUTOFMEMORY.
    if (phr && (!m_pPin || FAILED(hr))) *phr = m_pPin ? hr : E_OUTOFMEMORY;
}

COndrilla::~COndrilla() {
    m_pPin.reset();
    if (m_pFile) std::fclose(m_pFile);
}

CUnknown* COndrilla::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) COndrilla(outer, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

HRESULT COndrilla::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IOndrilla) return GetInterface(static_cast<IOndrilla*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* COndrilla::GetPin(int n) { return n == 0 ? m_pPin.get() : nullptr; }

void COndrilla::NotifyComplete() {
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

HRESULT COndrilla::Run(REFERENCE_TIME tStart) {
    bool pending = false;
    {
        CAutoLock lock(&m_lock);
        const HRESULT hr = CBaseFilter::Run(tStart);
        if (FAILED(hr)) return hr;
        // Reading and clearing the flag under the lock means each paused end is reported at most
        // once.
        pending = std::exchange(m_bCompletePending, false);
    }
    if (pending) NotifyComplete();
    return S_OK;
}

HRESULT COndrilla::Stop() {
    CAutoLock lock(&m_lock);
    m_bCompletePending = false;
    return CBaseFilter::Stop();
}

HRESULT COndrilla::OpenOutput(const char16_t* path, Event* done) {
    if (!path || !*path) return E_INVALIDARG;
    CAutoLock lock(&m_lock);
    // The new file is opened before the old one is closed, so a failed open keeps the current file
    // and event.
    std::FILE* file = std::fopen(ToUtf8(path).c_str(), "wb");
    if (!file) return E_FAIL;
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = file;
    m_pDone = done;
    return S_OK;
}

HRESULT COndrilla::Reserved(int, int) {
    CAutoLock lock(&m_lock);
    return S_OK;
}

void COndrilla::SetFormat(const WAVEFORMATEX& wfx) {
    m_envelope.SetFormat(wfx.nChannels, wfx.wBitsPerSample, static_cast<int>(wfx.nSamplesPerSec));
    // The byte count restarts with each format, including the all-zero one set on disconnect.
    m_nBytesWritten = 0;
}

void COndrilla::Analyse(std::span<const std::uint8_t> data) {
    if (!m_pFile) return;
    // m_bytes is reused for every sample, and Add only appends, so it is emptied first.
    m_bytes.clear();
    m_envelope.Add(data, m_bytes);
    if (m_bytes.empty()) return;
    std::fwrite(m_bytes.data(), 1, m_bytes.size(), m_pFile);
    m_nBytesWritten += static_cast<int>(m_bytes.size());
}

void COndrilla::EndStream() {
    if (m_bEnded) return;  // the event is set once
    m_bEnded = true;
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    // Without a prior OpenOutput both the file and the event are null, and ending only sets
    // m_bEnded.
    if (m_pDone) m_pDone->Set();
}
