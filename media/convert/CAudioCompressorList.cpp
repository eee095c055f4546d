/*
 * Enumerates audio compressors with their output formats at construction, then runs conversions as
 * DirectShow filter graphs. Each conversion releases any earlier graph, builds a new one in
 * m_pGraph and connects source, grabber, compressor and writer filters. It then hands the graph to
 * RunGraph, which polls in 100 ms slices, reports progress and honours m_bCancel. Afterwards the
 * graph is released, and the destination is removed unless the run completed. Setup failures show
 * a message box and return false.
 */
#include "media/convert/CAudioCompressorList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "media/graph/GraphHelpers.h"
#include "media/graph/MediaErrors.h"
#include "platform/base/DebugLog.h"
#include "platform/com/Categories.h"
#include "platform/com/ComApi.h"
#include "platform/com/DeviceEnumerator.h"
#include "platform/dshow/CaptureInterfaces.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/GraphPins.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/SampleGrabber.h"
#include "platform/dshow/WriterInterfaces.h"
#include "platform/win/Messages.h"
#include "media/convert/EncodeGlobals.h"

namespace {

constexpr const char* kLog = "encode";
constexpr LONGLONG kNoDuration = 2000000000;  // 200 s when the graph has none
constexpr const char16_t* kNoInput =
    u"The specified input file does not exist.\r\n\r\nPlease provide a valid media filename.";

// Returns false so callers can write return Fail(...) on every setup failure.
bool Fail(WStringView text) {
    win::MessageBox(0, text, u"Voxlore", win::MB_OK | win::MB_ICONEXCLAMATION);
    return false;
}

// Failures the Windows Media job used to write only to the debugger: they
// go to the log and to the user, since the job ends on them.
bool FailWm(WStringView text) {
    DebugLog(kLog, ToUtf8(text));
    return Fail(text);
}

// Converts through UTF-8 so std::filesystem sees the same path the graph gets as UTF-16.
std::filesystem::path Native(WStringView path) { return std::filesystem::path(ToUtf8(path)); }

// The error_code overload means a missing or locked file is ignored instead of throwing.
void RemoveFile(WStringView path) {
    std::error_code ec;
    std::filesystem::remove(Native(path), ec);
}

// An empty path, a directory or any filesystem error counts as no input.
bool IsInputFile(WStringView path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(Native(path), ec);
}

// Any error gives 0: a source of size 0 turns off the WAV fallback progress, and a missing
// destination reads as 0 percent.
std::uintmax_t FileSize(WStringView path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(Native(path), ec);
    return ec ? 0 : size;
}

// Returns null if creation or the ISampleGrabber query fails, leaving *typeSet untouched;
// otherwise *typeSet reports whether the grabber accepted the major type and, when given, the
// subtype.
ComPtr<IBaseFilter> NewSampleGrabber(const GUID& major, const GUID* subtype, bool* typeSet) {
    ComPtr<IBaseFilter> filter;
    if (FAILED(CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                filter.ReleaseAndGetVoidAddress())))
        return nullptr;
    auto grabber = filter.As<ISampleGrabber>();
    if (!grabber) return nullptr;
    AM_MEDIA_TYPE mt{};
    mt.majortype = major;
    if (subtype) mt.subtype = *subtype;
    *typeSet = SUCCEEDED(grabber->SetMediaType(&mt));
    return filter;
}

// The result of BindToObject is not checked here: a null moniker or failed bind simply yields a
// null filter, which callers test.
ComPtr<IBaseFilter> BindFilter(IMoniker* moniker) {
    ComPtr<IBaseFilter> filter;
    if (moniker) moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
    return filter;
}

// A missing pin becomes VFW_E_NOT_FOUND, so the chained FAILED checks treat it like a refused
// connection.
HRESULT Connect(IGraphBuilder* graph, const ComPtr<IPin>& out, const ComPtr<IPin>& in) {
    if (!out || !in) return VFW_E_NOT_FOUND;
    return graph->Connect(out.Get(), in.Get());
}

