/*
 * Implements the capture graph builder COM object. Small helpers walk a graph through pin
 * enumeration, peers and owning filters; FindPin and FindInterface search with them, and
 * RenderStream uses them to pick a source pin (or a tee output that shares the capture pin), then
 * links it through an optional compressor to a renderer or lets the graph render it. The methods
 * that use graph_ take mutex_, and EnsureGraph creates a filter graph on first need, so
 * SetFiltergraph only works before any such call. SetOutputFileName adds a connected AVI mux and
 * file writer.
 */
#include "platform/video/CaptureGraphBuilder.h"

#include <mutex>
#include <set>

#include "platform/com/ComApi.h"
#include "platform/com/InProcessClasses.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/InfTee.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/WriterInterfaces.h"

namespace video {

namespace {

// Pins come back in enumeration order; a null filter or failed enumeration yields an empty list.
// Each pin from Next already carries a reference, which Attach adopts.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter) {
    std::vector<ComPtr<IPin>> out;
    ComPtr<IEnumPins> e;
    if (!filter || FAILED(filter->EnumPins(e.ReleaseAndGetAddressOf()))) return out;
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) out.push_back(ComPtr<IPin>::Attach(p));
    return out;
}

// The QueryDirection result is ignored, so a pin that fails to answer counts as an input.
PIN_DIRECTION DirectionOf(IPin* pin) {
    PIN_DIRECTION d = PINDIR_INPUT;
    pin->QueryDirection(&d);
    return d;
}

// Pins without IKsPropertySet, or whose category Get fails, match no category.
bool HasCategory(IPin* pin, const GUID& category) {
    auto ks = ComPtr<IPin>(pin).As<IKsPropertySet>();
    if (!ks) return false;
    GUID got{};
    DWORD returned = 0;
    return ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &got, sizeof got, &returned) == S_OK && got == category;
}

// A connected pin is judged by its connection type alone; an unconnected one matches when any
// enumerated type has that major type. Each type is freed before returning.
bool CarriesType(IPin* pin, const GUID& major) {
    AM_MEDIA_TYPE mt{};
    if (pin->ConnectionMediaType(&mt) == S_OK) {
        const bool same = mt.majortype == major;
        FreeMediaType(mt);
        return same;
    }
    ComPtr<IEnumMediaTypes> e;
    if (FAILED(pin->EnumMediaTypes(e.ReleaseAndGetAddressOf()))) return false;
    AM_MEDIA_TYPE* pmt = nullptr;
    while (e->Next(1, &pmt, nullptr) == S_OK) {
        const bool same = pmt->majortype == major;
        DeleteMediaType(pmt);
        if (same) return true;
    }
    return false;
}

// QueryPinInfo returns the filter with a reference, so Attach takes it over without another
// AddRef.
ComPtr<IBaseFilter> FilterOf(IPin* pin) {
    PIN_INFO info{};
    if (!pin || FAILED(pin->QueryPinInfo(&info))) return nullptr;
    return ComPtr<IBaseFilter>::Attach(info.pFilter);
}

// Null when the pin is unconnected.
ComPtr<IPin> PeerOf(IPin* pin) {
    ComPtr<IPin> peer;
    pin->ConnectedTo(peer.ReleaseAndGetAddressOf());
    return peer;
}

bool IsInfTee(IBaseFilter* f) {
    CLSID clsid{};
    return f && SUCCEEDED(f->GetClassID(&clsid)) && clsid == CLSID_InfTee;
}

// Null when every pin of that direction is connected.
ComPtr<IPin> FirstFree(IBaseFilter* f, PIN_DIRECTION dir) {
    for (auto& pin : PinsOf(f))
        if (DirectionOf(pin.Get()) == dir && !PeerOf(pin.Get())) return pin;
    return nullptr;
}

// Looks for riid on the filters upstream (or downstream) of filter, breadth first.
HRESULT SearchFrom(IBaseFilter* filter, PIN_DIRECTION towards, REFIID riid, void** ppv) {
    std::vector<ComPtr<IBaseFilter>> queue{filter};
    // seen stops a filter reached by two paths from being searched twice and ends loops. The start
    // filter itself is never asked for riid.
    std::set<IBaseFilter*> seen{filter};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        // Pins facing the search direction: inputs lead upstream, outputs downstream.
        for (auto& pin : PinsOf(queue[i].Get())) {
            if (DirectionOf(pin.Get()) != towards) continue;
            auto peer = PeerOf(pin.Get());
            if (!peer) continue;
            // For each neighbour, the peer pin is asked first, then its filter, then all that
            // filter's pins, before the filter is queued for the next ring.
            if (peer->QueryInterface(riid, ppv) == S_OK) return S_OK;
            auto next = FilterOf(peer.Get());
            if (!next || !seen.insert(next.Get()).second) continue;
            if (next->QueryInterface(riid, ppv) == S_OK) return S_OK;
            for (auto& p : PinsOf(next.Get()))
                if (p->QueryInterface(riid, ppv) == S_OK) return S_OK;
            queue.push_back(next);
        }
    }
    return E_NOINTERFACE;
}

