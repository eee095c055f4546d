// Building and releasing the cast, playback and capture graphs, and probing
// the media types the senders put on the wire.
//
// Every filter is created in-process by its class id and added under a fixed
// name. A filter that cannot be created is left out (and a sender left out
// clears its stream byte in the request); a custom interface that cannot be
// obtained, a failing multicast address, a failing source filter or a failing
// render of a pin that exists ends the build with its HRESULT. A pin that does
// not exist is skipped.
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "filters/common/Identities.h"
#include "media/devices/CCaptureDevices.h"
#include "media/graph/GraphHelpers.h"
#include "media/wave/MediaFileKind.h"
#include "media/window/CMediaWnd.h"
#include "platform/base/DebugLog.h"
#include "platform/base/Event.h"
#include "platform/dshow/InfTee.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/NullRenderer.h"
#include "platform/ini/Profile.h"
#include "platform/video/qt/VideoRenderer.h"

namespace {

constexpr char kLog[] = "media";

// Names of the filters in the graph.
constexpr char16_t kAudioSenderForFile[] = u"Tolvane for MediaFile";
constexpr char16_t kVideoSenderForFile[] = u"Zandrel for MediaFile";
constexpr char16_t kAudioSenderForCapture[] = u"Tolvane for Capture";
constexpr char16_t kVideoSenderForCapture[] = u"Zandrel for Capture";
constexpr char16_t kCastSourceName[] = u"Pommerel";
constexpr char16_t kEffectName[] = u"AudioEffect for MediaFile";
constexpr char16_t kGrabName[] = u"Kestrune";
constexpr char16_t kTeeName[] = u"Video Inf Tee";
constexpr char16_t kVideoNullName[] = u"Video Renderer Null";
constexpr char16_t kAudioNullName[] = u"Audio Renderer Null";

constexpr char16_t kDefaultVideoEncoder[] = u"Microsoft MPEG-4 Video Codec V3";
constexpr long kClipChildren = 0x02000000;  // WS_CLIPCHILDREN
constexpr long kVideoChildStyle = WS_CHILD | WS_CLIPSIBLINGS | kClipChildren;

// The receiving filter reads the media type image and this many format bytes.
constexpr std::size_t kReceiverFormatBytes = 128;

constexpr int kTargetDelaySyncMs = 4000;

// "236.2.1.N" (audio) and "236.2.2.N" (video).
std::string GroupAddress(const char* prefix, int classroom) { return std::string(prefix) + "." + std::to_string(classroom); }
std::string AudioGroup(int classroom) { return GroupAddress("236.2.1", classroom); }
std::string VideoGroup(int classroom) { return GroupAddress("236.2.2", classroom); }

// The friendly name of the video compressor, read at each build.
WString VideoEncoderSetting(const std::string& iniPath) {
    return ini::ReadString(iniPath, u"Setting", u"VideoEncoder", kDefaultVideoEncoder, 261);
}

// An interface of a filter or of the graph; a success without one counts as E_NOINTERFACE.
template <typename I, typename Object>
HRESULT QueryOn(Object* object, REFIID iid, ComPtr<I>* out) {
    out->Reset();
    HRESULT hr = object->QueryInterface(iid, out->ReleaseAndGetVoidAddress());
    if (SUCCEEDED(hr) && !*out) hr = E_NOINTERFACE;
    return hr;
}

// Renders output pins 0 and 1 of the filter: an absent pin is skipped, a
// failing render of a present pin is returned.
HRESULT RenderOutputs01(IGraphBuilder* graph, IBaseFilter* filter) {
    for (int i = 0; i < 2; ++i) {
        ComPtr<IPin> out = media::OutputPinAt(filter, i);
        if (!out) continue;
        HRESULT hr = graph->Render(out.Get());
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// The connected type of the sender's output pin 0 as a MediaTypeBlock in
// block. The block is written only when the type fits it; a type the
// receiving filter would not read whole is kept with a warning.
bool CopySenderType(IBaseFilter* sender, std::span<std::uint8_t> block, const char* stream) {
    ComPtr<IPin> out = media::OutputPinAt(sender, 0);
    AM_MEDIA_TYPE mt{};
    if (!out || FAILED(out->ConnectionMediaType(&mt))) {
        DebugLogf(kLog, "%s sender is not connected: no type to announce", stream);
        return false;
    }
    const std::size_t room = block.size() - kMediaTypeImageSize;
    bool copied = false;
    if (mt.cbFormat > room) {
        DebugLogf(kLog, "%s type refused: %u format bytes, the block holds %zu", stream, static_cast<unsigned>(mt.cbFormat), room);
    } else {
        std::vector<std::uint8_t> image(block.size());
        copied = MediaTypeToBlock(mt, image);
        if (copied) std::copy(image.begin(), image.end(), block.begin());
        if (copied && mt.cbFormat > kReceiverFormatBytes)
            DebugLogf(kLog, "warning: %s type has %u format bytes; a receiver reads only %zu of them", stream,
                      static_cast<unsigned>(mt.cbFormat), kReceiverFormatBytes);
    }
    FreeMediaType(mt);
    return copied;
}

// The file's stream flags, read on a worker while this thread keeps
// dispatching its messages, so that a slow file does not freeze the window.
bool ProbeStreamsDispatching(const WString& path, bool* hasAudio, bool* hasVideo) {
    int found = 0;
    Event done(true, false);
    std::thread worker([&] {
        found = media::ProbeMediaStreams(path, hasAudio, hasVideo);
        done.Set();
    });
    win::WaitForObjectWithMessageLoop(done, 20);
    worker.join();
    return found != 0;
}

// Takes the filter and everything downstream of it out of the graph.
void RemoveWithDownstream(IGraphBuilder* graph, IBaseFilter* filter) {
    if (!graph || !filter) return;
    media::RemoveFiltersDownstream(graph, filter);
    graph->RemoveFilter(filter);
}

}  // namespace

// ---------------------------------------------------------------- building

HRESULT CMediaWnd::BuildCastGraph(CastRequest& request) {
    ReleaseGraph();
    if (!media::CreateFilterGraph(m_pGraph)) {
        DebugLog(kLog, "MakeGraphBuilder Error!");
        return 0;
    }
    const bool file = request.playFile != 0;
    const bool receive = request.recvAudio || request.recvVideo || request.recvFile;
    const bool capture = request.captureAudio || request.captureVideo;
    HRESULT hr = 0;
    if (file)
        hr = BuildFileGraph(request);
    else if (receive)
        hr = BuildReceiveGraph(request);
    else if (capture)
        hr = BuildCaptureGraph(request);
    if (hr != 1) return hr;  // the partly built graph stays until the next build or release

    if (file || (!receive && capture)) {
        if (!m_pVideoSender) request.sendVideo = 0;
        if (!m_pAudioSender) request.sendAudio = 0;
    }
    m_request = request;
    m_bLiveSource.store(request.captureAudio || request.recvAudio);
    m_bFileWithCapture.store(request.playFile && request.captureVideo);
    const bool inClass = m_pHost && m_pHost->ClassState() == IMediaHost::kStateInClass;
    m_bMasterSync.store(m_nStationRole == kStationStudent && m_nPlayerRole == kPlayerMaster && inClass);
    return 1;
}

HRESULT CMediaWnd::BuildFileGraph(CastRequest& request) {
    const WString path = request.File();
    HRESULT hr = m_pGraph->AddSourceFilter(path.c_str(), path.c_str(), m_pFileSource.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    if (!m_pFileSource) return E_FAIL;

    if (m_pHost && m_pHost->LessonMode() == IMediaHost::kModeLive && m_pWaveView) {
        if (request.sendVideo)
            m_pWaveView->SetOffsets(360, 0);
        else
            m_pWaveView->SetOffsets(2650, -150);
    }

    // Re-encoding: source -> (splitter, decoder) -> compressor -> video sender
    // -> null renderer. A compressor that cannot be found or connected leaves
    // the video as it is in the file.
    const int kind = GetMediaFileKind(path);
    bool reencode = IsVideoKind(kind) && request.sendVideo == 1 && request.noReencode == 0;
    if (reencode) {
        AddVideoCompressor(VideoEncoderSetting(m_iniPath));
        ComPtr<IPin> sourceOut = media::OutputPinAt(m_pFileSource.Get(), 0);
        ComPtr<IPin> compressorIn = media::InputPinAt(m_pVideoCompressor.Get(), 0);
        if (!sourceOut || !compressorIn || FAILED(m_pGraph->Connect(sourceOut.Get(), compressorIn.Get()))) {
            DebugLog(kLog, "video compressor not found or not connected: the video is sent as it is");
            if (m_pVideoCompressor) RemoveWithDownstream(m_pGraph.Get(), m_pFileSource.Get());
            if (m_pVideoCompressor) m_pGraph->RemoveFilter(m_pVideoCompressor.Get());
            m_pVideoCompressor.Reset();
            reencode = false;
        } else {
            // Added only now, so that the connection above cannot run through it.
            media::AddFilterByCLSID(m_pGraph.Get(), CLSID_InfTee, kTeeName, &m_pInfTee);
        }
    }

    if (request.sendVideo && !IsAudioOnlyKind(kind) &&
        media::AddFilterByCLSID(m_pGraph.Get(), CLSID_Grisolde, kVideoSenderForFile, &m_pVideoSenderFilter)) {
        if (FAILED(hr = QueryOn(m_pVideoSenderFilter.Get(), IID_IGrisolde, &m_pVideoSender))) return hr;
        if (FAILED(hr = m_pVideoSender->SetMulticastAddress(VideoGroup(m_nClassroom).c_str(), request.videoPort))) return hr;
    }
    if (request.sendAudio && media::AddFilterByCLSID(m_pGraph.Get(), CLSID_Feldspire, kAudioSenderForFile, &m_pAudioSenderFilter)) {
        if (FAILED(hr = QueryOn(m_pAudioSenderFilter.Get(), IID_IFeldspire, &m_pAudioSender))) return hr;
        if (FAILED(hr = m_pAudioSender->SetMulticastAddress(AudioGroup(m_nClassroom).c_str(), request.audioPort))) return hr;
        m_pAudioSender->SetSplitMode(TRUE);
        m_pAudioSender->SetPcmOnly(TRUE);
    }
    if (media::AddFilterByCLSID(m_pGraph.Get(), CLSID_Quillmere, kEffectName, &m_pEffectFilter)) {
        if (FAILED(hr = QueryOn(m_pEffectFilter.Get(), IID_IQuillmere, &m_pEffect))) return hr;
    }

    if (reencode)
        hr = RenderReencodedFile();
    else
        // Intelligent connection tries the filters already in the graph first,
        // so the audio runs through the audio sender and the effect, the video
        // through the video sender.
        hr = RenderOutputs01(m_pGraph.Get(), m_pFileSource.Get());
    if (FAILED(hr)) return hr;

    if (FAILED(hr = QueryOn(m_pGraph.Get(), IID_IMediaControl, &m_pMediaControl))) return hr;
    if (FAILED(hr = QueryOn(m_pGraph.Get(), IID_IMediaEventEx, &m_pMediaEvent))) return hr;
    if (FAILED(hr = QueryOn(m_pGraph.Get(), IID_IMediaSeeking, &m_pMediaSeeking))) return hr;
    if (FAILED(hr = QueryRenderingInterfaces())) return hr;

    if (m_bPostAtStop.load()) m_pMediaEvent->SetNotifyWindow(static_cast<OAHWND>(m_hOwner), WM_LM_GRAPHEVENT, m_nPlayerRole);
    if (FAILED(hr = SetUpVideoWindow())) return hr;

    if (m_pVideoParent) {
        m_pVideoParent->show();
        m_pVideoParent->update();
        m_pVideoParent->activateWindow();
        m_pVideoParent->setFocus();
    }
    m_bFullScreen = false;
    m_nState.store(kStateStopped);

    if (m_nPlayerRole == kPlayerMaster && m_pEffect && m_pHost && m_pHost->ClassState() != IMediaHost::kStateInClass)
        m_pEffect->SetTempo(static_cast<float>(m_pHost->DefaultRate()));
    return 1;
}

// The re-encoded file: the decoded picture goes through the tee to the
// compressor (and from there to the video sender and a null renderer) and to
// the local video window; the file's audio goes from the splitter's audio pin
// through the audio sender and the effect to the audio renderer.
HRESULT CMediaWnd::RenderReencodedFile() {
    HRESULT hr = S_OK;
    ComPtr<IPin> compressorIn = media::InputPinAt(m_pVideoCompressor.Get(), 0);
    ComPtr<IPin> compressorOut = media::OutputPinAt(m_pVideoCompressor.Get(), 0);
    if (!compressorOut) return VFW_E_NOT_CONNECTED;

    // Compressed video: video sender -> null renderer, or the null renderer alone.
    IBaseFilter* last = m_pVideoCompressor.Get();
    if (m_pVideoSenderFilter) {
        ComPtr<IPin> senderIn = media::InputPinAt(m_pVideoSenderFilter.Get(), 0);
        if (!senderIn) return VFW_E_NOT_CONNECTED;
        if (FAILED(hr = m_pGraph->ConnectDirect(compressorOut.Get(), senderIn.Get(), nullptr))) return hr;
        last = m_pVideoSenderFilter.Get();
    }
    if (media::AddFilterByCLSID(m_pGraph.Get(), CLSID_NullRenderer, kVideoNullName, &m_pVideoNullRenderer)) {
        ComPtr<IPin> out = media::OutputPinAt(last, 0);
        ComPtr<IPin> in = media::InputPinAt(m_pVideoNullRenderer.Get(), 0);
        if (!out || !in) return VFW_E_NOT_CONNECTED;
        if (FAILED(hr = m_pGraph->ConnectDirect(out.Get(), in.Get(), nullptr))) return hr;
    }

    // Picture: the compressor's upstream pin moves to the tee, whose second
    // output is the local copy (the video sender is taken by now).
    if (m_pInfTee) {
        ComPtr<IPin> decoded;
        compressorIn->ConnectedTo(decoded.ReleaseAndGetAddressOf());
        ComPtr<IPin> teeIn = media::InputPinAt(m_pInfTee.Get(), 0);
        if (decoded && teeIn) {
            m_pGraph->Disconnect(decoded.Get());
            m_pGraph->Disconnect(compressorIn.Get());
            ComPtr<IPin> teeOut;
            if (SUCCEEDED(m_pGraph->ConnectDirect(decoded.Get(), teeIn.Get(), nullptr)) &&
                (teeOut = media::OutputPinAt(m_pInfTee.Get(), 0)) &&
                SUCCEEDED(m_pGraph->ConnectDirect(teeOut.Get(), compressorIn.Get(), nullptr))) {
                // The local copy; a picture that cannot be shown is not an error.
                if (ComPtr<IPin> local = media::OutputPinAt(m_pInfTee.Get(), 1)) m_pGraph->Render(local.Get());
            } else {
                m_pGraph->Disconnect(teeIn.Get());
                m_pGraph->Disconnect(decoded.Get());
                if (teeOut) m_pGraph->Disconnect(teeOut.Get());
                m_pGraph->Disconnect(compressorIn.Get());
                if (FAILED(hr = m_pGraph->ConnectDirect(decoded.Get(), compressorIn.Get(), nullptr))) return hr;
            }
        }
    }

    // Audio, when the file has some: connected filter by filter so that the
    // tee already in the graph cannot take it.
    ComPtr<IPin> audio;
    if (FAILED(media::FindUpstreamSplitterPin(compressorOut.Get(), MEDIATYPE_Audio, 0, &audio)) || !audio) return S_OK;
    ComPtr<IPin> current = audio;
    for (IBaseFilter* next : {m_pAudioSenderFilter.Get(), m_pEffectFilter.Get()}) {
        if (!next) continue;
        ComPtr<IPin> in = media::InputPinAt(next, 0);
        if (!in) return VFW_E_NOT_CONNECTED;
        if (FAILED(hr = m_pGraph->Connect(current.Get(), in.Get()))) return hr;
        current = media::OutputPinAt(next, 0);
        if (!current) return VFW_E_NOT_CONNECTED;
    }
    return m_pGraph->Render(current.Get());
}

HRESULT CMediaWnd::BuildReceiveGraph(CastRequest& request) {
    HRESULT hr = S_OK;
    if (!media::AddFilterByCLSID(m_pGraph.Get(), CLSID_Hathermoor, kCastSourceName, &m_pCastSource)) return 0;
    DebugLog(kLog, "create pommerel");
    ComPtr<IHathermoor> source;
    if (FAILED(hr = QueryOn(m_pCastSource.Get(), IID_IHathermoor, &source))) return hr;

    source->SetPinCount((request.sendAudio ? 1 : 0) + (request.sendVideo ? 1 : 0));
    if (request.sendAudio && FAILED(source->AddAudioPin(m_audioBlock.data(), AudioGroup(m_nClassroom).c_str(), request.audioPort)))
        DebugLog(kLog, "the audio type block makes no receiving pin");
    if (request.sendVideo && FAILED(source->AddVideoPin(m_videoBlock.data(), VideoGroup(m_nClassroom).c_str(), request.videoPort)))
        DebugLog(kLog, "the video type block makes no receiving pin");

    if (request.grabAudio) {
        if (FAILED(hr = AddGrabFilter(true))) return hr;
        m_ringBuffer.Reset();
        {
            std::lock_guard lock(m_tickLock);
            if (!m_recordFile.Open(m_szRecordPath.c_str())) DebugLog(kLog, "the recording file cannot be opened");
        }
        if (m_pGrab) {
            if (request.recvFile && m_bDealMediaSync) {
                m_pGrab->SetPlayback(TRUE, TRUE);
                m_pGrab->SetBufferMs(kTargetDelaySyncMs);
                m_pGrab->SetLowDelay(FALSE);
                m_pGrab->SetTargetDelay(m_pWaveView ? m_pWaveView->Offset() : 0);
            }
            if (request.recvAudio && m_bDealAudioLatency) {
                m_pGrab->SetPlayback(FALSE, TRUE);
                m_pGrab->SetLowDelay(TRUE);
                m_pGrab->SetBufferMs(m_msAudioLatency);
            }
        }
    } else if (request.recvAudio) {
        if (FAILED(hr = AddGrabFilter(false))) return hr;
        if (m_pGrab && m_bDealAudioLatency) {
            m_pGrab->SetPlayback(FALSE, TRUE);
            m_pGrab->SetLowDelay(TRUE);
            m_pGrab->SetBufferMs(m_msAudioLatency);
        }
    }

    // Each pin in turn; the audio pin runs through the grab filter already in
    // the graph. A pin whose stream cannot be rendered is left unconnected.
    std::vector<ComPtr<IPin>> pins;
    for (int i = 0;; ++i) {
        ComPtr<IPin> pin = media::OutputPinAt(m_pCastSource.Get(), i);
        if (!pin) break;
        pins.push_back(pin);
    }
    if (pins.empty()) return 0;
    const ComPtr<IGraphBuilder> graph = m_pGraph;
    for (const auto& pin : pins) {
        win::WaitWithMessageLoop(10, 1);
        // A message handled in the wait may have released or replaced this graph.
        if (m_pGraph.Get() != graph.Get()) return E_ABORT;
        if (FAILED(graph->Render(pin.Get()))) DebugLog(kLog, "a received stream cannot be rendered");
    }
    const bool audioOnly = pins.size() == 1 && request.sendAudio == 1;

    if (FAILED(hr = QueryOn(m_pGraph.Get(), IID_IMediaControl, &m_pMediaControl))) return hr;
    if (FAILED(hr = QueryRenderingInterfaces())) return hr;
    if (request.recvFile && m_bDealMediaSync && m_pBasicAudio) {
        // The grab filter alone plays the sound, in step with the waveform.
        m_pBasicAudio->put_Volume(kSilent);
        m_bRendererSilenced = true;
    }
    SetVolume(m_nVolume);

    if (!audioOnly && FAILED(hr = SetUpVideoWindow())) return hr;

    m_bFullScreen = false;
    if (FAILED(hr = m_pMediaControl->Run())) return hr;
    m_nState.store(kStateRunning);
    if (m_pVideoParent) m_pVideoParent->setFocus();
    return 1;
}

HRESULT CMediaWnd::BuildCaptureGraph(CastRequest& request) {
    HRESULT hr = S_OK;
    if (!media::CreateCaptureGraphBuilder(m_pCaptureBuilder) || FAILED(m_pCaptureBuilder->SetFiltergraph(m_pGraph.Get())))
        return 0;
    const WString encoder = VideoEncoderSetting(m_iniPath);
    const WString path = request.File();

    if (request.captureVideo && m_pCaptureDevices) {
        IBaseFilter* device = nullptr;
        m_pCaptureDevices->GetVideoCaptureFilter(&device);
        m_pVideoCapture = device;
        if (m_pVideoCapture && FAILED(m_pGraph->AddFilter(m_pVideoCapture.Get(), nullptr))) m_pVideoCapture.Reset();
        if (m_pVideoCapture) {
            SetVideoCaptureFormat();
            // The local picture.
            m_pCaptureBuilder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, m_pVideoCapture.Get(), nullptr, nullptr);
        }
    }
    if (request.captureAudio && m_pCaptureDevices) {
        IBaseFilter* device = nullptr;
        m_pCaptureDevices->GetAudioCaptureFilter(&device);
        m_pAudioCapture = device;
        if (m_pAudioCapture && FAILED(m_pGraph->AddFilter(m_pAudioCapture.Get(), nullptr))) m_pAudioCapture.Reset();
        if (m_pAudioCapture) SetAudioCaptureFormat();
    }

    if (request.captureToAvi) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(ToUtf8(path)), ignored);
        m_bHasVideo = m_bHasAudio = true;
        if (SUCCEEDED(m_pCaptureBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, path.c_str(), m_pAviMux.ReleaseAndGetAddressOf(),
                                                           m_pFileSink.ReleaseAndGetAddressOf())) &&
            m_pAviMux) {
            m_pAviMuxConfig = m_pAviMux.As<IConfigAviMux>();
            if (m_pAviMuxConfig) {
                m_pAviMuxConfig->SetOutputCompatibilityIndex(TRUE);
                // The audio stream leads: it is stream 1 behind a video stream, else stream 0.
                if (m_pAudioCapture) m_pAviMuxConfig->SetMasterStream(m_pVideoCapture ? 1 : 0);
            }
        } else {
            DebugLog(kLog, "the capture file cannot be made");
            m_pAviMux.Reset();
            m_pFileSink.Reset();
        }
    }
    const bool avi = static_cast<bool>(m_pAviMux);

    if (m_pVideoCapture && (request.captureToAvi || request.sendVideo)) AddVideoCompressor(encoder);
    if (m_pAudioCapture) {
        if (FAILED(hr = AddGrabFilter(request.grabAudio != 0))) return hr;
        if (request.grabAudio) {
            if (m_pHost) m_pHost->SetLiveRecording(true);
            m_ringBuffer.Reset();
            std::lock_guard lock(m_tickLock);
            if (!m_recordFile.Open(m_szRecordPath.c_str())) DebugLog(kLog, "the recording file cannot be opened");
        }
    }
    if (m_pVideoCapture && request.sendVideo &&
        media::AddFilterByCLSID(m_pGraph.Get(), CLSID_Grisolde, kVideoSenderForCapture, &m_pVideoSenderFilter)) {
        if (FAILED(hr = QueryOn(m_pVideoSenderFilter.Get(), IID_IGrisolde, &m_pVideoSender))) return hr;
        if (FAILED(hr = m_pVideoSender->SetMulticastAddress(VideoGroup(m_nClassroom).c_str(), request.videoPort))) return hr;
    }
    if (m_pAudioCapture && request.sendAudio &&
        media::AddFilterByCLSID(m_pGraph.Get(), CLSID_Feldspire, kAudioSenderForCapture, &m_pAudioSenderFilter)) {
        if (FAILED(hr = QueryOn(m_pAudioSenderFilter.Get(), IID_IFeldspire, &m_pAudioSender))) return hr;
        if (FAILED(hr = m_pAudioSender->SetMulticastAddress(AudioGroup(m_nClassroom).c_str(), request.audioPort))) return hr;
        m_pAudioSender->SetSplitMode(FALSE);
    }

    // The streams; what cannot be connected is left out.
    ICaptureGraphBuilder2* b = m_pCaptureBuilder.Get();
    if (m_pVideoCapture) {
        IBaseFilter* sender = m_pVideoSenderFilter.Get();
        IBaseFilter* sink = m_pAviMux.Get();
        if (!avi && media::AddFilterByCLSID(m_pGraph.Get(), CLSID_NullRenderer, kVideoNullName, &m_pVideoNullRenderer))
            sink = m_pVideoNullRenderer.Get();
        if (sender) {
            b->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_pVideoCapture.Get(), m_pVideoCompressor.Get(), sender);
            if (sink) b->RenderStream(nullptr, nullptr, sender, nullptr, sink);
        } else if (sink) {
            b->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_pVideoCapture.Get(), m_pVideoCompressor.Get(), sink);
        }
    }
    if (m_pAudioCapture) {
        IBaseFilter* sender = m_pAudioSenderFilter.Get();
        IBaseFilter* grab = m_pGrabFilter.Get();
        IBaseFilter* sink = m_pAviMux.Get();
        if (!avi && media::AddFilterByCLSID(m_pGraph.Get(), CLSID_NullRenderer, kAudioNullName, &m_pAudioNullRenderer))
            sink = m_pAudioNullRenderer.Get();
        if (grab) {
            b->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, m_pAudioCapture.Get(), sender, grab);
            if (sink) b->RenderStream(nullptr, nullptr, grab, nullptr, sink);
        } else if (sink) {
            b->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, m_pAudioCapture.Get(), sender, sink);
        }
    }

    if (FAILED(hr = QueryOn(m_pGraph.Get(), IID_IMediaControl, &m_pMediaControl))) return hr;
    if (FAILED(hr = QueryOn(m_pGraph.Get(), IID_IMediaEventEx, &m_pMediaEvent))) return hr;
    if (FAILED(hr = QueryRenderingInterfaces())) return hr;
    m_pMediaEvent->SetNotifyWindow(static_cast<OAHWND>(m_hOwner), WM_LM_GRAPHEVENT, m_nPlayerRole);
    if (FAILED(hr = SetUpVideoWindow())) return hr;
    m_nState.store(kStateStopped);
    return 1;
}

