/*
 * Wraps common filter-graph chores: building PCM formats and media-type blocks, creating graphs
 * and builders, adding filters by CLSID or by compressor name, and locating pins, renderers and
 * upstream splitter pins. It also prunes filters, and probes media files for their streams and
 * formats. File probing goes through ProbeGraph, which renders the source's first output pin in a
 * private graph. Its destructor strips the graph back out so the file is released before the
 * probing function returns.
 */
#include "media/graph/GraphHelpers.h"

#include <algorithm>
#include <cstring>

#include "platform/com/ComApi.h"
#include "platform/com/Categories.h"
#include "platform/com/DeviceEnumerator.h"
#include "platform/dshow/GraphPins.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/media/MediaDet.h"

namespace media {

using namespace graphpins;

WAVEFORMATEX MakePcmFormat(int preset) {
    static constexpr DWORD kRates[] = {8000, 11025, 22050, 44100};
    DWORD rate = 11025;
    WORD channels = 1, bits = 16;
    // Presets 0 to 15 pick the rate from preset / 4 and the layout from preset % 4: 0 is 8-bit
    // mono, 1 is 16-bit mono, 2 is 8-bit stereo, 3 is 16-bit stereo. For example, preset 13 gives
    // 44100 Hz 16-bit mono. Any other preset gives 11025 Hz 16-bit mono.
    if (preset >= 0 && preset <= 15) {
        rate = kRates[preset / 4];
        const int layout = preset % 4;
        bits = (layout == 0 || layout == 2) ? 8 : 16;
        channels = layout >= 2 ? 2 : 1;
    }
    return MakePcmWaveFormat(rate, channels, bits);
}

int MakeAudioMediaType(const WAVEFORMATEX& wfx, std::span<std::uint8_t, kAudioBlockSize> block) {
    // Zeroed first, so on failure the block holds zeros and no partial type.
    std::fill(block.begin(), block.end(), std::uint8_t{0});
    CMediaType mt = MakeAudioType(wfx);
    mt.lSampleSize = wfx.nBlockAlign;
    return MediaTypeToBlock(mt, block) ? 1 : 0;
}

int CreateFilterGraph(ComPtr<IGraphBuilder>& graph) {
    // An existing graph is kept and reported as success. Only an empty pointer triggers creation.
    if (!graph)
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.ReleaseAndGetVoidAddress());
    return graph ? 1 : 0;
}

int CreateCaptureGraphBuilder(ComPtr<ICaptureGraphBuilder2>& builder) {
    if (!builder)
        CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                         builder.ReleaseAndGetVoidAddress());
    return builder ? 1 : 0;
}

int AddFilterByCLSID(IGraphBuilder* graph, REFCLSID clsid, LPCWSTR name, ComPtr<IBaseFilter>* out) {
    // Reset first, so *out is null on every failure path.
    if (out) out->Reset();
    if (!graph) return 0;
    ComPtr<IBaseFilter> f;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, f.ReleaseAndGetVoidAddress())) || !f) return 0;
    // Only an exact S_OK counts. Any other success code from AddFilter makes the function return
    // 0.
    if (graph->AddFilter(f.Get(), name) != S_OK) return 0;
    if (out) *out = f;
    return 1;
}

int AddCompressorByName(IGraphBuilder* graph, ComPtr<IBaseFilter>* out, WStringView friendlyName) {
    if (out) out->Reset();
    if (!graph) return 0;
    ComPtr<ICreateDevEnum> devEnum;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, devEnum.ReleaseAndGetVoidAddress())))
        return 0;
    ComPtr<IEnumMoniker> e;
    if (devEnum->CreateClassEnumerator(CLSID_VideoCompressorCategory, e.ReleaseAndGetAddressOf(), 0) != S_OK || !e) return 0;
    IMoniker* m = nullptr;
    while (e->Next(1, &m, nullptr) == S_OK) {
        auto moniker = ComPtr<IMoniker>::Attach(m);
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress())) || !bag) continue;
        PropertyValue name;
        // The name comparison ignores case. The first compressor whose name matches decides the
        // result.
        const bool match = SUCCEEDED(bag->Read(u"FriendlyName", &name)) && name.Text() && EqualsNoCase(*name.Text(), friendlyName);
        if (!match) continue;
        ComPtr<IBaseFilter> f;
        // A failure on the matching compressor returns 0 at once; later entries with the same name
        // are not tried.
        if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, f.ReleaseAndGetVoidAddress())) || !f) return 0;
        if (FAILED(graph->AddFilter(f.Get(), u"Video Compressor"))) return 0;
        if (out) *out = f;
        return 1;
    }
    return 0;
}