// The class table handed to the in-process registry by RegisterCaptureGraphBuilder.
const CFactoryTemplate kTemplates[] = {
    {u"Capture Graph Builder 2", &CLSID_CaptureGraphBuilder2, CCaptureGraphBuilder::CreateInstance, nullptr, nullptr},
};

}  // namespace

CCaptureGraphBuilder::CCaptureGraphBuilder(IUnknown* outer) : CUnknown("Capture graph builder", outer) {}
CCaptureGraphBuilder::~CCaptureGraphBuilder() = default;

// On allocation failure null is returned with E_OUTOFMEMORY; on success phr is left untouched.
CUnknown* CCaptureGraphBuilder::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* b = new (std::nothrow) CCaptureGraphBuilder(outer);
    if (!b && phr) *phr = E_OUTOFMEMORY;
    return b;
}

HRESULT CCaptureGraphBuilder::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_ICaptureGraphBuilder2) return GetInterface(static_cast<ICaptureGraphBuilder2*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// A graph can be set only once, and not after EnsureGraph has created one; both cases give
// E_UNEXPECTED.
HRESULT CCaptureGraphBuilder::SetFiltergraph(IGraphBuilder* graph) {
    if (!graph) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (graph_) return E_UNEXPECTED;
    graph_ = graph;
    return S_OK;
}

// Callers hold mutex_.
HRESULT CCaptureGraphBuilder::EnsureGraph() {
    if (graph_) return S_OK;
    return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph_.ReleaseAndGetVoidAddress());
}

// The caller receives its own reference.
HRESULT CCaptureGraphBuilder::GetFiltergraph(IGraphBuilder** graph) {
    if (!graph) return E_POINTER;
    std::lock_guard lock(mutex_);
    HRESULT hr = EnsureGraph();
    if (FAILED(hr)) return hr;
    *graph = graph_.Get();
    (*graph)->AddRef();
    return S_OK;
}

// source may be a pin (only it is tested) or a filter. A null or GUID_NULL category or type
// matches anything. num is zero-based among matches: with outputs A connected, B and C free and
// unconnected TRUE, num 1 yields C; fewer matches give E_FAIL.
HRESULT CCaptureGraphBuilder::FindPin(IUnknown* source, PIN_DIRECTION dir, const GUID* category, const GUID* type,
                                      BOOL unconnected, int num, IPin** pin) {
    if (!source || !pin) return E_POINTER;
    *pin = nullptr;
    std::vector<ComPtr<IPin>> candidates;
    ComPtr<IPin> asPin;
    if (source->QueryInterface(IID_IPin, asPin.ReleaseAndGetVoidAddress()) == S_OK) {
        candidates.push_back(asPin);
    } else {
        ComPtr<IBaseFilter> filter;
        if (source->QueryInterface(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()) != S_OK) return E_INVALIDARG;
        candidates = PinsOf(filter.Get());
    }
    int seen = 0;
    for (auto& p : candidates) {
        if (DirectionOf(p.Get()) != dir) continue;
        if (category && *category != GUID_NULL && !HasCategory(p.Get(), *category)) continue;
        if (type && *type != GUID_NULL && !CarriesType(p.Get(), *type)) continue;
        if (unconnected && PeerOf(p.Get())) continue;
        if (seen++ == num) {
            *pin = p.Detach();
            return S_OK;
        }
    }
    return E_FAIL;
}

// The two LOOK_ categories search only neighbours in one direction. Otherwise the order is the
// filter, its pins matching category and type, everything downstream, then everything upstream.
HRESULT CCaptureGraphBuilder::FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID riid, void** ppv) {
    if (!filter || !ppv) return E_POINTER;
    *ppv = nullptr;
    if (category && *category == LOOK_UPSTREAM_ONLY) return SearchFrom(filter, PINDIR_INPUT, riid, ppv);
    if (category && *category == LOOK_DOWNSTREAM_ONLY) return SearchFrom(filter, PINDIR_OUTPUT, riid, ppv);
    if (filter->QueryInterface(riid, ppv) == S_OK) return S_OK;
    // The pins of the category and type, then what lies downstream of them.
    for (auto& p : PinsOf(filter)) {
        if (category && *category != GUID_NULL && !HasCategory(p.Get(), *category)) continue;
        if (type && *type != GUID_NULL && !CarriesType(p.Get(), *type)) continue;
        if (p->QueryInterface(riid, ppv) == S_OK) return S_OK;
    }
    if (SearchFrom(filter, PINDIR_OUTPUT, riid, ppv) == S_OK) return S_OK;
    return SearchFrom(filter, PINDIR_INPUT, riid, ppv);
}

