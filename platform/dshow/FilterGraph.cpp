/*
 * Implements a filter graph manager. It keeps the graph's filters under unique names, gives each
 * filter the graph's reference clock, and connects, disconnects and reconnects their pins.
 * graphLock_ is recursive: the public methods take it and call the matching Locked methods, which
 * expect it held. Filters added and connections made through the Locked methods with journal set
 * are recorded in journal_ while journaling_ is on, so Rollback can undo them newest first.
 * DownstreamFirst orders the filters so that each one comes after the filters it feeds, and a
 * default clock is dropped when the filter that supplied it leaves.
 */
#include "platform/dshow/FilterGraph.h"

#include <algorithm>
#include <map>

#include "platform/base/DebugLog.h"
#include "platform/com/FilterMapper.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/GraphPins.h"
#include "platform/dshow/SystemClock.h"

namespace {

// Snapshot enumerator of the graph's filters.
class CEnumFilters final : public IEnumFilters {
public:
    // The enumerator holds its own references to a copy of the list, so graph changes after its
    // creation are not seen.
    explicit CEnumFilters(std::vector<ComPtr<IBaseFilter>> filters) : filters_(std::move(filters)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IEnumFilters) {
            *ppv = static_cast<IEnumFilters*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    // The count starts at 1 for the creator, and the object deletes itself when the count reaches
    // 0.
    ULONG Release() override {
        long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) override {
        if (!filters) return E_POINTER;
        // Asking for more than one filter requires fetched, so the caller can learn how many were
        // given.
        if (count > 1 && !fetched) return E_INVALIDARG;
        ULONG n = 0;
        while (n < count && position_ < filters_.size()) {
            filters[n] = filters_[position_++].Get();
            filters[n]->AddRef();
            ++n;
        }
        if (fetched) *fetched = n;
        // Returning fewer than count, including 0 at the end, gives S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        // Comparing against the remaining count avoids overflowing position_ + count. A skip past
        // the end stops at the end with S_FALSE.
        if (filters_.size() - position_ < count) {
            position_ = filters_.size();
            return S_FALSE;
        }
        position_ += count;
        return S_OK;
    }
    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumFilters** out) override {
        if (!out) return E_POINTER;
        auto* e = new (std::nothrow) CEnumFilters(filters_);
        if (!e) return E_OUTOFMEMORY;
        // The clone starts at the same position over its own copy of the list.
        e->position_ = position_;
        *out = e;
        return S_OK;
    }

private:
    ~CEnumFilters() = default;
    std::atomic<long> refs_{1};
    std::vector<ComPtr<IBaseFilter>> filters_;
    std::size_t position_ = 0;
};

}  // namespace

using namespace graphpins;

CFilterGraph::CFilterGraph(const char* name, IUnknown* outer, HRESULT* phr) : CUnknown(name, outer, phr) {}

CFilterGraph::~CFilterGraph() {
    // The graph is stopped, then filters are removed from the back. Each removal breaks the
    // filter's connections and detaches it from the graph.
    CAutoLock lock(&graphLock_);
    StopLocked();
    while (!filters_.empty()) RemoveFilterLocked(filters_.back().filter.Get());
}

CUnknown* CFilterGraph::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* g = new (std::nothrow) CFilterGraph("Filter graph", outer, phr);
    if (!g && phr) *phr = E_OUTOFMEMORY;
    return g;
}

HRESULT CreateFilterGraph(IGraphBuilder** graph) {
    if (!graph) return E_POINTER;
    HRESULT hr = S_OK;
    auto* g = new (std::nothrow) CFilterGraph("Filter graph", nullptr, &hr);
    if (!g) return E_OUTOFMEMORY;
    return g->NonDelegatingQueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(graph));
}

HRESULT CFilterGraph::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IFilterGraph) return GetInterface(static_cast<IFilterGraph*>(static_cast<IFilterGraph2*>(this)), ppv);
    if (riid == IID_IGraphBuilder) return GetInterface(static_cast<IGraphBuilder*>(this), ppv);
    if (riid == IID_IFilterGraph2) return GetInterface(static_cast<IFilterGraph2*>(this), ppv);
    if (riid == IID_IMediaControl) return GetInterface(static_cast<IMediaControl*>(this), ppv);
    if (riid == IID_IMediaEvent) return GetInterface(static_cast<IMediaEvent*>(this), ppv);
    if (riid == IID_IMediaEventEx) return GetInterface(static_cast<IMediaEventEx*>(this), ppv);
    if (riid == IID_IMediaEventSink) return GetInterface(static_cast<IMediaEventSink*>(this), ppv);
    if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (riid == IID_IMediaFilter) return GetInterface(static_cast<IMediaFilter*>(this), ppv);
    if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), ppv);
    if (riid == IID_IBasicAudio) return GetInterface(static_cast<IBasicAudio*>(this), ppv);
    if (riid == IID_IVideoWindow) return GetInterface(static_cast<IVideoWindow*>(this), ppv);
    if (riid == IID_IBasicVideo) return GetInterface(static_cast<IBasicVideo*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CFilterGraph::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_FilterGraph;
    return S_OK;
}

