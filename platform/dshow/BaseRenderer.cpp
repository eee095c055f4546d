/*
 * Implements a renderer filter that holds each incoming sample until the graph clock reaches the
 * sample's start time, then hands it to the subclass. CRendererInputPin forwards connection,
 * sample, end-of-stream and flush calls from the base pin to CBaseRenderer. CBaseRenderer keeps
 * its streaming flags under m_RendererLock and wakes every blocked wait through m_StateCv. Stop,
 * Pause, Run, flush and end of stream change flags that the waits in Receive and GetState check
 * again when woken. EC_COMPLETE is sent either at once or from a completion thread, which a
 * one-shot clock advise for the last sample's stop time wakes.
 */
#include "platform/dshow/BaseRenderer.h"

#include <chrono>

#include "platform/dshow/EventCodes.h"

// The pin locks with the renderer's m_InterfaceLock, so pin and filter calls share one lock.
CRendererInputPin::CRendererInputPin(CBaseRenderer* renderer, HRESULT* phr, LPCWSTR pinName)
    : CBaseInputPin("Renderer input pin", renderer, &renderer->m_InterfaceLock, phr, pinName), m_pRenderer(renderer) {}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType* pmt) { return m_pRenderer->CheckMediaType(pmt); }

HRESULT CRendererInputPin::SetMediaType(const CMediaType* pmt) {
    // The renderer's hook sees the type only after the base pin has accepted it.
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    return m_pRenderer->SetMediaType(pmt);
}

HRESULT CRendererInputPin::CompleteConnect(IPin* receivePin) {
    // The renderer's hook runs before the base pin completes, so the renderer can refuse the
    // connection first.
    HRESULT hr = m_pRenderer->CompleteConnect(receivePin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CompleteConnect(receivePin);
}

HRESULT CRendererInputPin::BreakConnect() {
    m_pRenderer->BreakConnect();
    return CBaseInputPin::BreakConnect();
}

HRESULT CRendererInputPin::Receive(IMediaSample* sample) {
    // The base pin's checks run first; any result other than S_OK, S_FALSE included, returns
    // without rendering.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    return m_pRenderer->Receive(sample);
}

HRESULT CRendererInputPin::EndOfStream() {
    // Any result of the base streaming check other than S_OK returns without marking end of
    // stream.
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_pRenderer->EndOfStream();
}

HRESULT CRendererInputPin::BeginFlush() {
    // The base pin enters flushing first; then the renderer wakes any Receive blocked on the
    // clock.
    CBaseInputPin::BeginFlush();
    return m_pRenderer->BeginFlush();
}

HRESULT CRendererInputPin::EndFlush() {
    // The renderer resets its stream flags before the base pin leaves flushing, so the first new
    // sample finds them cleared.
    HRESULT hr = m_pRenderer->EndFlush();
    CBaseInputPin::EndFlush();
    return hr;
}

HRESULT CRendererInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    return CBaseInputPin::NewSegment(start, stop, rate);
}

HRESULT CRendererInputPin::Active() { return S_OK; }

HRESULT CRendererInputPin::Inactive() {
    HRESULT hr = CBaseInputPin::Inactive();
    // A pin without an allocator to decommit is not treated as a failure when going inactive.
    return hr == VFW_E_NO_ALLOCATOR ? S_OK : hr;
}

CBaseRenderer::CBaseRenderer(REFCLSID clsid, const char* name, IUnknown* outer, HRESULT* phr)
    : CBaseFilter(name, outer, &m_InterfaceLock, clsid, phr) {
    // An allocation failure is reported through phr and leaves m_pInputPin null.
    m_pInputPin.reset(new (std::nothrow) CRendererInputPin(this, phr, u"In"));
    if (!m_pInputPin && phr) *phr = E_OUTOFMEMORY;
}

CBaseRenderer::~CBaseRenderer() {
    {
        // A pending advise is cancelled under the lock. The completion thread is then told to quit
        // and joined, because it reads this object's members. The seeking helper is released
        // before the pin it was given.
        std::lock_guard guard(m_RendererLock);
        CancelEndOfStreamLocked();
    }
    m_EosQuit.Set();
    if (m_EosThread.joinable()) m_EosThread.join();
    m_pPosition.reset();
    m_pInputPin.reset();
}

