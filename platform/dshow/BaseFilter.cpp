/*
 * Implements CBaseFilter's state changes, clock, graph membership and events, and the CEnumPins
 * enumerator. State changes hold the filter's shared state lock and walk the pins through
 * GetPinCount and GetPin. Stop makes every pin Inactive. Pause activates connected pins when
 * leaving Stopped. Run passes through Pause first and then calls Run on connected pins. The
 * counted clock has its own mutex, so StreamTime reads it without the state lock. CEnumPins holds
 * a counted snapshot of the pins and compares the filter's pin version on each call to catch pins
 * added or removed since.
 */
#include "platform/dshow/BaseFilter.h"

#include <cstring>

#include "platform/com/ComApi.h"
#include "platform/dshow/BasePin.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/FilterRegistration.h"

CBaseFilter::CBaseFilter(const char* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid, HRESULT* phr)
    : CUnknown(name, outer, phr), m_clsid(clsid), m_pLock(lock) {}

CBaseFilter::~CBaseFilter() {
    // Drops the reference SetSyncSource took.
    if (m_pClock) m_pClock->Release();
}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IBaseFilter) return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (riid == IID_IMediaFilter) return GetInterface(static_cast<IMediaFilter*>(this), ppv);
    if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), ppv);
    if (riid == IID_IAMovieSetup) return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

HRESULT CBaseFilter::Stop() {
    CAutoLock lock(m_pLock);
    HRESULT hr = S_OK;
    // Every pin is made inactive even after one fails. The first failure is returned, and the
    // state becomes Stopped anyway.
    if (m_State != State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (!pin) continue;
            HRESULT h = pin->Inactive();
            if (FAILED(h) && SUCCEEDED(hr)) hr = h;
        }
    }
    m_State = State_Stopped;
    return hr;
}

HRESULT CBaseFilter::Pause() {
    CAutoLock lock(m_pLock);
    // Pins are activated only when leaving Stopped; from Running, Pause just changes the state. If
    // a pin fails, the call returns at once and the state stays as it was.
    if (m_State == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Active();
                if (FAILED(hr)) return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pLock);
    // The start time is stored before the pins run, so StreamTime measures from the new start.
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        // Going from Stopped to Running passes through Paused, so connected pins are active before
        // they are told to run.
        HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    if (m_State != State_Running) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Run(tStart);
                if (FAILED(hr)) return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    *state = m_State;
    return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock) {
    CAutoLock lock(m_pLock);
    std::lock_guard guard(clockMutex_);
    // AddRef comes before Release, so passing the current clock again never lets it drop to zero.
    if (clock) clock->AddRef();
    if (m_pClock) m_pClock->Release();
    m_pClock = clock;
    return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock) {
    if (!clock) return E_POINTER;
    // Hands back a counted reference, or null without a clock. The caller releases it.
    std::lock_guard guard(clockMutex_);
    *clock = m_pClock;
    if (m_pClock) m_pClock->AddRef();
    return S_OK;
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME* streamTime) {
    if (!streamTime) return E_POINTER;
    IReferenceClock* clock = nullptr;
    {
        std::lock_guard guard(clockMutex_);
        clock = m_pClock;
        if (clock) clock->AddRef();
    }
    if (!clock) return VFW_E_NO_CLOCK;
    REFERENCE_TIME now = 0;
    HRESULT hr = clock->GetTime(&now);
    clock->Release();
    if (FAILED(hr)) return hr;
    *streamTime = now - m_tStart;
    return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins** out) {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) CEnumPins(this);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (!id || !pin) return E_POINTER;
    *pin = nullptr;
    CAutoLock lock(m_pLock);
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* p = GetPin(i);
        // The pin whose name equals id is returned with a reference added. The lock keeps the pin
        // list steady during the search.
        if (p && p->Name() == WStringView(id)) {
            *pin = p;
            p->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) return E_POINTER;
    IFilterGraph* graph = m_pGraph;
    // The name is copied into the fixed MAX_FILTER_NAME array. The graph pointer comes with a
    // reference the caller must release.
    CopyU16(std::span<char16_t>(info->achName, MAX_FILTER_NAME), m_pName);
    info->pGraph = graph;
    if (graph) graph->AddRef();
    return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    CAutoLock lock(m_pLock);
    m_pGraph = graph;
    // The sink is cleared first, so leaving a graph (graph null) leaves no sink, and NotifyEvent
    // then answers E_NOTIMPL.
    m_pSink = nullptr;
    if (graph) {
        // Kept uncounted, as the graph pointer: the graph outlives its members.
        IMediaEventSink* sink = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))) && sink) {
            m_pSink = sink;
            sink->Release();
        }
    }
    m_pName = name ? WString(name) : WString();
    return S_OK;
}