// Filters match by pointer; -1 means the filter is not in the graph.
int CFilterGraph::IndexOf(IBaseFilter* filter) const {
    for (std::size_t i = 0; i < filters_.size(); ++i)
        if (filters_[i].filter.Get() == filter) return static_cast<int>(i);
    return -1;
}

// The copy holds its own references, so callers can walk it without holding graphLock_.
std::vector<ComPtr<IBaseFilter>> CFilterGraph::Filters() const {
    CAutoLock lock(&graphLock_);
    std::vector<ComPtr<IBaseFilter>> out;
    for (const Entry& e : filters_) out.push_back(e.filter);
    return out;
}

WString CFilterGraph::UniqueName(LPCWSTR wanted, IBaseFilter* filter, bool* duplicate) const {
    *duplicate = false;
    WString base;
    // Without a wanted name, the registered name of the filter's class is used, or else "Filter".
    if (wanted && *wanted) {
        base = wanted;
    } else {
        CLSID clsid = GUID_NULL;
        if (SUCCEEDED(filter->GetClassID(&clsid))) {
            if (auto rec = com::FindFilter(clsid)) base = rec->name;
        }
        if (base.empty()) base = u"Filter";
    }
    // Six characters are kept free for the " %04d" suffix added below.
    if (base.size() > MAX_FILTER_NAME - 6) base.resize(MAX_FILTER_NAME - 6);
    auto taken = [&](const WString& n) {
        return std::any_of(filters_.begin(), filters_.end(), [&](const Entry& e) { return e.name == n; });
    };
    if (!taken(base)) return base;
    *duplicate = wanted && *wanted;
    // Example: with "Decoder" and "Decoder 0001" taken, the result is "Decoder 0002".
    for (int i = 1; i < 10000; ++i) {
        WString candidate = base + FormatW(" %04d", i);
        if (!taken(candidate)) return candidate;
    }
    return base + u" ?";
}

HRESULT CFilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
    CAutoLock lock(&graphLock_);
    return AddFilterLocked(filter, name, false);
}

HRESULT CFilterGraph::AddFilterLocked(IBaseFilter* filter, LPCWSTR name, bool journal) {
    if (!filter) return E_POINTER;
    // The same filter cannot be added twice.
    if (IndexOf(filter) >= 0) return E_INVALIDARG;
    bool duplicate = false;
    WString unique = UniqueName(name, filter, &duplicate);
    // The filter joins before it is listed, so a refused join leaves filters_ unchanged.
    HRESULT hr = filter->JoinFilterGraph(AsGraph(), unique.c_str());
    if (FAILED(hr)) return hr;
    filters_.push_back(Entry{ComPtr<IBaseFilter>(filter), unique});
    // A clock set earlier is handed to each new filter.
    if (clock_) filter->SetSyncSource(clock_.Get());
    if (state_ != State_Stopped) {
        // A filter joining an active graph takes its state.
        if (state_ == State_Paused) filter->Pause();
        else filter->Run(tStart_);
    }
    // The addition is recorded only for journaled calls while journaling_ is on, so Rollback can
    // remove the filter.
    if (journal && journaling_) journal_.push_back(JournalItem{false, nullptr, nullptr, ComPtr<IBaseFilter>(filter)});
    return duplicate ? VFW_S_DUPLICATE_NAME : S_OK;
}

HRESULT CFilterGraph::RemoveFilter(IBaseFilter* filter) {
    CAutoLock lock(&graphLock_);
    return RemoveFilterLocked(filter);
}

