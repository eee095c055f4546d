/*
 * Builds a private DirectShow graph that holds the envelope writer, renders the media file into
 * it, strips the video branch and runs the graph until the writer sets the done event or the bound
 * passes. AnalyseMedia drives the whole sequence, and FiltersOf, TakesVideo and RemoveVideoFilters
 * serve only the stripping. Once the envelope file is open, every path tears the graph down in one
 * order: stop, remove the writer, release every interface, and only then delete the envelope file
 * if the run did not succeed.
 */
#include "media/waveform/EnvelopeAnalyser.h"

#include <filesystem>

#include "filters/Ondrilla/IOndrilla.h"
#include "platform/base/Event.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/GraphPins.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/MediaType.h"
#include "station/common/NativePath.h"

namespace waveform {
namespace {

std::vector<ComPtr<IBaseFilter>> FiltersOf(IGraphBuilder* graph) {
    std::vector<ComPtr<IBaseFilter>> out;
    ComPtr<IEnumFilters> e;
    // An enumeration failure gives an empty list, so RemoveVideoFilters simply removes nothing.
    if (FAILED(graph->EnumFilters(e.ReleaseAndGetAddressOf())) || !e) return out;
    IBaseFilter* f = nullptr;
    while (e->Next(1, &f, nullptr) == S_OK) out.push_back(ComPtr<IBaseFilter>::Attach(f));
    return out;
}

// A filter takes video when any connected input pin carries MEDIATYPE_Video; unconnected pins fail
// ConnectionMediaType and are passed over.
bool TakesVideo(IBaseFilter* filter) {
    for (const auto& pin : graphpins::PinsOf(filter)) {
        if (graphpins::DirectionOf(pin.Get()) != PINDIR_INPUT) continue;
        AM_MEDIA_TYPE mt{};
        if (FAILED(pin->ConnectionMediaType(&mt))) continue;
        const bool video = mt.majortype == MEDIATYPE_Video;
        // Frees the format block that ConnectionMediaType allocated, before the result is acted
        // on, so nothing leaks on either outcome.
        FreeMediaType(mt);
        if (video) return true;
    }
    return false;
}

// Removes every filter that takes video, so the graph decodes only audio.
void RemoveVideoFilters(IGraphBuilder* graph) {
    // Starts again from a fresh list after each removal, because the removal changes the graph. It
    // stops after a pass that removes nothing, which includes the case where RemoveFilter fails
    // for every candidate.
    for (bool removed = true; removed;) {
        removed = false;
        for (const auto& f : FiltersOf(graph)) {
            if (TakesVideo(f.Get()) && SUCCEEDED(graph->RemoveFilter(f.Get()))) {
                removed = true;
                break;
            }
        }
    }
}

}  // namespace

AnalyseResult AnalyseMedia(const std::string& mediaPath, const std::string& envelopePath, int width, int height,
                           std::chrono::milliseconds bound) {
    Event done(true, false);
    ComPtr<IGraphBuilder> graph;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                graph.ReleaseAndGetVoidAddress())))
        return AnalyseResult::NoWriter;
    ComPtr<IMediaControl> control = graph.As<IMediaControl>();
    ComPtr<IBaseFilter> writer;
    if (!control ||
        FAILED(CoCreateInstance(CLSID_Ondrilla, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                writer.ReleaseAndGetVoidAddress())) ||
        FAILED(graph->AddFilter(writer.Get(), u"Waveshow")))
        return AnalyseResult::NoWriter;
    ComPtr<IOndrilla> out = writer.As<IOndrilla>();
    if (!out) return AnalyseResult::NoWriter;

    const WString envelope = FromNativeBytes(envelopePath);
    // The writer creates the envelope file here and later sets done at the end of the stream. On
    // failure, the writer is taken out of the graph before the function returns.
    if (out->OpenOutput(envelope.c_str(), &done) != S_OK) {
        graph->RemoveFilter(writer.Get());
        return AnalyseResult::CreateFileFailed;
    }
    out->Reserved(width, height);

    AnalyseResult result = AnalyseResult::Ok;
    const WString media = FromNativeBytes(mediaPath);
    // RenderFile tries the filters already in the graph first, which is how the decoded audio
    // reaches the writer.
    if (FAILED(graph->RenderFile(media.c_str(), nullptr))) {
        result = AnalyseResult::RenderFailed;
    } else {
        RemoveVideoFilters(graph.Get());
        const auto writerIn = graphpins::PinsOf(writer.Get());
        // If the writer's first pin is unconnected, no audio stream reached it, and running the
        // graph would only wait out the bound.
        if (writerIn.empty() || !graphpins::IsConnected(writerIn.front().Get()))
            result = AnalyseResult::RenderFailed;
        else if (FAILED(control->Run()))
            result = AnalyseResult::RenderFailed;
        else if (!done.Wait(bound))
            result = AnalyseResult::TimedOut;
    }
    // Stop and RemoveFilter run on every path, including after a failed render or a timeout.
    control->Stop();
    graph->RemoveFilter(writer.Get());
    // The writer closes its file when it is released; only then may a
    // failed run's partial file go.
    out.Reset();
    writer.Reset();
    control.Reset();
    graph.Reset();
    if (result != AnalyseResult::Ok) {
        std::error_code ec;
        std::filesystem::remove(envelopePath, ec);
    }
    return result;
}

}  // namespace waveform