HRESULT CBaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

HRESULT CBaseFilter::Register() {
    const AMOVIESETUP_FILTER* setup = GetSetupData();
    // S_FALSE means the filter has no setup data, so nothing was written or removed.
    if (!setup) return S_FALSE;
    return RegisterFilterSetup(*setup, true);
}

HRESULT CBaseFilter::Unregister() {
    const AMOVIESETUP_FILTER* setup = GetSetupData();
    if (!setup) return S_FALSE;
    return RegisterFilterSetup(*setup, false);
}

HRESULT CBaseFilter::NotifyEvent(long eventCode, LONG_PTR param1, LONG_PTR param2) {
    IMediaEventSink* sink = m_pSink;
    if (!sink) return E_NOTIMPL;
    // An EC_COMPLETE without a sender gets this filter's IBaseFilter pointer as param2, so the
    // graph can tell which filter finished.
    if (eventCode == EC_COMPLETE && param2 == 0) param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return sink->Notify(eventCode, param1, param2);
}

HRESULT CBaseFilter::ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* pmt) {
    IFilterGraph* graph = m_pGraph;
    if (!graph) return E_NOINTERFACE;
    ComPtr<IFilterGraph2> graph2;
    // Only IFilterGraph2 can reconnect with the given media type. Otherwise Reconnect is used and
    // pmt is not passed on.
    if (SUCCEEDED(graph->QueryInterface(IID_IFilterGraph2, graph2.ReleaseAndGetVoidAddress())) && graph2)
        return graph2->ReconnectEx(pin, pmt);
    return graph->Reconnect(pin);
}

CEnumPins::CEnumPins(CBaseFilter* filter) : filter_(filter) {
    // The filter stays alive as long as the enumerator does.
    filter_->AddRef();
    Snapshot();
}

// The copy shares the snapshot: the filter and each pin get one more reference. Position and
// version carry over, so the clone goes on where the source stands.
CEnumPins::CEnumPins(const CEnumPins& other) : IEnumPins(), filter_(other.filter_) {
    filter_->AddRef();
    pins_ = other.pins_;
    for (IPin* p : pins_) p->AddRef();
    position_ = other.position_;
    version_ = other.version_;
}

CEnumPins::~CEnumPins() {
    for (IPin* p : pins_) p->Release();
    filter_->Release();
}

void CEnumPins::Snapshot() {
    CAutoLock lock(filter_->StateLock());
    for (IPin* p : pins_) p->Release();
    pins_.clear();
    // The version and the pins are read under the state lock, so the snapshot matches the version
    // it records.
    version_ = filter_->GetPinVersion();
    for (int i = 0; i < filter_->GetPinCount(); ++i) {
        CBasePin* pin = filter_->GetPin(i);
        if (!pin) continue;
        pin->AddRef();
        pins_.push_back(pin);
    }
}

HRESULT CEnumPins::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumPins) {
        *ppv = static_cast<IEnumPins*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CEnumPins::AddRef() { return static_cast<ULONG>(++refs_); }
ULONG CEnumPins::Release() {
    long left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
    if (!pins) return E_POINTER;
    // A null fetched is allowed only when at most one pin is asked for.
    if (count > 1 && !fetched) return E_INVALIDARG;
    // Adding or removing pins changes the version, and then only Reset, which takes a new
    // snapshot, makes the enumerator usable again.
    if (version_ != filter_->GetPinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG n = 0;
    while (n < count && position_ < pins_.size()) {
        pins[n] = pins_[position_++];
        pins[n]->AddRef();
        ++n;
    }
    if (fetched) *fetched = n;
    // For example, 3 pins at position 2 with count 2 hand out one pin, set fetched to 1 and return
    // S_FALSE.
    return n == count ? S_OK : S_FALSE;
}

HRESULT CEnumPins::Skip(ULONG count) {
    if (version_ != filter_->GetPinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    // Compares count with the pins that remain. For example, 3 pins at position 1 with Skip(5)
    // move to position 3 and return S_FALSE.
    if (pins_.size() - position_ < count) {
        position_ = pins_.size();
        return S_FALSE;
    }
    position_ += count;
    return S_OK;
}

HRESULT CEnumPins::Reset() {
    // Takes a fresh snapshot and version, which ends VFW_E_ENUM_OUT_OF_SYNC.
    Snapshot();
    position_ = 0;
    return S_OK;
}

HRESULT CEnumPins::Clone(IEnumPins** out) {
    if (!out) return E_POINTER;
    if (version_ != filter_->GetPinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    *out = new (std::nothrow) CEnumPins(*this);
    return *out ? S_OK : E_OUTOFMEMORY;
}