HRESULT CFilterGraph::RemoveFilterLocked(IBaseFilter* filter) {
    if (!filter) return E_POINTER;
    int index = IndexOf(filter);
    if (index < 0) return VFW_E_NOT_FOUND;
    // keep holds a reference while filters_.erase releases the graph's reference, so the filter
    // stays alive until the method ends.
    ComPtr<IBaseFilter> keep(filter);
    FILTER_STATE fs = State_Stopped;
    // A zero-timeout GetState decides whether the filter must be stopped first.
    if (SUCCEEDED(filter->GetState(0, &fs)) && fs != State_Stopped) filter->Stop();
    for (const ComPtr<IPin>& pin : PinsOf(filter)) {
        ComPtr<IPin> peer;
        // Both sides of each connection are disconnected.
        if (SUCCEEDED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer) {
            peer->Disconnect();
            pin->Disconnect();
        }
    }
    filter->SetSyncSource(nullptr);
    filter->JoinFilterGraph(nullptr, nullptr);
    filters_.erase(filters_.begin() + index);
    // A clock that belongs to the leaving filter goes with it.
    if (clock_ && !clockChosenByUser_) {
        // A clock set through SetSyncSource stays even when its filter leaves. Only a default
        // clock is compared with the leaving filter's IReferenceClock.
        ComPtr<IReferenceClock> own;
        if (SUCCEEDED(filter->QueryInterface(IID_IReferenceClock, own.ReleaseAndGetVoidAddress())) && own.Get() == clock_.Get()) {
            for (const Entry& e : filters_) e.filter->SetSyncSource(nullptr);
            clock_.Reset();
            Notify(EC_CLOCK_UNSET, 0, 0);
        }
    }
    return S_OK;
}