HRESULT CBaseRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    if (riid == IID_IMediaSeeking) {
        CAutoLock lock(&m_InterfaceLock);
        // The seeking helper is made on the first IMediaSeeking query. It gets the filter's owner
        // as its outer unknown and passes seeking through the input pin.
        if (!m_pPosition) {
            HRESULT hr = S_OK;
            m_pPosition.reset(new (std::nothrow) CPosPassThru("Renderer seeking", GetOwner(), &hr, m_pInputPin.get()));
            if (!m_pPosition) return E_OUTOFMEMORY;
        }
        return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CBaseRenderer::GetPin(int n) { return n == 0 ? m_pInputPin.get() : nullptr; }

HRESULT CBaseRenderer::Stop() {
    CAutoLock lock(&m_InterfaceLock);
    if (m_State == State_Stopped) return S_OK;
    {
        // The flags change and the waits wake first. A Receive blocked on the clock then returns
        // false before the base class decommits the allocator.
        std::lock_guard guard(m_RendererLock);
        m_RenderState = State_Stopped;
        m_bEOS = false;
        m_bEOSDelivered = false;
        m_bHaveCue = false;
        CancelEndOfStreamLocked();
        m_StateCv.notify_all();
    }
    HRESULT hr = CBaseFilter::Stop();  // decommits the input allocator
    // The exchange lets OnStopStreaming run once for each OnStartStreaming.
    if (m_bStreaming.exchange(false)) OnStopStreaming();
    return hr;
}

HRESULT CBaseRenderer::Pause() {
    CAutoLock lock(&m_InterfaceLock);
    // The state saved before CBaseFilter::Pause changes m_State decides whether this is a fresh
    // start.
    FILTER_STATE old = m_State;
    HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr)) return hr;
    if (old == State_Stopped) {
        // The counters, cue and end-of-stream flags reset only on a pause from stopped, not on a
        // pause from running.
        std::lock_guard guard(m_RendererLock);
        m_bEOS = false;
        m_bEOSDelivered = false;
        m_bHaveCue = false;
        m_nRendered = 0;
        m_nDropped = 0;
        m_tLastStop = -1;
    }
    {
        std::lock_guard guard(m_RendererLock);
        m_RenderState = State_Paused;
        // The clock stops for us: the completion is arranged again at the next run.
        CancelEndOfStreamLocked();
        m_StateCv.notify_all();
    }
    if (old == State_Stopped && !m_bStreaming.exchange(true)) OnStartStreaming();
    // A renderer without a connection has nothing to wait for.
    if (!m_pInputPin->IsConnected()) {
        std::lock_guard guard(m_RendererLock);
        m_bHaveCue = true;
    }
    return S_OK;
}

HRESULT CBaseRenderer::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(&m_InterfaceLock);
    HRESULT hr = CBaseFilter::Run(tStart);
    if (FAILED(hr)) return hr;
    std::lock_guard guard(m_RendererLock);
    // m_RenderState must be Running before ScheduleEndOfStreamLocked, which does nothing
    // otherwise. An end of stream received while paused is therefore scheduled here.
    m_RenderState = State_Running;
    m_StateCv.notify_all();
    // Without a connection there is no stream to wait for.
    if (!m_pInputPin->IsConnected()) SendEndOfStreamLocked();
    else ScheduleEndOfStreamLocked();
    return S_OK;
}

HRESULT CBaseRenderer::GetState(DWORD msTimeout, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    std::unique_lock guard(m_RendererLock);
    *state = m_State;
    // A filter that is not paused answers at once, and so does a paused filter that already has a
    // cue, an end of stream or a flush.
    if (m_State != State_Paused || m_bHaveCue || m_bEOS || m_bFlushing) return S_OK;
    // Stop or Run also ends the wait by changing m_RenderState. With msTimeout 0 the condition is
    // tested only once.
    m_StateCv.wait_for(guard, std::chrono::milliseconds(msTimeout),
                       [&] { return m_bHaveCue || m_bEOS || m_bFlushing || m_RenderState != State_Paused; });
    *state = m_State;
    if (m_State == State_Paused && !m_bHaveCue && !m_bEOS && !m_bFlushing) return VFW_S_STATE_INTERMEDIATE;
    return S_OK;
}