// Nonpositive inputs give 0 and the result is capped at 100: 150 of 200 gives 75, and 300 of 200
// gives 100.
int Percent(LONGLONG part, LONGLONG whole) {
    if (whole <= 0 || part <= 0) return 0;
    return static_cast<int>(std::min<LONGLONG>(100, part * 100 / whole));
}

}  // namespace

HRESULT LoadWmSystemProfile(DWORD profileId, IWMProfile** profile) {
    if (!profile) return E_POINTER;
    *profile = nullptr;
    ComPtr<IWMProfileManager> manager;
    HRESULT hr = WMCreateProfileManager(manager.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    auto manager2 = manager.As<IWMProfileManager2>();
    if (!manager2) return E_UNEXPECTED;
    // The version is set before counting, so the count and the profile numbers both belong to
    // g_dwWmProfileVersion.
    if (FAILED(hr = manager2->SetSystemProfileVersion(g_dwWmProfileVersion))) return hr;
    DWORD version = 0, count = 0;
    if (FAILED(hr = manager2->GetSystemProfileVersion(&version))) return hr;
    if (FAILED(hr = manager->GetSystemProfileCount(&count))) return hr;
    // Profile numbers are zero-based: with 20 profiles, 0 through 19 load and 20 gives
    // E_INVALIDARG.
    if (profileId >= count) return E_INVALIDARG;
    return manager->LoadSystemProfile(profileId, profile);
}

// If the device enumerator cannot be created, the list stays empty and every GetAt returns null.
CAudioCompressorList::CAudioCompressorList() {
    ComPtr<ICreateDevEnum> devEnum;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                devEnum.ReleaseAndGetVoidAddress())) ||
        !devEnum)
        return;
    // Walks one device category and gives each moniker and its FriendlyName to visit, stopping
    // when visit returns false. Devices without a property bag are skipped, and any result other
    // than S_OK, including an empty category, ends the walk.
    auto each = [&](REFCLSID category, const std::function<bool(ComPtr<IMoniker>, WString)>& visit) {
        ComPtr<IEnumMoniker> e;
        if (devEnum->CreateClassEnumerator(category, e.ReleaseAndGetAddressOf(), 0) != S_OK || !e) return;
        IMoniker* m = nullptr;
        while (e->Next(1, &m, nullptr) == S_OK) {
            // Attach takes over the reference Next returned, so each moniker is released after its
            // iteration unless visit kept a copy.
            auto moniker = ComPtr<IMoniker>::Attach(m);
            ComPtr<IPropertyBag> bag;
            if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress())) ||
                !bag)
                continue;
            PropertyValue name;
            bag->Read(u"FriendlyName", &name);
            // A missing or non-text FriendlyName gives an empty name, not a skipped device.
            if (!visit(moniker, name.Text() ? *name.Text() : WString())) return;
        }
    };
    // Every device in the audio compressor category is added.
    each(CLSID_AudioCompressorCategory, [&](ComPtr<IMoniker> moniker, WString name) {
        AddCompressor(std::move(moniker), std::move(name));
        return true;
    });
    // In the legacy category only the first filter named exactly "LAME Audio Encoder" is added;
    // returning false stops the walk, so at most one such filter is added.
    each(CLSID_LegacyAmFilterCategory, [&](ComPtr<IMoniker> moniker, WString name) {
        if (name != u"LAME Audio Encoder") return true;
        AddCompressor(std::move(moniker), std::move(name));
        return false;
    });
}

CAudioCompressorList::~CAudioCompressorList() { ReleaseGraph(); }

