/*
 * Base classes for push sources. CSource owns its CSourceStream pins in m_paStreams. A pin joins
 * that list in its constructor and leaves it in its destructor, both under m_cStateLock and each
 * bumping the pin version. Each pin drives one worker thread through CAMThread commands. Active
 * creates the worker and sends Init and then Pause. ThreadProc answers Init, Run, Pause, Stop and
 * Exit, and Run or Pause enters DoBufferProcessingLoop. Inactive decommits the allocator before it
 * stops and joins the worker.
 */
#include "platform/dshow/Source.h"

#include <algorithm>

#include "platform/dshow/EventCodes.h"

CSource::CSource(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr)
    : CBaseFilter(name, outer, &m_cStateLock, clsid, phr) {}

CSource::~CSource() { DeletePins(); }

// Deleting the last pin makes its destructor's RemovePin find it at the end, and the loop stops
// once the list is empty.
void CSource::DeletePins() {
    // A pin's destructor removes it from the list.
    while (!m_paStreams.empty()) delete m_paStreams.back();
}

int CSource::GetPinCount() {
    CAutoLock lock(&m_cStateLock);
    return static_cast<int>(m_paStreams.size());
}

CBasePin* CSource::GetPin(int n) {
    CAutoLock lock(&m_cStateLock);
    // Out of range, including a negative n, gives null. The stored pointer is returned without an
    // AddRef.
    if (n < 0 || n >= static_cast<int>(m_paStreams.size())) return nullptr;
    return m_paStreams[static_cast<std::size_t>(n)];
}

HRESULT CSource::FindPin(LPCWSTR id, IPin** pin) { return CBaseFilter::FindPin(id, pin); }

// Gives -1 when pin is not one of this filter's pins.
int CSource::FindPinNumber(IPin* pin) {
    CAutoLock lock(&m_cStateLock);
    for (std::size_t i = 0; i < m_paStreams.size(); ++i)
        if (static_cast<IPin*>(m_paStreams[i]) == pin) return static_cast<int>(i);
    return -1;
}

HRESULT CSource::AddPin(CSourceStream* pin) {
    CAutoLock lock(&m_cStateLock);
    m_paStreams.push_back(pin);
    IncrementPinVersion();
    return S_OK;
}

// Gives S_FALSE and leaves the pin version alone when the pin is not listed.
HRESULT CSource::RemovePin(CSourceStream* pin) {
    CAutoLock lock(&m_cStateLock);
    auto it = std::find(m_paStreams.begin(), m_paStreams.end(), pin);
    if (it == m_paStreams.end()) return S_FALSE;
    m_paStreams.erase(it);
    IncrementPinVersion();
    return S_OK;
}

// The filter must outlive the pin, because the destructor calls m_pFilter->RemovePin.
CSourceStream::CSourceStream(const char* objectName, HRESULT* phr, CSource* filter, LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, filter->pStateLock(), phr, pinName), m_pFilter(filter) {
    filter->AddPin(this);
}

CSourceStream::~CSourceStream() {
    // Stop, Exit and Close end and join a worker that is still alive before the pin leaves the
    // list.
    if (ThreadExists()) {
        Stop();
        Exit();
        Close();
    }
    m_pFilter->RemovePin(this);
}

// Only a type equal to the one-type GetMediaType is accepted. If that method is not overridden it
// returns E_UNEXPECTED, and then every type is rejected.
HRESULT CSourceStream::CheckMediaType(const CMediaType* pmt) {
    CAutoLock lock(m_pFilter->pStateLock());
    CMediaType mine;
    if (FAILED(GetMediaType(&mine))) return E_FAIL;
    return mine == *pmt ? S_OK : E_FAIL;
}

// Exactly one type, at position 0.
HRESULT CSourceStream::GetMediaType(int position, CMediaType* pmt) {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    return GetMediaType(pmt);
}

HRESULT CSourceStream::GetMediaType(CMediaType*) { return E_UNEXPECTED; }

HRESULT CSourceStream::Active() {
    CAutoLock lock(m_pFilter->pStateLock());
    // S_FALSE when the filter is already active. An unconnected pin has nothing to stream.
    if (m_pFilter->IsActive()) return S_FALSE;
    if (!IsConnected()) return S_OK;
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    // A worker that is still running is kept. One that ended on its own is joined before a new one
    // is created.
    if (WorkerRunning()) return S_OK;
    Close();  // a worker that ended on its own
    // Init makes ThreadProc run OnThreadCreate and pass back its result. Pause then starts the
    // buffer loop.
    if (!Create()) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = Init();
    if (SUCCEEDED(hr)) hr = Pause();
    if (FAILED(hr)) {
        // Leave nothing half started: the filter stays stopped and can try again.
        Stop();
        Exit();
        Close();
        CBaseOutputPin::Inactive();
    }
    return hr;
}