HRESULT CountPinsByDirection(IBaseFilter* filter, int* inputs, int* outputs) {
    if (!filter || !inputs || !outputs) return E_POINTER;
    *inputs = *outputs = 0;
    // Any pin whose direction is not input counts as an output.
    for (const auto& p : PinsOf(filter)) ++(DirectionOf(p.Get()) == PINDIR_INPUT ? *inputs : *outputs);
    return S_OK;
}

HRESULT CountAllPins(IBaseFilter* filter, int* count) {
    if (!filter || !count) return E_POINTER;
    *count = static_cast<int>(PinsOf(filter).size());
    return S_OK;
}

HRESULT FindPinByDirection(IBaseFilter* filter, PIN_DIRECTION dir, int index, ComPtr<IPin>* pin) {
    if (!pin) return E_POINTER;
    pin->Reset();
    if (!filter || index < 0) return E_FAIL;
    int seen = 0;
    for (const auto& p : PinsOf(filter)) {
        if (DirectionOf(p.Get()) != dir) continue;
        // The index counts only pins of the requested direction. For example, with pins in, out,
        // in, input index 1 is the third pin.
        if (seen++ == index) {
            *pin = p;
            return S_OK;
        }
    }
    return E_FAIL;
}

ComPtr<IPin> InputPinAt(IBaseFilter* filter, int index) {
    ComPtr<IPin> pin;
    FindPinByDirection(filter, PINDIR_INPUT, index, &pin);
    return pin;
}

ComPtr<IPin> OutputPinAt(IBaseFilter* filter, int index) {
    ComPtr<IPin> pin;
    FindPinByDirection(filter, PINDIR_OUTPUT, index, &pin);
    return pin;
}

namespace {

std::vector<ComPtr<IBaseFilter>> FiltersOf(IGraphBuilder* graph) {
    std::vector<ComPtr<IBaseFilter>> out;
    ComPtr<IEnumFilters> e;
    if (FAILED(graph->EnumFilters(e.ReleaseAndGetAddressOf())) || !e) return out;
    IBaseFilter* f = nullptr;
    while (e->Next(1, &f, nullptr) == S_OK) out.push_back(ComPtr<IBaseFilter>::Attach(f));
    return out;
}

bool ConnectedWith(IPin* pin, const GUID& major) {
    AM_MEDIA_TYPE mt{};
    if (FAILED(pin->ConnectionMediaType(&mt))) return false;
    const bool same = mt.majortype == major;
    FreeMediaType(mt);
    return same;
}

}  // namespace