// The filter is bound once only to read its formats and is released on return; the moniker is kept
// so each conversion binds a fresh filter. A compressor whose bind fails is still listed, with no
// formats.
void CAudioCompressorList::AddCompressor(ComPtr<IMoniker> moniker, WString name) {
    auto compressor = std::make_unique<CAudioCompressor>(moniker);
    compressor->m_strName = std::move(name);
    if (ComPtr<IBaseFilter> filter = BindFilter(moniker.Get())) {
        for (const auto& pin : graphpins::PinsOf(filter.Get())) {
            if (graphpins::DirectionOf(pin.Get()) != PINDIR_OUTPUT) continue;
            auto config = pin.As<IAMStreamConfig>();
            if (!config) continue;
            int count = 0, size = 0;
            if (FAILED(config->GetNumberOfCapabilities(&count, &size))) continue;
            // The buffer holds the reported caps size plus one AUDIO_STREAM_CONFIG_CAPS, and a
            // negative size counts as 0.
            std::vector<BYTE> caps(std::size_t(std::max(size, 0)) + sizeof(AUDIO_STREAM_CONFIG_CAPS));
            for (int i = 0; i < count; ++i) {
                AM_MEDIA_TYPE* mt = nullptr;
                // Each returned media type passes into a CAudioFormat, which frees it; formats
                // from all output pins are appended in pin order.
                if (SUCCEEDED(config->GetStreamCaps(i, &mt, caps.data())) && mt)
                    compressor->Add(std::make_unique<CAudioFormat>(mt));
            }
        }
    }
    m_compressors.push_back(std::move(compressor));
}

// The graph is stopped before its last reference here is dropped; with no graph this only resets
// the null pointer.
void CAudioCompressorList::ReleaseGraph() {
    if (m_pGraph) {
        if (auto control = m_pGraph.As<IMediaControl>()) control->Stop();
    }
    m_pGraph.Reset();
}

// The duration is read before the runNow check, but a false runNow returns false without starting
// the graph. A failed Run shows its media error and stops the graph.
bool CAudioCompressorList::RunGraph(const ProgressFn& progress, const std::function<int(int)>& fallback, bool runNow) {
    auto control = m_pGraph.As<IMediaControl>();
    auto events = m_pGraph.As<IMediaEventEx>();
    auto seeking = m_pGraph.As<IMediaSeeking>();
    if (!control || !events || !seeking) return false;
    LONGLONG duration = 0;
    // A missing or zero duration falls back to kNoDuration, so position-based progress then counts
    // against 200 s.
    if (FAILED(seeking->GetDuration(&duration)) || duration <= 0) duration = kNoDuration;
    if (!runNow) return false;
    const HRESULT hr = control->Run();
    if (FAILED(hr)) {
        media::ShowMediaError(hr);
        control->Stop();
        return false;
    }
    long code = 0;
    // waits counts 100 ms slices from 1 for the fallback. Progress is position over duration while
    // the position is positive: 5e8 of kNoDuration gives 25. Otherwise it comes from the fallback
    // clamped to 0..100, or 0 without a fallback.
    for (int waits = 1;; ++waits) {
        // Any terminal event (complete, error abort, user abort) ends the wait.
        if (events->WaitForCompletion(100, &code) == S_OK) break;
        // Cancel is seen at most one slice after it is set; the graph is then stopped below and
        // done stays false.
        if (m_bCancel) break;
        LONGLONG position = 0;
        int percent = 0;
        if (SUCCEEDED(seeking->GetCurrentPosition(&position)) && position > 0) percent = Percent(position, duration);
        else if (fallback) percent = std::clamp(fallback(waits), 0, 100);
        if (progress) progress(percent);
    }
    control->Stop();
    const bool done = code == EC_COMPLETE && !m_bCancel;
    if (done && progress) progress(100);
    // After a cancel no error is shown. Otherwise the queued events are drained: a failing
    // EC_ERRORABORT parameter becomes the result shown, E_FAIL stays when there is none, and every
    // event's parameters are freed.
    if (code != 0 && code != EC_COMPLETE && !m_bCancel) {
        // An error abort carries the failure's result: show it, the job fails.
        HRESULT failure = E_FAIL;
        long eventCode = 0;
        LONG_PTR p1 = 0, p2 = 0;
        while (events->GetEvent(&eventCode, &p1, &p2, 0) == S_OK) {
            if (eventCode == EC_ERRORABORT && FAILED(HRESULT(p1))) failure = HRESULT(p1);
            events->FreeEventParams(eventCode, p1, p2);
        }
        DebugLogf(kLog, "graph ended with event 0x%lx, result 0x%08x", code, unsigned(failure));
        media::ShowMediaError(failure);
    }
    return done;
}