// The graph's video window, basic video and basic audio. The graph hands the
// video window calls to its video renderer: without one the window has no
// video window.
HRESULT CMediaWnd::QueryRenderingInterfaces() {
    HRESULT hr = S_OK;
    if (FAILED(hr = QueryOn(m_pGraph.Get(), IID_IVideoWindow, &m_pVideoWindow))) return hr;
    if (FAILED(hr = QueryOn(m_pGraph.Get(), IID_IBasicVideo, &m_pBasicVideo))) return hr;
    if (FAILED(hr = QueryOn(m_pGraph.Get(), IID_IBasicAudio, &m_pBasicAudio))) return hr;
    long visible = 0;
    if (m_pVideoWindow->get_Visible(&visible) == E_NOINTERFACE) m_pVideoWindow.Reset();
    return S_OK;
}

HRESULT CMediaWnd::SetUpVideoWindow() {
    if (!m_pVideoWindow) return S_OK;
    HRESULT hr = S_OK;
    if (FAILED(hr = m_pVideoWindow->put_Owner(VideoParentHandle()))) return hr;
    if (FAILED(hr = m_pVideoWindow->put_MessageDrain(static_cast<OAHWND>(Hwnd())))) return hr;
    if (FAILED(hr = m_pVideoWindow->put_WindowStyle(kVideoChildStyle))) return hr;
    if (m_pHost && m_pHost->ShowVideo()) {
        m_currentRect = m_requestedRect;
        const auto& r = m_currentRect;
        if (FAILED(hr = m_pVideoWindow->SetWindowPosition(r[0], r[1], r[2], r[3]))) return hr;
        return m_pVideoWindow->put_Visible(OATRUE);
    }
    if (FAILED(hr = m_pVideoWindow->SetWindowPosition(0, 0, 0, 0))) return hr;
    return m_pVideoWindow->put_Visible(OAFALSE);
}

