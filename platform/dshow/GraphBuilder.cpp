// Intelligent connection of the filter graph manager. Candidates are tried
// in a fixed order so that the same graph is built every time: first the
// graph's own filters in the order they were added, then registered filters
// by falling merit (MatchFilters never returns one of merit
// MERIT_DO_NOT_USE or below, and neither does this code). Every attempt is
// journalled and rolled back completely when it fails.
#include <mutex>

#include "platform/com/ComApi.h"
#include "platform/com/FilterMapper.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/GraphPins.h"

using namespace graphpins;

namespace {

// Depth grows by one for each filter inserted. ConnectLocked still tries a direct connection at
// depth 6, but RenderLocked fails at once, so a rendered chain ends in at most six inserted
// filters.
constexpr int kMaxDepth = 6;

// The major and minor types an output pin offers (empty: it offers none).
std::vector<com::RegPinType> OfferedTypes(IPin* out) {
    std::vector<com::RegPinType> types;
    ComPtr<IEnumMediaTypes> e;
    // If the pin cannot enumerate its types, the list comes back empty.
    if (FAILED(out->EnumMediaTypes(e.ReleaseAndGetAddressOf())) || !e) return types;
    AM_MEDIA_TYPE* mt = nullptr;
    while (e->Next(1, &mt, nullptr) == S_OK && mt) {
        types.push_back(com::RegPinType{mt->majortype, mt->subtype});
        // Each type from Next is freed once its major type and subtype are copied.
        DeleteMediaType(mt);
        mt = nullptr;
        // Caps the list at 65 entries, so an enumerator that keeps returning S_OK cannot hold the
        // loop.
        if (types.size() > 64) break;
    }
    return types;
}

std::vector<com::FilterRecord> RegisteredCandidates(IPin* out, bool needOutput) {
    com::FilterQuery query;
    query.minMerit = MERIT_DO_NOT_USE + 1;
    query.inputNeeded = true;
    query.inputTypes = OfferedTypes(out);
    // Connect asks for filters with an output pin, because they must pass the stream on. Render
    // does not, because a renderer may end the stream.
    query.outputNeeded = needOutput;
    std::vector<com::FilterRecord> records = com::MatchFilters(query);
    // Applies the merit rule again to the results, so no record at or below MERIT_DO_NOT_USE gets
    // through, whatever MatchFilters returns.
    std::erase_if(records, [](const com::FilterRecord& r) { return r.merit <= MERIT_DO_NOT_USE; });
    return records;
}

std::mutex g_sourceMutex;
std::vector<std::pair<int, SourceFilterHandler>> g_sourceHandlers;
// Handlers are shared by every graph. Cookies start at 1 and only increase, so 0 is never issued
// and none is reused.
int g_nextSourceCookie = 1;

}  // namespace

int RegisterSourceFilterHandler(SourceFilterHandler handler) {
    std::lock_guard lock(g_sourceMutex);
    int cookie = g_nextSourceCookie++;
    g_sourceHandlers.emplace_back(cookie, std::move(handler));
    return cookie;
}

void UnregisterSourceFilterHandler(int cookie) {
    std::lock_guard lock(g_sourceMutex);
    // A cookie that matches no handler changes nothing.
    std::erase_if(g_sourceHandlers, [&](const auto& h) { return h.first == cookie; });
}