// Builds source, sample grabber, the chosen compressor, WavDest and File Writer. A format index
// out of range leaves chosen null: then no output format is forced, no rate is recorded and no
// fallback progress is given.
bool CAudioCompressorList::ConvertToWav(WStringView source, WStringView dest, int compressor, int format,
                                        const ProgressFn& progress, Event* finished) {
    const CAudioCompressor* codecEntry = GetAt(compressor);
    if (!codecEntry) return Fail(u"Not found audio compressor!");
    const CAudioFormat* chosen = codecEntry->GetAt(format);
    // Any graph left from an earlier job is stopped and released before the new one replaces it.
    ReleaseGraph();
    if (!media::CreateFilterGraph(m_pGraph)) return false;
    IGraphBuilder* graph = m_pGraph.Get();
    const WString sourcePath(source), destPath(dest);

    ComPtr<IBaseFilter> src;
    if (FAILED(graph->AddSourceFilter(sourcePath.c_str(), u"Source", src.ReleaseAndGetAddressOf())) || !src) {
        ReleaseGraph();
        return Fail(u"Could not add source filter!");
    }
    ComPtr<IBaseFilter> wavDest;
    if (!media::AddFilterByCLSID(graph, CLSID_WavDest, u"Parser", &wavDest)) {
        ReleaseGraph();
        return Fail(u"Could not add Parser filter!");
    }
    bool typeSet = false;
    // typeSet is not checked here, so the grabber is used even if it refused the audio type.
    ComPtr<IBaseFilter> grabber = NewSampleGrabber(MEDIATYPE_Audio, nullptr, &typeSet);
    if (!grabber) {
        ReleaseGraph();
        return Fail(u"Could not create SampleGrabber from Qedit.dll");
    }
    if (graph->AddFilter(grabber.Get(), u"Kestruneber") != S_OK) {
        ReleaseGraph();
        return Fail(u"Could not add audio filter to graph");
    }
    ComPtr<IBaseFilter> codec = BindFilter(codecEntry->m_pMoniker.Get());
    if (!codec || FAILED(graph->AddFilter(codec.Get(), u"ACM Codec"))) {
        ReleaseGraph();
        return Fail(u"Not found audio compressor!");
    }
    ComPtr<IBaseFilter> writer;
    if (!media::AddFilterByCLSID(graph, CLSID_FileWriter, u"File Writer", &writer)) {
        ReleaseGraph();
        return Fail(u"Could not add File Writer filter!");
    }
    auto sink = writer.As<IFileSinkFilter>();
    if (!sink || FAILED(sink->SetFileName(destPath.c_str(), nullptr))) {
        ReleaseGraph();
        return Fail(u"Could not add File Writer filter!");
    }

    // The fallback progress estimates the output from the source's length as
    // 16-bit stereo 22,050 Hz; an estimate of 0 gives no fallback progress.
    const long avgBytes = chosen ? chosen->GetAvgBytesPerSec() : -1;
    // Integer division: an 8,820,000-byte source at 16,000 average bytes per second estimates 100
    // × 16,000 = 1,600,000 bytes. Sources under 88,200 bytes estimate 0.
    const std::uintmax_t estimated = avgBytes > 0 ? FileSize(source) / 88200 * std::uintmax_t(avgBytes) : 0;
    if (chosen && chosen->GetSamplesPerSec() > 0) {
        // Recorded before the graph runs, and only for a format with a positive rate; the rate is
        // narrowed to 16 bits.
        g_nLastWavRate = static_cast<std::uint16_t>(chosen->GetSamplesPerSec());
        g_nLastWavChannels = chosen->GetChannels();
    }
    // An old file at the destination is removed before the writer opens it.
    RemoveFile(dest);

    HRESULT hr = Connect(graph, media::OutputPinAt(src.Get(), 0), media::InputPinAt(grabber.Get(), 0));
    // This result overwrites the first connection's, so the second link alone decides whether the
    // retry below runs.
    hr = Connect(graph, media::OutputPinAt(grabber.Get(), 0), media::InputPinAt(codec.Get(), 0));
    int pins = 0;
    media::CountAllPins(src.Get(), &pins);
    if (FAILED(hr) && pins > 1) {
        // The first pin leads elsewhere (video): try the source's second pin.
        ComPtr<IPin> in = media::InputPinAt(grabber.Get(), 0);
        ComPtr<IPin> peer;
        if (in && SUCCEEDED(in->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer) {
            graph->Disconnect(peer.Get());
            graph->Disconnect(in.Get());
        }
        hr = Connect(graph, media::OutputPinAt(src.Get(), 1), media::InputPinAt(grabber.Get(), 0));
        if (SUCCEEDED(hr)) hr = Connect(graph, media::OutputPinAt(grabber.Get(), 0), media::InputPinAt(codec.Get(), 0));
    }
    if (SUCCEEDED(hr)) hr = Connect(graph, media::OutputPinAt(codec.Get(), 0), media::InputPinAt(wavDest.Get(), 0));
    if (SUCCEEDED(hr)) hr = Connect(graph, media::OutputPinAt(wavDest.Get(), 0), media::InputPinAt(writer.Get(), 0));
    // Any failed link releases the graph, removes the partly written destination and shows the
    // connection error.
    if (FAILED(hr)) {
        ReleaseGraph();
        RemoveFile(dest);
        media::ShowMediaError(hr);
        return false;
    }

    media::RemoveVideoFilters(graph);
    // The chosen format is applied to every codec output pin that offers IAMStreamConfig, after
    // connection; SetFormat's result is ignored.
    if (chosen && chosen->MediaType()) {
        for (const auto& pin : graphpins::PinsOf(codec.Get())) {
            if (graphpins::DirectionOf(pin.Get()) != PINDIR_OUTPUT) continue;
            if (auto config = pin.As<IAMStreamConfig>())
                config->SetFormat(const_cast<AM_MEDIA_TYPE*>(chosen->MediaType()));
        }
    }
    auto filter = m_pGraph.As<IMediaFilter>();
    // The graph runs only when the sync source could be cleared. Otherwise RunGraph returns false
    // without running, and the destination is removed.
    const bool clockless = filter && SUCCEEDED(filter->SetSyncSource(nullptr));
    const bool done = RunGraph(
        progress,
        [&](int) { return estimated ? static_cast<int>(std::min<std::uintmax_t>(100, FileSize(dest) * 100 / estimated)) : 0; },
        clockless);
    ReleaseGraph();
    // The finishing event is set only when the graph was actually run, whether or not it
    // completed.
    if (clockless && finished) finished->Set();
    if (!done) RemoveFile(dest);
    return done;
}

// Video goes from source pin 0 through an RGB24 grabber and the named compressor into an AVI mux.
// Audio, when the splitter upstream of the grabber has an audio pin, goes through a second grabber
// and the listed compressor into mux input 1. The format index is not used.
bool CAudioCompressorList::ConvertToAvi(WStringView source, WStringView dest, WStringView videoCompressor,
                                        int compressor, int /*format*/, const ProgressFn& progress) {
    RemoveFile(dest);
    if (!IsInputFile(source)) return Fail(kNoInput);
    const CAudioCompressor* codecEntry = GetAt(compressor);
    if (!codecEntry) return Fail(u"Not found audio compressor!");
    ReleaseGraph();
    // Every failure from here on also removes the destination and releases the partial graph.
    auto fail = [&](WStringView text) {
        ReleaseGraph();
        RemoveFile(dest);
        return Fail(text);
    };
    if (!media::CreateFilterGraph(m_pGraph)) return fail(u"Could not create a graph");
    IGraphBuilder* graph = m_pGraph.Get();
    ComPtr<ICaptureGraphBuilder2> builder;
    if (!media::CreateCaptureGraphBuilder(builder) || FAILED(builder->SetFiltergraph(graph)))
        return fail(u"Could not setup capture graph");
    const WString sourcePath(source), destPath(dest);
    ComPtr<IBaseFilter> src;
    if (FAILED(graph->AddSourceFilter(sourcePath.c_str(), u"Source", src.ReleaseAndGetAddressOf())) || !src)
        return fail(u"Could not load source filter for file");
    ComPtr<IBaseFilter> video;
    media::AddCompressorByName(graph, &video, videoCompressor);  // none: the connection below fails

    bool typeSet = false;
    ComPtr<IBaseFilter> grabber = NewSampleGrabber(MEDIATYPE_Video, &MEDIASUBTYPE_RGB24, &typeSet);
    if (!grabber) return fail(u"Could not create SampleGrabber from Qedit.dll");
    if (!typeSet) return fail(u"Could not set sample grabber's media type");
    ComPtr<IBaseFilter> mux;
    ComPtr<IFileSinkFilter> sink;
    // Creates the AVI mux and its file writer in the graph, aimed at the destination.
    if (FAILED(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, destPath.c_str(), mux.ReleaseAndGetAddressOf(),
                                          sink.ReleaseAndGetAddressOf())) ||
        !mux)
        return fail(u"Cannot set up MUX and File Writer");
    if (FAILED(graph->AddFilter(grabber.Get(), u"VideoGrabber"))) return fail(u"Could not add VideoGrabber to the graph");

    if (FAILED(Connect(graph, media::OutputPinAt(src.Get(), 0), media::InputPinAt(grabber.Get(), 0))))
        return fail(u"Cannot connect up video chain");
    if (!video || FAILED(Connect(graph, media::OutputPinAt(grabber.Get(), 0), media::InputPinAt(video.Get(), 0))))
        return fail(
            u"Could not connect video to selected compressor.\r\n\r\nThe input file format may not be compatible with the\r\n"
            u"selected encoder.  Not all encoders are compatible.");
    if (FAILED(Connect(graph, media::OutputPinAt(video.Get(), 0), media::InputPinAt(mux.Get(), 0))))
        return fail(
            u"Could not connect compressor to mux.\r\n\r\nThe selected compressor may not be compatible with this content.\r\n"
            u"Some encoders (like Windows Media encoders or DRM-enabled encoders)\r\ncannot be used without appropriate licensing.");

    ComPtr<IPin> audioPin;
    // Without an audio pin upstream of the video grabber, the AVI is written with video only.
    if (SUCCEEDED(media::FindUpstreamSplitterPin(media::OutputPinAt(grabber.Get(), 0).Get(), MEDIATYPE_Audio, 0,
                                                 &audioPin)) &&
        audioPin) {
        // typeSet is reused and not checked for the audio grabber.
        ComPtr<IBaseFilter> audioGrabber = NewSampleGrabber(MEDIATYPE_Audio, nullptr, &typeSet);
        if (!audioGrabber) return fail(u"Could not create SampleGrabber from Qedit.dll");
        if (FAILED(graph->AddFilter(audioGrabber.Get(), u"Kestruneber"))) return fail(u"Could not add audio filter to graph");
        ComPtr<IBaseFilter> codec = BindFilter(codecEntry->m_pMoniker.Get());
        if (!codec || FAILED(graph->AddFilter(codec.Get(), u"ACM Codec"))) return fail(u"Not found audio compressor!");
        if (FAILED(Connect(graph, audioPin, media::InputPinAt(audioGrabber.Get(), 0))))
            return fail(u"Could not connect audio source to grabber");
        if (FAILED(Connect(graph, media::OutputPinAt(audioGrabber.Get(), 0), media::InputPinAt(codec.Get(), 0))))
            return fail(u"Could not connect audio to acm");
        if (FAILED(Connect(graph, media::OutputPinAt(codec.Get(), 0), media::InputPinAt(mux.Get(), 1))))
            return fail(u"Could not connect audio to mux");
    }

    auto filter = m_pGraph.As<IMediaFilter>();
    // A clock that cannot be cleared is only logged here; ConvertToWm fails on the same condition.
    if (!filter || FAILED(filter->SetSyncSource(nullptr))) DebugLog(kLog, "Could not SetSyncSource NULL on the graph");
    auto seeking = m_pGraph.As<IMediaSeeking>();
    DWORD caps = 0;
    // The capabilities are read only as a check that the graph can seek; failing it aborts the
    // job.
    if (!seeking || FAILED(seeking->GetCapabilities(&caps))) return fail(u"Could not read input file seeking capabilities");
    auto interleave = mux.As<IConfigInterleaving>();
    if (!interleave || FAILED(interleave->put_Mode(INTERLEAVE_FULL))) return fail(u"Could not set interleaving mode");
    // Reference time counts 100 ns units, so this is one second for both the interleave and the
    // preroll of full interleaving.
    REFERENCE_TIME second = 10000000;
    if (FAILED(interleave->put_Interleaving(&second, &second))) return fail(u"Could not put interleave time");

    // With no fallback, progress comes only from the stream position and reads 0 while that is not
    // positive.
    const bool done = RunGraph(progress, {}, true);
    ReleaseGraph();
    if (!done) RemoveFile(dest);
    return done;
}