// ---------------------------------------------------------------- probing

namespace {

// A graph built only to learn the senders' output types: no addresses, so
// nothing is sent. The destructor takes the borrowed capture filters and the
// source out of it, so that nothing of it stays alive.
struct CastProbe {
    ComPtr<IGraphBuilder> graph;
    ComPtr<ICaptureGraphBuilder2> builder;
    ComPtr<IBaseFilter> source, videoCapture, audioCapture, compressor, grab;
    ComPtr<IBaseFilter> audioSender, videoSender;

    ~CastProbe() {
        if (graph) {
            for (IBaseFilter* f : {videoCapture.Get(), audioCapture.Get(), source.Get()}) RemoveWithDownstream(graph.Get(), f);
        }
        builder.Reset();
        graph.Reset();
    }

    HRESULT AddAudioSender(const char16_t* name, bool pcmOnly) {
        if (!media::AddFilterByCLSID(graph.Get(), CLSID_Feldspire, name, &audioSender)) return S_OK;
        ComPtr<IFeldspire> sender;
        HRESULT hr = QueryOn(audioSender.Get(), IID_IFeldspire, &sender);
        if (SUCCEEDED(hr) && pcmOnly) sender->SetPcmOnly(TRUE);
        return hr;
    }
    HRESULT AddVideoSender(const char16_t* name) {
        if (!media::AddFilterByCLSID(graph.Get(), CLSID_Grisolde, name, &videoSender)) return S_OK;
        ComPtr<IGrisolde> sender;
        return QueryOn(videoSender.Get(), IID_IGrisolde, &sender);
    }