HRESULT CFilterGraph::EnumFilters(IEnumFilters** out) {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) CEnumFilters(Filters());
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFilterGraph::FindFilterByName(LPCWSTR name, IBaseFilter** filter) {
    if (!name || !filter) return E_POINTER;
    *filter = nullptr;
    CAutoLock lock(&graphLock_);
    for (const Entry& e : filters_) {
        // Names compare exactly, and the found filter is returned with an added reference.
        if (e.name == WStringView(name)) {
            *filter = e.filter.Get();
            (*filter)->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT CFilterGraph::ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* pmt) {
    CAutoLock lock(&graphLock_);
    return ConnectDirectLocked(out, in, pmt, false);
}

HRESULT CFilterGraph::ConnectDirectLocked(IPin* out, IPin* in, const AM_MEDIA_TYPE* pmt, bool journal) {
    if (!out || !in) return E_POINTER;
    // The checks run in this order: pin direction, both owners in this graph, different filters at
    // the two ends, then a stopped graph.
    if (DirectionOf(out) != PINDIR_OUTPUT || DirectionOf(in) != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
    ComPtr<IBaseFilter> a = OwnerOf(out), b = OwnerOf(in);
    if (!a || !b || IndexOf(a.Get()) < 0 || IndexOf(b.Get()) < 0) return VFW_E_NOT_IN_GRAPH;
    if (a.Get() == b.Get()) return VFW_E_CIRCULAR_GRAPH;
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    HRESULT hr = out->Connect(in, pmt);
    // Only a successful connection is journaled.
    if (SUCCEEDED(hr) && journal && journaling_) journal_.push_back(JournalItem{true, ComPtr<IPin>(out), ComPtr<IPin>(in), nullptr});
    return hr;
}

HRESULT CFilterGraph::Disconnect(IPin* pin) {
    if (!pin) return E_POINTER;
    CAutoLock lock(&graphLock_);
    // Only this pin is disconnected; its peer keeps its side until it is disconnected as well.
    return pin->Disconnect();
}

HRESULT CFilterGraph::Reconnect(IPin* pin) { return ReconnectEx(pin, nullptr); }

HRESULT CFilterGraph::ReconnectEx(IPin* pin, const AM_MEDIA_TYPE* pmt) {
    if (!pin) return E_POINTER;
    CAutoLock lock(&graphLock_);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    ComPtr<IPin> peer;
    if (FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) return VFW_E_NOT_CONNECTED;
    // Either end may be given, and the two pins are sorted into out and in by direction.
    IPin* out = DirectionOf(pin) == PINDIR_OUTPUT ? pin : peer.Get();
    IPin* in = out == pin ? peer.Get() : pin;
    ComPtr<IPin> keepOut(out), keepIn(in);
    AM_MEDIA_TYPE old{};
    // The current type is saved so that a failed reconnection can go back to it. The result
    // returned is that of the new attempt.
    bool haveOld = SUCCEEDED(out->ConnectionMediaType(&old));
    out->Disconnect();
    in->Disconnect();
    HRESULT hr = out->Connect(in, pmt);
    if (FAILED(hr) && haveOld) out->Connect(in, &old);  // back to what worked
    // The saved type's format block is freed whether or not it was used again.
    if (haveOld) FreeMediaType(old);
    return hr;
}

void CFilterGraph::Rollback(std::size_t mark) {
    // Items are undone newest first, down to mark. Example: with the journal [add A, connect A to
    // B] and mark 0, A and B are disconnected first, then A is removed.
    while (journal_.size() > mark) {
        JournalItem item = std::move(journal_.back());
        journal_.pop_back();
        if (item.isConnection) {
            item.in->Disconnect();
            item.out->Disconnect();
        } else {
            // Removing a filter also breaks any connections it still has.
            RemoveFilterLocked(item.filter.Get());
        }
    }
}

// The walk starts from the output pin's owner and follows connected input pins to the filters
// feeding it. The result includes that owner and holds plain pointers without references.
std::set<IBaseFilter*> CFilterGraph::UpstreamOf(IPin* out) const {
    std::set<IBaseFilter*> seen;
    std::vector<ComPtr<IBaseFilter>> work;
    if (auto f = OwnerOf(out)) work.push_back(f);
    while (!work.empty()) {
        ComPtr<IBaseFilter> f = work.back();
        work.pop_back();
        // seen prevents revisits, so the walk ends even on a cycle.
        if (!seen.insert(f.Get()).second) continue;
        for (const ComPtr<IPin>& pin : PinsOf(f.Get())) {
            if (DirectionOf(pin.Get()) != PINDIR_INPUT) continue;
            ComPtr<IPin> peer;
            if (SUCCEEDED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer)
                if (auto up = OwnerOf(peer.Get())) work.push_back(up);
        }
    }
    return seen;
}

std::vector<ComPtr<IBaseFilter>> CFilterGraph::DownstreamFirst() const {
    std::vector<ComPtr<IBaseFilter>> all = Filters();
    std::map<IBaseFilter*, std::set<IBaseFilter*>> downstream;
    for (const auto& f : all) {
        // downstream maps each filter to the filters its connected output pins feed.
        auto& set = downstream[f.Get()];
        for (const ComPtr<IPin>& pin : PinsOf(f.Get())) {
            if (DirectionOf(pin.Get()) != PINDIR_OUTPUT) continue;
            ComPtr<IPin> peer;
            if (SUCCEEDED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer)
                if (auto d = OwnerOf(peer.Get())) set.insert(d.Get());
        }
    }
    std::vector<ComPtr<IBaseFilter>> order;
    std::set<IBaseFilter*> done;
    bool progress = true;
    // Each pass places the filters whose downstream filters are all placed or lie outside the
    // snapshot. Example: Source feeds Decoder feeds Renderer, listed in that order. Pass one
    // places Renderer, pass two places Decoder and pass three places Source.
    while (order.size() < all.size() && progress) {
        progress = false;
        for (const auto& f : all) {
            if (done.count(f.Get())) continue;
            const auto& d = downstream[f.Get()];
            bool ready = std::all_of(d.begin(), d.end(), [&](IBaseFilter* x) { return done.count(x) || !downstream.count(x); });
            if (ready) {
                order.push_back(f);
                done.insert(f.Get());
                progress = true;
            }
        }
    }
    // Filters held back by a cycle are appended in list order.
    for (const auto& f : all)
        if (!done.count(f.Get())) order.push_back(f);
    return order;
}

HRESULT CFilterGraph::SetDefaultSyncSource() {
    CAutoLock lock(&graphLock_);
    ComPtr<IReferenceClock> chosen;
    // The first filter in list order that exposes IReferenceClock supplies the clock; if none
    // does, a system clock is made.
    for (const Entry& e : filters_) {
        ComPtr<IReferenceClock> c;
        if (SUCCEEDED(e.filter->QueryInterface(IID_IReferenceClock, c.ReleaseAndGetVoidAddress())) && c) {
            chosen = c;
            break;
        }
    }
    if (!chosen) {
        HRESULT hr = CreateSystemClock(chosen.ReleaseAndGetAddressOf());
        if (FAILED(hr)) return hr;
    }
    bool changed = chosen.Get() != clock_.Get();
    clock_ = chosen;
    // Marking the clock as a default lets RemoveFilterLocked drop it when its filter leaves.
    clockChosenByUser_ = false;
    for (const Entry& e : filters_) e.filter->SetSyncSource(clock_.Get());
    // EC_CLOCK_CHANGED is sent only when the chosen clock differs from the current one.
    if (changed) Notify(EC_CLOCK_CHANGED, 0, 0);
    return S_OK;
}

HRESULT CFilterGraph::SetSyncSource(IReferenceClock* clock) {
    CAutoLock lock(&graphLock_);
    // The clock changes only while stopped. A null clock leaves every filter without one, and
    // EC_CLOCK_CHANGED is sent even if the clock is the same.
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    clock_ = clock;
    clockChosenByUser_ = true;
    for (const Entry& e : filters_) e.filter->SetSyncSource(clock);
    Notify(EC_CLOCK_CHANGED, 0, 0);
    return S_OK;
}

HRESULT CFilterGraph::GetSyncSource(IReferenceClock** clock) {
    if (!clock) return E_POINTER;
    CAutoLock lock(&graphLock_);
    *clock = clock_.Get();
    if (*clock) (*clock)->AddRef();
    return S_OK;
}