bool CBaseRenderer::WaitForStreamTime(REFERENCE_TIME t, std::unique_lock<std::mutex>& lock, REFERENCE_TIME* lateness) {
    if (lateness) *lateness = 0;
    for (;;) {
        // Stop and flush end the wait with false. Pause blocks until a state change notifies
        // m_StateCv.
        if (m_RenderState == State_Stopped || m_bFlushing) return false;
        if (m_RenderState == State_Paused) {
            m_StateCv.wait(lock);
            continue;
        }
        REFERENCE_TIME now = 0;
        // m_RendererLock is not held while the clock is read, so the state is checked again after
        // relocking.
        lock.unlock();
        HRESULT hr = StreamTime(&now);
        lock.lock();
        if (FAILED(hr)) return true;  // no clock: as fast as possible
        if (m_RenderState != State_Running) continue;
        if (now >= t) {
            // Example: t is 1000000 and now is 1020000, which gives a lateness of 20000 (2 ms in
            // 100 ns units).
            if (lateness) *lateness = now - t;
            return true;
        }
        // Short slices: the clock may be any clock, and stop or flush wake us.
        const auto wait = std::chrono::microseconds(std::min<REFERENCE_TIME>((t - now) / 10, 20000) + 1);
        m_StateCv.wait_for(lock, wait);
    }
}

bool CBaseRenderer::WaitForRenderTime(IMediaSample* sample, REFERENCE_TIME* lateness) {
    *lateness = 0;
    std::unique_lock lock(m_RendererLock);
    // The first sample after a pause or flush becomes the cue and wakes GetState. The hook runs
    // without the lock.
    if (!m_bHaveCue) {
        m_bHaveCue = true;
        m_StateCv.notify_all();
        lock.unlock();
        OnReceiveFirstSample(sample);
        lock.lock();
    }
    REFERENCE_TIME start = 0, stop = 0;
    HRESULT hr = sample->GetTime(&start, &stop);
    if (FAILED(hr)) {
        // No time stamp: render once the graph runs.
        while (m_RenderState == State_Paused && !m_bFlushing) m_StateCv.wait(lock);
        return m_RenderState == State_Running && !m_bFlushing;
    }
    // A success other than S_OK gives only a valid start, so the start is recorded as m_tLastStop
    // for end-of-stream timing.
    if (hr == S_OK) m_tLastStop = stop;
    else m_tLastStop = start;
    return WaitForStreamTime(start, lock, lateness);
}

bool CBaseRenderer::ShouldDropLateSample(IMediaSample*, REFERENCE_TIME lateness) {
    const REFERENCE_TIME limit = m_rtLateLimit;
    // Example: a limit of 400000 (40 ms) and a lateness of 500000 drop the sample. A negative
    // limit never drops.
    return limit >= 0 && lateness > limit;
}

HRESULT CBaseRenderer::Receive(IMediaSample* sample) {
    {
        std::lock_guard guard(m_RendererLock);
        // After end of stream, samples are refused until a flush or stop clears m_bEOS.
        if (m_bEOS) return VFW_E_SAMPLE_REJECTED_EOS;
    }
    REFERENCE_TIME lateness = 0;
    if (!WaitForRenderTime(sample, &lateness)) return S_FALSE;  // stopped or flushed: dropped
    // A dropped sample still returns S_OK, so upstream keeps delivering; it counts only in
    // m_nDropped.
    if (ShouldDropLateSample(sample, lateness)) {
        std::lock_guard guard(m_RendererLock);
        ++m_nDropped;
        return S_OK;
    }
    // Rendering runs without m_RendererLock. The sample counts as rendered whatever DoRenderSample
    // returns.
    HRESULT hr = DoRenderSample(sample);
    std::lock_guard guard(m_RendererLock);
    ++m_nRendered;
    return hr;
}