    HRESULT File(const CastRequest& rq, bool dealMediaSync, bool hasAudio, bool hasVideo, const WString& encoder) {
        const WString path = rq.File();
        HRESULT hr = graph->AddSourceFilter(path.c_str(), path.c_str(), source.ReleaseAndGetAddressOf());
        if (FAILED(hr)) return hr;
        if (!source) return E_FAIL;
        if (dealMediaSync && rq.sendAudio && hasAudio && !hasVideo) {
            // As the students' graph will play it: through the grab filter.
            media::AddFilterByCLSID(graph.Get(), CLSID_Marrowick, kGrabName, &grab);
            if (FAILED(hr = AddAudioSender(kAudioSenderForFile, true))) return hr;
            ComPtr<IPin> out = media::OutputPinAt(source.Get(), 0);
            return out ? graph->Render(out.Get()) : VFW_E_NOT_CONNECTED;
        }
        const int kind = GetMediaFileKind(path);
        bool reencode = IsVideoKind(kind) && rq.sendVideo == 1 && rq.noReencode == 0;
        if (reencode) {
            ComPtr<IPin> sourceOut = media::OutputPinAt(source.Get(), 0);
            ComPtr<IPin> in;
            if (media::AddCompressorByName(graph.Get(), &compressor, encoder)) in = media::InputPinAt(compressor.Get(), 0);
            if (!sourceOut || !in || FAILED(graph->Connect(sourceOut.Get(), in.Get()))) {
                RemoveWithDownstream(graph.Get(), source.Get());
                if (compressor) graph->RemoveFilter(compressor.Get());
                compressor.Reset();
                reencode = false;
            }
        }
        if (rq.sendVideo && !IsAudioOnlyKind(kind) && FAILED(hr = AddVideoSender(kVideoSenderForFile))) return hr;
        if (rq.sendAudio && FAILED(hr = AddAudioSender(kAudioSenderForFile, true))) return hr;
        if (!reencode) return RenderOutputs01(graph.Get(), source.Get());

        ComPtr<IPin> compressed = media::OutputPinAt(compressor.Get(), 0);
        if (!compressed) return VFW_E_NOT_CONNECTED;
        if (FAILED(hr = graph->Render(compressed.Get()))) return hr;
        ComPtr<IPin> audio;
        if (SUCCEEDED(media::FindUpstreamSplitterPin(compressed.Get(), MEDIATYPE_Audio, 0, &audio)) && audio)
            return graph->Render(audio.Get());
        return S_OK;
    }