// The ASF writer is created, aimed at the destination, added to the graph and configured from the
// system profile. RenderFile then connects the source to it.
bool CAudioCompressorList::ConvertToWm(WStringView source, WStringView dest, DWORD profileId,
                                       const ProgressFn& progress) {
    RemoveFile(dest);
    if (!IsInputFile(source)) return Fail(kNoInput);
    ReleaseGraph();
    auto fail = [&](WStringView text) {
        ReleaseGraph();
        RemoveFile(dest);
        return FailWm(text);
    };
    if (!media::CreateFilterGraph(m_pGraph)) return fail(u"Couldn't create filter graph!");
    IGraphBuilder* graph = m_pGraph.Get();
    const WString sourcePath(source), destPath(dest);
    ComPtr<IBaseFilter> writer;
    if (FAILED(CoCreateInstance(CLSID_WMAsfWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                writer.ReleaseAndGetVoidAddress())) ||
        !writer)
        return fail(u"Failed to create WMAsfWriter filter!");
    auto sink = writer.As<IFileSinkFilter>();
    if (!sink) return fail(u"Failed to create QI IFileSinkFilter!");
    if (FAILED(sink->SetFileName(destPath.c_str(), nullptr))) return fail(u"Failed to set target filename!");
    if (FAILED(graph->AddFilter(writer.Get(), u"Mux"))) return fail(u"Failed to add Mux filter to graph!");
    auto config = writer.As<IConfigAsfWriter>();
    if (!config) return fail(u"Failed to QI for IConfigAsfWriter!");
    ComPtr<IWMProfile> profile;
    // Every profile load failure, including an out-of-range number, is reported with the same
    // message.
    if (FAILED(LoadWmSystemProfile(profileId, profile.ReleaseAndGetAddressOf())) || !profile)
        return fail(u"Failed to map profile ID!");
    if (FAILED(config->ConfigureFilterUsingProfile(profile.Get()))) return fail(u"Failed to configure filter to use profile!");
    auto filter = m_pGraph.As<IMediaFilter>();
    if (!filter || FAILED(filter->SetSyncSource(nullptr))) return fail(u"Could not SetSyncSource NULL on the graph");
    if (FAILED(graph->RenderFile(sourcePath.c_str(), nullptr))) return fail(u"Failed to render source file!");
    if (profileId > 14) media::RemoveVideoFilters(graph);
    // Every input of the writer must be fed, or it would wait for ever.
    for (const auto& pin : graphpins::PinsOf(writer.Get())) {
        if (graphpins::DirectionOf(pin.Get()) != PINDIR_INPUT) continue;
        ComPtr<IPin> peer;
        if (FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer)
            return fail(u"Failed to render source file!");
    }
    // Checked here because RunGraph would otherwise return false with no message.
    if (!m_pGraph.As<IMediaControl>()) return fail(u"Failed to QI for IMediaControl!");
    auto seeking = m_pGraph.As<IMediaSeeking>();
    DWORD caps = 0;
    // This failure goes through Fail, not FailWm, so it reaches the user but not the log.
    if (!seeking || FAILED(seeking->GetCapabilities(&caps))) {
        ReleaseGraph();
        RemoveFile(dest);
        return Fail(u"Could not read input file seeking capabilities");
    }
    // The fallback adds one percent per 100 ms slice, ignoring the real position, and reaches 100
    // after 100 waits, about ten seconds.
    const bool done = RunGraph(progress, [](int waits) { return std::min(waits, 100); }, true);
    ReleaseGraph();
    if (!done) RemoveFile(dest);
    return done;
}