HRESULT CSourceStream::Inactive() {
    CAutoLock lock(m_pFilter->pStateLock());
    if (!IsConnected()) return S_OK;
    // Decommit first: a thread waiting for a buffer returns at once.
    HRESULT hr = CBaseOutputPin::Inactive();
    if (ThreadExists()) {
        // A worker that already ended answers at once; the thread is joined either way.
        const bool running = WorkerRunning();
        HRESULT stopped = Stop();
        HRESULT exited = Exit();
        Close();
        // A failed decommit wins over Stop, and Stop wins over Exit. When the worker had already
        // ended, the Stop and Exit results are ignored.
        if (running && SUCCEEDED(hr)) hr = FAILED(stopped) ? stopped : FAILED(exited) ? exited : S_OK;
    }
    return hr;
}

DWORD CSourceStream::ThreadProc() {
    Command command;
    do {
        command = GetRequest();
        // Every command before CMD_INIT gets E_UNEXPECTED.
        if (command != CMD_INIT) Reply(static_cast<DWORD>(E_UNEXPECTED));
    } while (command != CMD_INIT);
    HRESULT hr = OnThreadCreate();
    // If OnThreadCreate fails, OnThreadDestroy runs and the error goes back as Init's result. The
    // thread then ends, and Active tears it down.
    if (FAILED(hr)) {
        OnThreadDestroy();
        Reply(static_cast<DWORD>(hr));
        return 1;
    }
    Reply(static_cast<DWORD>(S_OK));
    do {
        command = GetRequest();
        switch (command) {
            case CMD_EXIT:
                Reply(static_cast<DWORD>(S_OK));
                break;
            case CMD_RUN:
            case CMD_PAUSE:
                // The reply comes before the loop starts, so the Run or Pause caller is not held
                // for the whole stream. The loop's result is ignored.
                Reply(static_cast<DWORD>(S_OK));
                DoBufferProcessingLoop();
                break;
            case CMD_STOP:
                Reply(static_cast<DWORD>(S_OK));
                break;
            default:
                Reply(static_cast<DWORD>(E_NOTIMPL));
                break;
        }
    } while (command != CMD_EXIT);
    OnThreadDestroy();
    return 0;
}

HRESULT CSourceStream::OnNoData(HRESULT) {
    // Waits up to 10 ms, or less if a command comes in, and returns S_OK so FillBuffer is polled
    // again.
    WaitForRequest(std::chrono::milliseconds(10));
    return S_OK;
}

HRESULT CSourceStream::DoBufferProcessingLoop() {
    OnThreadStartPlay();
    Command command;
    do {
        while (!CheckRequest(&command)) {
            ComPtr<IMediaSample> sample;
            // This fails once the allocator is decommitted, which ends the loop.
            HRESULT hr = GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
            if (FAILED(hr) || !sample) {
                // Decommitted (stopping): wait for the next command.
                return FAILED(hr) ? hr : E_POINTER;
            }
            hr = FillBuffer(sample.Get());
            if (hr == S_OK) {
                hr = Deliver(sample.Get());
                // If downstream refuses the sample or returns S_FALSE, the loop stops without end
                // of stream. The worker then waits for the next command.
                if (hr != S_OK) return S_OK;
                continue;
            }
            sample.Reset();  // back to the allocator before any wait
            // For example, FillBuffer returning S_FALSE skips OnNoData, delivers end of stream and
            // returns S_OK. A failure from FillBuffer or OnNoData also delivers end of stream and
            // then reports EC_ERRORABORT with that code.
            if (SUCCEEDED(hr) && hr != S_FALSE) hr = OnNoData(hr);
            if (hr == S_OK) continue;
            DeliverEndOfStream();
            if (hr == S_FALSE) return S_OK;
            m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
            return hr;
        }
        // Run or Pause while streaming is acknowledged and streaming goes on. CMD_STOP gets no
        // reply here and ends the loop with S_FALSE.
        if (command == CMD_RUN || command == CMD_PAUSE) {
            Reply(static_cast<DWORD>(S_OK));
        } else if (command != CMD_STOP) {
            Reply(static_cast<DWORD>(E_UNEXPECTED));
        }
    } while (command != CMD_STOP);
    return S_FALSE;
}