    // Senders lead to null renderers here: a capture file is not made by a
    // probe. The capture graph builder is set up by the caller.
    HRESULT Capture(const CastRequest& rq, CCaptureDevices* devices, const WString& encoder,
                    const std::function<void(IBaseFilter*, IBaseFilter*)>& setFormats) {
        if (rq.captureVideo && devices) {
            IBaseFilter* device = nullptr;
            devices->GetVideoCaptureFilter(&device);
            videoCapture = device;
            if (videoCapture && FAILED(graph->AddFilter(videoCapture.Get(), nullptr))) videoCapture.Reset();
        }
        if (rq.captureAudio && devices) {
            IBaseFilter* device = nullptr;
            devices->GetAudioCaptureFilter(&device);
            audioCapture = device;
            if (audioCapture && FAILED(graph->AddFilter(audioCapture.Get(), nullptr))) audioCapture.Reset();
        }
        setFormats(videoCapture.Get(), audioCapture.Get());
        HRESULT hr = S_OK;
        if (videoCapture) media::AddCompressorByName(graph.Get(), &compressor, encoder);
        if (videoCapture && rq.sendVideo && FAILED(hr = AddVideoSender(kVideoSenderForCapture))) return hr;
        if (audioCapture && rq.sendAudio && FAILED(hr = AddAudioSender(kAudioSenderForCapture, false))) return hr;
        ComPtr<IBaseFilter> nullRenderer;
        if (videoCapture && media::AddFilterByCLSID(graph.Get(), CLSID_NullRenderer, kVideoNullName, &nullRenderer)) {
            if (videoSender) {
                builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, videoCapture.Get(), compressor.Get(), videoSender.Get());
                builder->RenderStream(nullptr, nullptr, videoSender.Get(), nullptr, nullRenderer.Get());
            } else {
                builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, videoCapture.Get(), compressor.Get(), nullRenderer.Get());
            }
        }
        if (audioCapture && media::AddFilterByCLSID(graph.Get(), CLSID_NullRenderer, kAudioNullName, &nullRenderer))
            builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, audioCapture.Get(), audioSender.Get(), nullRenderer.Get());
        return S_OK;
    }
};

}  // namespace