// Prefers a free output pin of the category. A preview or capture request with none free falls
// back to an infinite tee on the capture pin, so preview must be rendered first: it inserts the
// tee, and a later capture request finds the capture pin on that tee and takes another free
// output.
HRESULT CCaptureGraphBuilder::SourcePin(const GUID* category, const GUID* type, IUnknown* source, ComPtr<IPin>* out) {
    ComPtr<IPin> pin;
    if (FindPin(source, PINDIR_OUTPUT, category, type, TRUE, 0, pin.ReleaseAndGetAddressOf()) == S_OK) {
        *out = pin;
        return S_OK;
    }
    const bool capturing = category && (*category == PIN_CATEGORY_PREVIEW || *category == PIN_CATEGORY_CAPTURE);
    if (!capturing) return E_FAIL;
    // No free pin of its own: share the capture pin through a tee.
    ComPtr<IPin> capture;
    if (FindPin(source, PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, type, FALSE, 0, capture.ReleaseAndGetAddressOf()) != S_OK) return E_FAIL;
    ComPtr<IBaseFilter> tee;
    if (auto peer = PeerOf(capture.Get())) {
        tee = FilterOf(peer.Get());
        // The capture pin already feeds a filter that is not a tee, so it cannot be shared.
        if (!IsInfTee(tee.Get())) return E_FAIL;  // taken by something else
    } else {
        HRESULT hr = CoCreateInstance(CLSID_InfTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, tee.ReleaseAndGetVoidAddress());
        if (FAILED(hr)) return hr;
        hr = graph_->AddFilter(tee.Get(), u"Smart Tee");
        if (FAILED(hr)) return hr;
        // On a failed connect the new tee is removed so no unconnected tee stays in the graph.
        hr = graph_->ConnectDirect(capture.Get(), FirstFree(tee.Get(), PINDIR_INPUT).Get(), nullptr);
        if (FAILED(hr)) {
            graph_->RemoveFilter(tee.Get());
            return hr;
        }
    }
    *out = FirstFree(tee.Get(), PINDIR_OUTPUT);
    return *out ? S_OK : E_FAIL;
}

// After connecting, current becomes next's first free output, or null when next has none.
HRESULT CCaptureGraphBuilder::ConnectOnwards(ComPtr<IPin>* current, IBaseFilter* next) {
    ComPtr<IPin> in = FirstFree(next, PINDIR_INPUT);
    if (!in) return VFW_E_NO_ACCEPTABLE_TYPES;
    HRESULT hr = graph_->Connect(current->Get(), in.Get());
    if (FAILED(hr)) return hr;
    *current = FirstFree(next, PINDIR_OUTPUT);
    return S_OK;
}

// A compressor without a free output ends the stream: fine without a renderer, E_FAIL with one.
// Any renderer connection failure becomes E_FAIL; with no renderer the graph renders onward from
// current.
HRESULT CCaptureGraphBuilder::RenderStream(const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* compressor, IBaseFilter* renderer) {
    if (!source) return E_POINTER;
    std::lock_guard lock(mutex_);
    HRESULT hr = EnsureGraph();
    if (FAILED(hr)) return hr;
    ComPtr<IPin> current;
    hr = SourcePin(category, type, source, &current);
    if (FAILED(hr)) return hr;
    if (compressor) {
        hr = ConnectOnwards(&current, compressor);
        if (FAILED(hr)) return hr;
        if (!current) return renderer ? E_FAIL : S_OK;
    }
    if (renderer) return ConnectOnwards(&current, renderer) == S_OK ? S_OK : E_FAIL;
    return graph_->Render(current.Get());
}

HRESULT CCaptureGraphBuilder::SetOutputFileName(const GUID* type, LPCWSTR file, IBaseFilter** mux, IFileSinkFilter** sink) {
    if (!type || !file) return E_POINTER;
    if (mux) *mux = nullptr;
    if (sink) *sink = nullptr;
    // The outputs are nulled first so callers see null on every failure; only the AVI subtype is
    // accepted.
    if (*type != MEDIASUBTYPE_Avi) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    HRESULT hr = EnsureGraph();
    if (FAILED(hr)) return hr;
    ComPtr<IBaseFilter> muxer, writer;
    if (FAILED(hr = CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, muxer.ReleaseAndGetVoidAddress())) ||
        FAILED(hr = CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, writer.ReleaseAndGetVoidAddress())))
        return hr;
    auto fileSink = writer.As<IFileSinkFilter>();
    if (!fileSink) return E_NOINTERFACE;
    // The file name is set before the filters join the graph; on an add or connect failure both
    // filters are removed again.
    if (FAILED(hr = fileSink->SetFileName(file, nullptr))) return hr;
    if (FAILED(hr = graph_->AddFilter(muxer.Get(), u"Mux")) || FAILED(hr = graph_->AddFilter(writer.Get(), u"File Writer")) ||
        FAILED(hr = graph_->ConnectDirect(FirstFree(muxer.Get(), PINDIR_OUTPUT).Get(), FirstFree(writer.Get(), PINDIR_INPUT).Get(), nullptr))) {
        graph_->RemoveFilter(muxer.Get());
        graph_->RemoveFilter(writer.Get());
        return hr;
    }
    // Detach hands the caller the references; the graph holds its own.
    if (sink) *sink = fileSink.Detach();
    if (mux) *mux = muxer.Detach();
    return S_OK;
}

void RegisterCaptureGraphBuilder() {
    static std::once_flag once;
    // call_once makes repeated and concurrent calls register the class once.
    std::call_once(once, [] { com::RegisterInProcessClasses(kTemplates, static_cast<int>(std::size(kTemplates))); });
}

}  // namespace video