HRESULT FindRendererOfType(IGraphBuilder* graph, const GUID* majorType, ComPtr<IBaseFilter>* filter) {
    if (!graph) return E_NOINTERFACE;
    if (!majorType || !filter) return E_POINTER;
    filter->Reset();
    for (const auto& f : FiltersOf(graph)) {
        int inputs = 0, outputs = 0;
        CountPinsByDirection(f.Get(), &inputs, &outputs);
        // A renderer here means a filter with exactly one input and no outputs. The first one in
        // enumeration order whose input carries the major type wins.
        if (inputs != 1 || outputs != 0) continue;
        ComPtr<IPin> in = InputPinAt(f.Get(), 0);
        if (in && ConnectedWith(in.Get(), *majorType)) {
            *filter = f;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT FindAudioRendererFilter(IGraphBuilder* graph, ComPtr<IBaseFilter>* filter) {
    return FindRendererOfType(graph, &MEDIATYPE_Audio, filter);
}

HRESULT FindVideoRendererFilter(IGraphBuilder* graph, ComPtr<IBaseFilter>* filter) {
    return FindRendererOfType(graph, &MEDIATYPE_Video, filter);
}

HRESULT FindUpstreamSplitterPin(IPin* output, const GUID& majorType, int index, ComPtr<IPin>* pin) {
    if (!pin) return E_POINTER;
    pin->Reset();
    if (!output) return E_FAIL;
    int found = 0;
    ComPtr<IPin> current(output);
    // Walks at most 32 filters upstream, starting with the filter that owns the given output pin.
    // Each step follows the peer of that filter's first connected input pin.
    for (int depth = 0; depth < 32 && current; ++depth) {
        ComPtr<IBaseFilter> owner = OwnerOf(current.Get());
        if (!owner) break;
        ComPtr<IPin> next;
        for (const auto& p : PinsOf(owner.Get())) {
            if (DirectionOf(p.Get()) == PINDIR_INPUT) {
                ComPtr<IPin> peer;
                // Only the first connected input is followed. Branches through other inputs are
                // not visited.
                if (!next && SUCCEEDED(p->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer) next = peer;
                continue;
            }
            ComPtr<IEnumMediaTypes> types;
            AM_MEDIA_TYPE* mt = nullptr;
            // Only an output pin's first enumerated media type is compared with the major type.
            if (FAILED(p->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || !types || types->Next(1, &mt, nullptr) != S_OK || !mt)
                continue;
            const bool match = mt->majortype == majorType;
            DeleteMediaType(mt);
            // The index counts matches across every filter visited, nearest first. For example,
            // index 1 is the second matching output met on the way up.
            if (match && found++ == index) {
                *pin = p;
                return S_OK;
            }
        }
        current = next;
    }
    return E_FAIL;
}

void RemoveFiltersDownstream(IGraphBuilder* graph, IBaseFilter* filter) {
    if (!graph || !filter) return;
    for (const auto& p : PinsOf(filter)) {
        ComPtr<IPin> peer;
        if (FAILED(p->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer || DirectionOf(peer.Get()) != PINDIR_INPUT) continue;
        ComPtr<IBaseFilter> next = OwnerOf(peer.Get());
        if (!next) continue;
        // Depth-first: everything further downstream is removed before this peer is disconnected
        // and removed.
        RemoveFiltersDownstream(graph, next.Get());
        graph->Disconnect(peer.Get());
        graph->Disconnect(p.Get());
        graph->RemoveFilter(next.Get());
    }
}

bool RemoveVideoFilters(IGraphBuilder* graph) {
    if (!graph) return false;
    // The guard bounds the passes at 256. The function returns true both when a pass removes
    // nothing and when the guard runs out.
    for (int guard = 0; guard < 256; ++guard) {
        bool removed = false;
        for (const auto& f : FiltersOf(graph)) {
            bool video = false;
            for (const auto& p : PinsOf(f.Get()))
                if (DirectionOf(p.Get()) == PINDIR_INPUT && ConnectedWith(p.Get(), MEDIATYPE_Video)) video = true;
            if (!video) continue;
            if (FAILED(graph->RemoveFilter(f.Get()))) return false;
            removed = true;
            // A removal changes the filter list, so the scan starts over from a fresh enumeration.
            break;  // the enumeration starts again
        }
        if (!removed) return true;
    }
    return true;
}

int ProbeMediaStreams(WStringView path, bool* hasAudio, bool* hasVideo) {
    if (!hasAudio || !hasVideo) return 0;
    *hasAudio = *hasVideo = false;
    ComPtr<IMediaDet> det;
    if (FAILED(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, det.ReleaseAndGetVoidAddress())))
        return 0;
    const WString file(path);
    if (FAILED(det->put_Filename(file.c_str()))) return 0;
    long count = 0;
    if (FAILED(det->get_OutputStreams(&count))) return 0;
    for (long i = 0; i < count; ++i) {
        GUID major{};
        // A failure on any stream returns 0, possibly with one flag already set by earlier
        // streams.
        if (FAILED(det->put_CurrentStream(i)) || FAILED(det->get_StreamType(&major))) return 0;
        if (major == MEDIATYPE_Audio) *hasAudio = true;
        if (major == MEDIATYPE_Video) *hasVideo = true;
    }
    return 1;
}

namespace {

// A private graph with the file's source, its pin 0 rendered. The graph and
// the source are released by the caller after TearDown.
struct ProbeGraph {
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> source;
    bool Build(WStringView path) {
        if (!CreateFilterGraph(graph)) return false;
        const WString file(path);
        if (FAILED(graph->AddSourceFilter(file.c_str(), u"Source", source.ReleaseAndGetAddressOf())) || !source) return false;
        ComPtr<IPin> out = OutputPinAt(source.Get(), 0);
        // Only the source's first output pin is rendered.
        return out && SUCCEEDED(graph->Render(out.Get()));
    }
    ~ProbeGraph() {
        // Nothing may keep the source, so that the file is closed on return.
        if (graph && source) {
            RemoveFiltersDownstream(graph.Get(), source.Get());
            graph->RemoveFilter(source.Get());
        }
        source.Reset();
        graph.Reset();
    }
};

}  // namespace

bool GetMediaFileAudioFormat(WStringView path, MediaFileAudioRecord* record) {
    if (!record) return false;
    *record = MediaFileAudioRecord{};
    // The path is stored before probing, so the record carries it even when probing fails.
    CopyU16(record->path, path);
    ProbeGraph probe;
    if (!probe.Build(path)) return false;
    ComPtr<IBaseFilter> renderer;
    if (FAILED(FindAudioRendererFilter(probe.graph.Get(), &renderer))) return false;
    ComPtr<IPin> in = InputPinAt(renderer.Get(), 0);
    AM_MEDIA_TYPE mt{};
    if (!in || FAILED(in->ConnectionMediaType(&mt))) return false;
    auto wfx = WaveFormatOf(mt);
    FreeMediaType(mt);
    if (!wfx) return false;
    record->format = *wfx;
    auto seeking = probe.graph.As<IMediaSeeking>();
    LONGLONG duration = 0;
    if (!seeking || FAILED(seeking->GetDuration(&duration))) return false;
    // Stored in the graph's current seeking time format, as GetDuration reports it.
    record->duration = duration;
    return true;
}

int GetMediaFileInfo(WStringView path, MediaFileVideoRecord* record) {
    if (!record) return 0;
    *record = MediaFileVideoRecord{};
    ProbeGraph probe;
    if (!probe.Build(path)) return 0;
    ComPtr<IPin> first = OutputPinAt(probe.source.Get(), 0);
    ComPtr<IPin> peer;
    if (!first || FAILED(first->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) return 0;
    ComPtr<IBaseFilter> parser = OwnerOf(peer.Get());
    // Inspects the first two outputs of the filter fed by the source's first pin. A video type on
    // either fills the bitmap header.
    for (int i = 0; i < 2 && parser; ++i) {
        ComPtr<IPin> out = OutputPinAt(parser.Get(), i);
        AM_MEDIA_TYPE mt{};
        if (!out || FAILED(out->ConnectionMediaType(&mt))) continue;
        if (mt.majortype == MEDIATYPE_Video) {
            if (auto bih = BitmapHeaderFromBlock(mt.formattype, FormatBytes(mt))) {
                record->header = *bih;
                // A non-zero biCompression is flagged as compressed.
                record->compressed = bih->biCompression != 0 ? 1 : 0;
            }
        }
        FreeMediaType(mt);
    }
    return 0;
}

int CopyOutputMediaType(IBaseFilter* filter, std::span<std::uint8_t> block) {
    std::fill(block.begin(), block.end(), std::uint8_t{0});
    if (!filter) return 0;
    ComPtr<IPin> out = OutputPinAt(filter, 0);
    AM_MEDIA_TYPE mt{};
    if (!out || FAILED(out->ConnectionMediaType(&mt))) return 0;
    // MediaTypeToBlock writes nothing when the type and its format do not fit.
    const bool fits = MediaTypeToBlock(mt, block);
    FreeMediaType(mt);
    return fits ? 1 : 0;
}

}  // namespace media