HRESULT CMediaWnd::ProbeCastFormats(CastRequest& request) {
    ReleaseGraph();
    CastProbe probe;
    if (!media::CreateFilterGraph(probe.graph)) return 0;
    const WString encoder = VideoEncoderSetting(m_iniPath);
    HRESULT hr = S_OK;
    if (request.playFile) {
        // The streams of the file itself: the window's flags may still describe an earlier file.
        bool hasAudio = m_bHasAudio, hasVideo = m_bHasVideo;
        bool fileAudio = false, fileVideo = false;
        if (ProbeStreamsDispatching(request.File(), &fileAudio, &fileVideo)) {
            hasAudio = fileAudio;
            hasVideo = fileVideo;
        }
        hr = probe.File(request, m_bDealMediaSync, hasAudio, hasVideo, encoder);
    }
    else if (request.captureAudio || request.captureVideo) {
        if (!media::CreateCaptureGraphBuilder(probe.builder) || FAILED(probe.builder->SetFiltergraph(probe.graph.Get())))
            return 0;
        hr = probe.Capture(request, m_pCaptureDevices, encoder, [this](IBaseFilter* video, IBaseFilter* audio) {
            // The formats the built graph will capture in.
            m_pVideoCapture = video;
            m_pAudioCapture = audio;
            if (video) SetVideoCaptureFormat();
            if (audio) SetAudioCaptureFormat();
            m_pVideoCapture.Reset();
            m_pAudioCapture.Reset();
        });
    }
    if (FAILED(hr)) return hr;

    // A sender counts only when its stream reaches a renderer.
    ComPtr<IBaseFilter> renderer;
    if (probe.audioSender && FAILED(media::FindAudioRendererFilter(probe.graph.Get(), &renderer))) probe.audioSender.Reset();
    if (probe.videoSender && FAILED(media::FindVideoRendererFilter(probe.graph.Get(), &renderer))) probe.videoSender.Reset();

    if (!probe.videoSender || !CopySenderType(probe.videoSender.Get(), m_videoBlock, "video")) request.sendVideo = 0;
    if (!probe.audioSender || !CopySenderType(probe.audioSender.Get(), m_audioBlock, "audio")) request.sendAudio = 0;
    return 1;
}