HRESULT CFilterGraph::Connect(IPin* out, IPin* in) {
    if (!out || !in) return E_POINTER;
    CAutoLock lock(&graphLock_);
    if (DirectionOf(out) != PINDIR_OUTPUT || DirectionOf(in) != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    // Only the outermost journalled call clears the journal and ends journaling. A nested call
    // leaves its entries for the caller's rollback.
    bool outer = !journaling_;
    journaling_ = true;
    // On failure, only entries made after this mark are undone.
    std::size_t mark = journal_.size();
    HRESULT hr = ConnectLocked(out, in, 0);
    if (FAILED(hr)) Rollback(mark);
    if (outer) {
        journal_.clear();
        journaling_ = false;
    }
    return hr;
}

HRESULT CFilterGraph::ConnectLocked(IPin* out, IPin* in, int depth) {
    HRESULT direct = ConnectDirectLocked(out, in, nullptr, true);
    if (SUCCEEDED(direct)) return direct;
    // These results cannot be helped by an intermediate filter, so they are returned as they are.
    if (direct == VFW_E_NOT_IN_GRAPH || direct == VFW_E_ALREADY_CONNECTED) return direct;
    // The depth check comes after the direct attempt, so even at the deepest level out may still
    // connect straight to in.
    if (depth >= kMaxDepth) return VFW_E_CANNOT_CONNECT;
    ComPtr<IBaseFilter> inOwner = OwnerOf(in);
    std::set<IBaseFilter*> upstream = UpstreamOf(out);
    for (const ComPtr<IBaseFilter>& f : Filters()) {
        // Skips filters that already feed out, which would loop the stream back, and skips the
        // filter that owns in.
        if (upstream.count(f.Get()) || f.Get() == inOwner.Get()) continue;
        if (SUCCEEDED(ConnectThrough(out, f.Get(), in, depth))) return S_OK;
    }
    for (const com::FilterRecord& record : RegisteredCandidates(out, true)) {
        ComPtr<IBaseFilter> f;
        if (FAILED(CoCreateInstance(record.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, f.ReleaseAndGetVoidAddress())))
            continue;
        // The mark is taken before the filter is added, so Rollback removes it again along with
        // its connections.
        std::size_t mark = journal_.size();
        if (FAILED(AddFilterLocked(f.Get(), record.name.c_str(), true))) continue;
        // For example, an encoded output and a registered decoder: the decoder is created and
        // added, its input is connected at depth 0, then ConnectLocked(decoder output, in, 1)
        // succeeds directly.
        if (SUCCEEDED(ConnectThrough(out, f.Get(), in, depth))) return S_OK;
        Rollback(mark);
    }
    return VFW_E_CANNOT_CONNECT;
}

HRESULT CFilterGraph::ConnectThrough(IPin* out, IBaseFilter* candidate, IPin* in, int depth) {
    for (const ComPtr<IPin>& candIn : FreePins(candidate, PINDIR_INPUT)) {
        std::size_t mark = journal_.size();
        // An input that will not accept out is skipped, and the next free input is tried.
        if (FAILED(ConnectDirectLocked(out, candIn.Get(), nullptr, true))) continue;
        for (const ComPtr<IPin>& candOut : FreePins(candidate, PINDIR_OUTPUT)) {
            if (SUCCEEDED(ConnectLocked(candOut.Get(), in, depth + 1))) return S_OK;
        }
        // Undoes the out-to-input connection and anything left by the failed downstream attempts
        // before the next input is tried.
        Rollback(mark);
    }
    return VFW_E_CANNOT_CONNECT;
}

HRESULT CFilterGraph::Render(IPin* out) {
    if (!out) return E_POINTER;
    CAutoLock lock(&graphLock_);
    if (DirectionOf(out) != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
    // Render works only on a free output; it does not replace an existing connection.
    if (IsConnected(out)) return VFW_E_ALREADY_CONNECTED;
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    bool outer = !journaling_;
    journaling_ = true;
    std::size_t mark = journal_.size();
    HRESULT hr = RenderLocked(out, 0);
    if (FAILED(hr)) Rollback(mark);
    if (outer) {
        journal_.clear();
        journaling_ = false;
    }
    return hr;
}

HRESULT CFilterGraph::RenderLocked(IPin* out, int depth) {
    // With no target pin there is no direct attempt, so the depth limit is checked first.
    if (depth >= kMaxDepth) return VFW_E_CANNOT_RENDER;
    std::set<IBaseFilter*> upstream = UpstreamOf(out);
    for (const ComPtr<IBaseFilter>& f : Filters()) {
        if (upstream.count(f.Get())) continue;
        if (SUCCEEDED(RenderThrough(out, f.Get(), depth))) return S_OK;
    }
    for (const com::FilterRecord& record : RegisteredCandidates(out, false)) {
        ComPtr<IBaseFilter> f;
        if (FAILED(CoCreateInstance(record.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, f.ReleaseAndGetVoidAddress())))
            continue;
        std::size_t mark = journal_.size();
        if (FAILED(AddFilterLocked(f.Get(), record.name.c_str(), true))) continue;
        if (SUCCEEDED(RenderThrough(out, f.Get(), depth))) return S_OK;
        Rollback(mark);
    }
    return VFW_E_CANNOT_RENDER;
}

HRESULT CFilterGraph::RenderThrough(IPin* out, IBaseFilter* candidate, int depth) {
    for (const ComPtr<IPin>& candIn : FreePins(candidate, PINDIR_INPUT)) {
        std::size_t mark = journal_.size();
        if (FAILED(ConnectDirectLocked(out, candIn.Get(), nullptr, true))) continue;
        HRESULT hr = RenderOutputs(candidate, depth + 1);
        // Partial rendering counts as success and is passed up unchanged.
        if (SUCCEEDED(hr)) return hr;
        Rollback(mark);
    }
    return VFW_E_CANNOT_RENDER;
}

HRESULT CFilterGraph::RenderOutputs(IBaseFilter* filter, int depth) {
    std::vector<ComPtr<IPin>> outputs = FreePins(filter, PINDIR_OUTPUT);
    // A filter with no free output counts as the end of a stream.
    if (outputs.empty()) return S_OK;  // the stream ends here
    int rendered = 0;
    for (const ComPtr<IPin>& o : outputs) {
        if (SUCCEEDED(RenderLocked(o.Get(), depth))) ++rendered;
    }
    if (rendered == 0) return VFW_E_CANNOT_RENDER;
    // With three outputs of which two render, the result is VFW_S_PARTIAL_RENDER; with none, it is
    // a failure.
    return rendered == static_cast<int>(outputs.size()) ? S_OK : VFW_S_PARTIAL_RENDER;
}

HRESULT CFilterGraph::AddSourceFilter(LPCWSTR fileName, LPCWSTR filterName, IBaseFilter** filter) {
    if (!fileName || !filter) return E_POINTER;
    *filter = nullptr;
    std::vector<SourceFilterHandler> handlers;
    {
        std::lock_guard lock(g_sourceMutex);
        // Handlers are copied under the mutex and called after it is released.
        for (const auto& h : g_sourceHandlers) handlers.push_back(h.second);
    }
    HRESULT last = VFW_E_UNKNOWN_FILE_TYPE;
    for (const auto& handler : handlers) {
        ComPtr<IBaseFilter> source;
        HRESULT hr = handler(fileName, source.ReleaseAndGetAddressOf());
        if (FAILED(hr) || !source) {
            // The result is VFW_E_UNKNOWN_FILE_TYPE unless a handler fails with another error. In
            // that case the latest such error is returned. A handler that succeeds without a
            // filter is skipped.
            if (hr != VFW_E_UNKNOWN_FILE_TYPE && FAILED(hr)) last = hr;
            continue;
        }
        hr = AddFilter(source.Get(), filterName ? filterName : fileName);
        // If the graph refuses the filter, no other handler is tried.
        if (FAILED(hr)) return hr;
        *filter = source.Detach();
        return S_OK;
    }
    return last;
}

HRESULT CFilterGraph::RenderFile(LPCWSTR file, LPCWSTR) {
    ComPtr<IBaseFilter> source;
    // The play list is ignored, and the source is named after the file.
    HRESULT hr = AddSourceFilter(file, nullptr, source.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    int rendered = 0, total = 0;
    for (const ComPtr<IPin>& o : FreePins(source.Get(), PINDIR_OUTPUT)) {
        ++total;
        // Each output goes through the public Render, so each is journalled and rolled back on its
        // own; one failure leaves the others connected.
        if (SUCCEEDED(Render(o.Get()))) ++rendered;
    }
    if (rendered == 0) {
        // If no output rendered, the source is taken out of the graph again.
        RemoveFilter(source.Get());
        return VFW_E_CANNOT_RENDER;
    }
    return rendered == total ? S_OK : VFW_S_PARTIAL_RENDER;
}