void CBaseRenderer::SendEndOfStreamLocked() {
    // m_bEOSDelivered allows one EC_COMPLETE per stream. Stop, a pause from stopped and EndFlush
    // clear it.
    if (m_bEOSDelivered) return;
    m_bEOSDelivered = true;
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

void CBaseRenderer::ScheduleEndOfStreamLocked() {
    // Nothing is scheduled without end of stream, after EC_COMPLETE was sent, while flushing,
    // unless running, or while an advise is pending.
    if (!m_bEOS || m_bEOSDelivered || m_bFlushing || m_RenderState != State_Running || m_EosAdvise) return;
    ComPtr<IReferenceClock> clock;
    GetSyncSource(clock.ReleaseAndGetAddressOf());
    REFERENCE_TIME now = 0;
    // With no clock, no recorded stop, no stream time, or the stop already passed, EC_COMPLETE
    // goes out now.
    if (!clock || m_tLastStop < 0 || FAILED(StreamTime(&now)) || now >= m_tLastStop) {
        SendEndOfStreamLocked();
        return;
    }
    // The reset discards a signal left by an earlier advise. AdviseTime fires at the base
    // StartTime plus the stream time m_tLastStop.
    m_EosDue.Reset();
    if (FAILED(clock->AdviseTime(StartTime(), m_tLastStop, &m_EosDue, &m_EosAdvise))) {
        m_EosAdvise = 0;
        SendEndOfStreamLocked();
        return;
    }
    // The clock is kept so that the cancel unadvises on the clock that holds the advise. The
    // thread is started once and runs until the destructor sets m_EosQuit.
    m_EosClock = clock;
    if (!m_EosThread.joinable()) m_EosThread = std::thread([this] { CompletionThread(); });
}

void CBaseRenderer::CancelEndOfStreamLocked() {
    if (!m_EosAdvise) return;
    m_EosClock->Unadvise(m_EosAdvise);
    m_EosAdvise = 0;
    m_EosClock.Reset();
}

void CBaseRenderer::CompletionThread() {
    // WaitAny gives 1 for m_EosDue; any other result ends the thread.
    while (WaitAny({&m_EosQuit, &m_EosDue}) == 1) {
        std::lock_guard guard(m_RendererLock);
        if (!m_EosAdvise) continue;  // cancelled after it fired
        REFERENCE_TIME now = 0;
        if (SUCCEEDED(StreamTime(&now)) && now < m_tLastStop) continue;  // a signal of an older advise
        m_EosAdvise = 0;  // a one-shot advise is gone once it fired
        m_EosClock.Reset();
        // EC_COMPLETE goes out only if the stream is still ended, running and not flushing.
        if (m_bEOS && m_RenderState == State_Running && !m_bFlushing) SendEndOfStreamLocked();
    }
}

HRESULT CBaseRenderer::EndOfStream() {
    std::lock_guard lock(m_RendererLock);
    // A repeated end of stream is accepted and ignored.
    if (m_bEOS) return S_OK;
    m_bEOS = true;
    // End of stream counts as a cue, so waking m_StateCv lets a waiting GetState finish.
    m_StateCv.notify_all();
    // EC_COMPLETE once the last sample has played out; the streaming thread goes on at once.
    ScheduleEndOfStreamLocked();
    return S_OK;
}

HRESULT CBaseRenderer::BeginFlush() {
    std::lock_guard guard(m_RendererLock);
    m_bFlushing = true;
    // Cancelling the advise and waking the waits makes a blocked Receive return S_FALSE.
    CancelEndOfStreamLocked();
    m_StateCv.notify_all();
    return S_OK;
}

HRESULT CBaseRenderer::EndFlush() {
    std::lock_guard guard(m_RendererLock);
    // Every stream flag and the last stop reset, so samples after the flush start a new stream
    // with a new cue.
    m_bFlushing = false;
    m_bEOS = false;
    m_bEOSDelivered = false;
    m_bHaveCue = false;
    m_tLastStop = -1;
    m_StateCv.notify_all();
    return S_OK;
}

long CBaseRenderer::RenderedCount() const {
    std::lock_guard guard(m_RendererLock);
    return m_nRendered;
}

long CBaseRenderer::DroppedCount() const {
    std::lock_guard guard(m_RendererLock);
    return m_nDropped;
}

bool CBaseRenderer::IsEndOfStream() const {
    std::lock_guard guard(m_RendererLock);
    return m_bEOS;
}