// ---------------------------------------------------------------- parts

HRESULT CMediaWnd::AddGrabFilter(bool withSink) {
    if (!media::AddFilterByCLSID(m_pGraph.Get(), CLSID_Marrowick, kGrabName, &m_pGrabFilter)) return 0;
    HRESULT hr = QueryOn(m_pGrabFilter.Get(), IID_IMarrowick, &m_pGrab);
    if (FAILED(hr)) return hr;
    m_bHasGrab.store(true);
    if (withSink) m_pGrab->SetSink(&m_ringBuffer);
    return 1;
}

int CMediaWnd::AddVideoCompressor(WStringView friendlyName) {
    return media::AddCompressorByName(m_pGraph.Get(), &m_pVideoCompressor, friendlyName);
}

HRESULT CMediaWnd::SetVideoCaptureFormat() {
    if (!m_pVideoCapture) return E_POINTER;
    HRESULT hr = S_OK;
    for (int i = 0; i < 2; ++i) {
        ComPtr<IPin> pin = media::OutputPinAt(m_pVideoCapture.Get(), i);
        if (!pin) break;
        auto config = pin.As<IAMStreamConfig>();
        if (!config) break;
        AM_MEDIA_TYPE* mt = nullptr;
        if (FAILED(hr = config->GetFormat(&mt)) || !mt) break;
        if (mt->formattype == FORMAT_VideoInfo && mt->pbFormat && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
            VIDEOINFOHEADER vih;
            std::memcpy(&vih, mt->pbFormat, sizeof vih);
            mt->majortype = MEDIATYPE_Video;
            if (m_bSupportRgb24) {
                // The header has to say what the subtype says.
                mt->subtype = MEDIASUBTYPE_RGB24;
                vih.bmiHeader.biBitCount = 24;
                vih.bmiHeader.biCompression = 0;
                const long stride = ((vih.bmiHeader.biWidth * 24 + 31) / 32) * 4;
                vih.bmiHeader.biSizeImage = static_cast<DWORD>(stride * std::abs(vih.bmiHeader.biHeight));
                mt->lSampleSize = vih.bmiHeader.biSizeImage;
            }
            if (m_nFrameRate > 0) vih.AvgTimePerFrame = 10'000'000 / m_nFrameRate;
            std::memcpy(mt->pbFormat, &vih, sizeof vih);
            if (i == 0) m_captureHeader = vih.bmiHeader;
            hr = config->SetFormat(mt);
        }
        DeleteMediaType(mt);
    }
    return hr;
}

HRESULT CMediaWnd::SetAudioCaptureFormat() {
    if (!m_pAudioCapture) return E_POINTER;
    const WAVEFORMATEX wfx = media::MakePcmFormat(m_nCapturePreset);
    long bytes = static_cast<long>(wfx.nAvgBytesPerSec) * m_nCaptureBufferMs / 1000;
    if (wfx.nBlockAlign) bytes -= bytes % wfx.nBlockAlign;
    HRESULT hr = S_OK;
    for (int i = 0; i < 2; ++i) {
        ComPtr<IPin> pin = media::OutputPinAt(m_pAudioCapture.Get(), i);
        if (!pin) break;
        auto negotiation = pin.As<IAMBufferNegotiation>();
        auto config = pin.As<IAMStreamConfig>();
        if (!negotiation || !config) break;
        ALLOCATOR_PROPERTIES props;
        props.cBuffers = m_nCaptureBufferCount;
        props.cbBuffer = bytes;
        props.cbAlign = wfx.nBlockAlign;
        props.cbPrefix = 0;
        negotiation->SuggestAllocatorProperties(&props);
        CMediaType mt = MakeAudioType(wfx);
        hr = config->SetFormat(&mt);
    }
    return hr;
}

// ---------------------------------------------------------------- release

void CMediaWnd::ReleaseGraph() {
    if (m_bReleasing) return;
    m_bReleasing = true;
    const auto zeroPositions = [this] {
        m_llStart.store(0);
        m_llStop.store(0);
        m_llTarget.store(0);
        m_llPosition.store(0);
    };
    if (!m_pGraph) {
        zeroPositions();
        m_bReleasing = false;
        return;
    }

    // The timer is gone before the positions are zeroed: a running tick
    // could otherwise write its position back.
    StopPlay();
    zeroPositions();
    // Stopped here too: a receive or capture graph may run without play control.
    if (m_pMediaControl) m_pMediaControl->Stop();
    if (m_pGrab) m_pGrab->SetSink(nullptr);
    if (m_pEffect) m_pEffect->SetSink(nullptr);
    {
        std::lock_guard lock(m_tickLock);
        m_recordFile.Close();
    }
    m_request = {};

    if (m_pVideoWindow) {
        m_pVideoWindow->put_Visible(OAFALSE);
        m_pVideoWindow->put_Owner(0);
        m_pVideoWindow->put_MessageDrain(0);
    }
    if (m_pMediaEvent) m_pMediaEvent->SetNotifyWindow(0, 0, 0);

    for (IBaseFilter* f : {m_pVideoCapture.Get(), m_pAudioCapture.Get(), m_pCastSource.Get(), m_pFileSource.Get()})
        RemoveWithDownstream(m_pGraph.Get(), f);

    const bool hadCastSource = static_cast<bool>(m_pCastSource);
    m_pAudioSender.Reset();
    m_pAudioSenderFilter.Reset();
    m_pVideoSender.Reset();
    m_pVideoSenderFilter.Reset();
    m_pAudioCompressor.Reset();
    m_pVideoCompressor.Reset();
    m_pGrab.Reset();
    m_pGrabFilter.Reset();
    m_pEffect.Reset();
    m_pEffectFilter.Reset();
    m_pMediaSeeking.Reset();
    m_pBasicVideo.Reset();
    m_pBasicAudio.Reset();
    m_pVideoWindow.Reset();
    m_pMediaEvent.Reset();
    m_pMediaControl.Reset();
    m_pAviMuxConfig.Reset();
    m_pFileSink.Reset();
    m_pInfTee.Reset();
    m_pVideoNullRenderer.Reset();
    m_pAudioNullRenderer.Reset();
    m_pAviMux.Reset();
    m_pFileSource.Reset();
    m_pCastSource.Reset();
    m_pCaptureBuilder.Reset();
    m_pGraph.Reset();
    if (hadCastSource) DebugLog(kLog, "release m_pNcap pointor");
    m_bHasGrab.store(false);
    m_bRendererSilenced = false;

    m_nState.store(kStateNoGraph);
    // Either full screen ends with the graph's video window: cursor back, a
    // student's keyboard hook stopped.
    if (m_bFullScreen) LeaveStretchedFullScreenOnRelease();
    m_pVideoCapture.Reset();
    m_pAudioCapture.Reset();
    m_bFullScreen = false;
    m_bReleasing = false;
}
