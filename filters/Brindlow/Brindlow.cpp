/*
 * Passes every sample through unchanged while observing it on the streaming thread: it can write
 * it to files, stall it, or hold it for single stepping, and it exposes COM accessors for its
 * settings plus a few graph tools. Settings changed through the interface methods are guarded by
 * m_csSettings and copied as one snapshot at the start of Transform, so a change takes effect from
 * the next sample. The forced output type has its own lock, m_csOutput, and CheckInputType
 * consults it. Receive updates the tracer window, runs the base delivery (which calls Transform),
 * then waits on the step event while step mode is on; StepSample, SetStepMode(0) and Stop set that
 * event. Pause records the upstream stop position when leaving the stopped state, and
 * StartStreaming passes it to the window.
 */
#include "filters/Brindlow/Brindlow.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <thread>

#include "filters/Brindlow/TracerFiles.h"
#include "platform/base/Text.h"
#include "platform/base/WindowMessenger.h"
#include "platform/com/ComApi.h"
#include "platform/com/FilterMapper.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/MediaGuids.h"

namespace {

// A major type and subtype of GUID_NULL register both pins as taking any media type.
const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&GUID_NULL, &GUID_NULL}};
const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, u"Output", 1, sudPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, u"Input", 1, sudPinTypes},
};

// End time of the last line written to any sample-info file of the process.
std::atomic<REFERENCE_TIME> g_lastEndTime{0};

constexpr UINT kWarning = 0x30;  // MB_ICONWARNING
constexpr const char16_t* kToolCaption = u"Filter Tracer";

// Every graph-tool result goes to the host message box with the same caption and a warning icon.
void ToolBox(WStringView text) { ShowHostMessageBox(text, kToolCaption, kWarning); }

std::int64_t NowMs() {
    // A steady clock keeps wall-clock adjustments out of the frame-rate measurement; only
    // differences between two readings are used.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<CLSID> ClsidOf(const char* text) {
    if (!text) return std::nullopt;
    // strnlen caps the scan at 100 characters, so text without a terminator is never read beyond
    // that.
    return GuidFromString(std::string_view(text, strnlen(text, 100)));
}

void CopyPath(char* out, std::string_view text) {
    // With N = kTracerPathChars, text longer than N - 1 keeps its first N - 1 bytes and is always
    // zero-terminated, so out must hold N chars.
    const std::size_t n = std::min<std::size_t>(text.size(), kTracerPathChars - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

// MERIT_DO_NOT_USE keeps automatic graph building from picking the tracer; it has to be added to a
// graph explicitly.
const AMOVIESETUP_FILTER g_BrindlowSetup = {&CLSID_Brindlow, u"Filter Tracer", MERIT_DO_NOT_USE, std::size(sudPins), sudPins};

// --- output pin ---

CBrindlowOutputPin::CBrindlowOutputPin(CBrindlow* filter, HRESULT* phr)
    : CTransInPlaceOutputPin("Tracer output pin", filter, phr, u"Output"), m_pBrindlow(filter) {}

HRESULT CBrindlowOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // While NoSeeking is on, both seeking interfaces are refused on the output pin, so anything
    // downstream sees a stream that cannot seek; every other interface goes to the base pin.
    if ((riid == IID_IMediaSeeking || riid == IID_IMediaPosition) && m_pBrindlow->NoSeeking()) {
        *ppv = nullptr;
        return E_NOTIMPL;
    }
    return CTransInPlaceOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// --- filter ---

CBrindlow::CBrindlow(IUnknown* outer, HRESULT* phr)
    : CTransInPlaceFilter("Filter Tracer", outer, CLSID_Brindlow, phr, /*modifiesData=*/true) {}

// Destroys the window in the body, before the other members and the base classes are torn down.
CBrindlow::~CBrindlow() { m_pTracerWindow.reset(); }

CUnknown* CBrindlow::CreateInstance(IUnknown* outer, HRESULT* phr) {
    // With nothrow new, allocation failure returns null instead of throwing; failures inside the
    // constructor come back through phr.
    auto* filter = new (std::nothrow) CBrindlow(outer, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

HRESULT CBrindlow::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // Each extra interface is handed out through a cast to its own base, so ppv gets that
    // interface's pointer; anything else falls back to the base filter.
    if (riid == IID_ISpecifyPropertyPages) return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (riid == IID_IBrindlowSettings) return GetInterface(static_cast<IBrindlowSettings*>(this), ppv);
    if (riid == IID_IBrindlowGraphInfo) return GetInterface(static_cast<IBrindlowGraphInfo*>(this), ppv);
    if (riid == IID_IBrindlowOutput) return GetInterface(static_cast<IBrindlowOutput*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBrindlow::CreatePins() {
    HRESULT hr = S_OK;
    // Builds the pins itself so the output pin is the one that can hide seeking; it returns the
    // pin's failure code, or E_OUTOFMEMORY when the allocation itself failed.
    m_pInput = new (std::nothrow) CTransInPlaceInputPin("Tracer input pin", this, &hr, u"Input");
    if (!m_pInput || FAILED(hr)) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    m_pOutput = new (std::nothrow) CBrindlowOutputPin(this, &hr);
    if (!m_pOutput || FAILED(hr)) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    return S_OK;
}

bool CBrindlow::NoSeeking() {
    CAutoLock lock(&m_csSettings);
    return m_bNoSeeking != 0;
}

HRESULT CBrindlow::CheckInputType(const CMediaType* mtIn) {
    {
        CAutoLock lock(&m_csOutput);
        // A forced type (major type not GUID_NULL) overrides all other checks: only an exact match
        // is accepted. The two locks are taken one after the other, never nested.
        if (m_mtOutput.majortype != GUID_NULL) return *mtIn == m_mtOutput ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    CAutoLock lock(&m_csSettings);
    // While bitmap output is on, only RGB24 or RGB32 video is accepted.
    if (m_bmp.on) {
        const bool rgb = mtIn->majortype == MEDIATYPE_Video &&
                         (mtIn->subtype == MEDIASUBTYPE_RGB24 || mtIn->subtype == MEDIASUBTYPE_RGB32);
        return rgb ? S_OK : E_FAIL;
    }
    return S_OK;
}

HRESULT CBrindlow::Receive(IMediaSample* sample) {
    if (m_pTracerWindow) m_pTracerWindow->Update(sample);
    const HRESULT hr = CTransInPlaceFilter::Receive(sample);
    // After delivery, step mode parks the streaming thread until StepSample, SetStepMode(0) or
    // Stop sets the event.
    if (m_bStepMode.load()) m_hStepEvent.Wait();
    return hr;
}

HRESULT CBrindlow::Transform(IMediaSample* sample) {
    // Stall: polls every 10 ms while Block is on, releasing the lock before sleeping so
    // SetBlock(0) or Stop can clear the flag.
    for (;;) {
        {
            CAutoLock lock(&m_csSettings);
            if (!m_bBlock) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FileOutput raw, info, bmp, rate;
    int clearTime, bmpSample;
    {
        CAutoLock lock(&m_csSettings);
        raw = m_rawData;
        info = m_sampleInfo;
        bmp = m_bmp;
        rate = m_frameRate;
        clearTime = m_bClearTime;
        bmpSample = m_nBmpSample;
    }
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // Keeps the length within [0, buffer size]: an actual length of 5000 with a size of 4096 gives
    // 4096, and a negative size gives 0.
    const long length = std::clamp(sample->GetActualDataLength(), 0L, std::max(sample->GetSize(), 0L));
    // A null data pointer gives an empty span, so nothing is read from it.
    const std::span<const std::uint8_t> bytes(data, data ? static_cast<std::size_t>(length) : 0);

    if (raw.on) AppendToFile(TracerNativePath(raw.path.c_str()), bytes);
    if (info.on) {
        REFERENCE_TIME start = 0, stop = 0;
        sample->GetTime(&start, &stop);
        // exchange stores this sample's stop time and returns the previous line's stop time from
        // any tracer in the process; the first line of the process gets 0.
        const std::string line = SampleInfoLine(m_nSample, length, start, stop, g_lastEndTime.exchange(stop));
        AppendToFile(TracerNativePath(info.path.c_str()),
                     std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
    }
    // Runs after the info line, so the file still records the original times.
    if (clearTime) sample->SetTime(nullptr, nullptr);
    // Only the sample whose zero-based index equals the chosen one is written, and it replaces the
    // file; the index restarts at every StartStreaming.
    if (bmp.on && m_nSample == bmpSample) {
        if (auto file = BitmapFile(In()->CurrentMediaType(), bytes)) ReplaceFile(TracerNativePath(bmp.path.c_str()), *file);
    }
    if (rate.on) {
        // Sample 0 only marks the start time; from sample 1 on, the count and the elapsed
        // milliseconds go to FrameRateText, and the file is rewritten only when it returns text.
        if (m_nSample == 0) {
            m_dwFirstSampleTime = NowMs();
        } else if (auto text = FrameRateText(m_nSample, NowMs() - m_dwFirstSampleTime)) {
            ReplaceFile(TracerNativePath(rate.path.c_str()),
                        std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
        }
    }
    // Touched only on the streaming thread, so it needs no lock.
    ++m_nSample;
    return S_OK;
}

HRESULT CBrindlow::StartStreaming() {
    m_nSample = 0;
    FileOutput format;
    {
        CAutoLock lock(&m_csSettings);
        format = m_mediaFormat;
        // The format dump is one-shot: the flag is cleared under the lock, so the next run writes
        // again only after a new SetMediaFormatOutput.
        m_mediaFormat.on = 0;  // once per setting
    }
    if (format.on) {
        const CMediaType& mt = In()->CurrentMediaType();
        // A null format block gives an empty file instead of reading cbFormat bytes.
        ReplaceFile(TracerNativePath(format.path.c_str()), std::span<const std::uint8_t>(mt.pbFormat, mt.pbFormat ? mt.cbFormat : 0));
    }
    if (m_pTracerWindow) {
        m_pTracerWindow->Show(true, true);
        m_pTracerWindow->StartStreaming(m_nProgressRange);
    }
    return S_OK;
}

HRESULT CBrindlow::Pause() {
    // The upstream stop position, asked before the filter locks are taken.
    if (IsStopped()) {
        LONGLONG stop = 0;
        const char16_t* failure = nullptr;
        if (auto seeking = UpstreamSeeking(&failure); !seeking || FAILED(seeking->GetStopPosition(&stop))) stop = 0;
        // Stays 0 when the input is unconnected, upstream has no seeking, or the query fails. It
        // is atomic because StartStreaming reads it on the streaming thread.
        m_nProgressRange = stop;
    }
    return CTransInPlaceFilter::Pause();
}

HRESULT CBrindlow::Stop() {
    // m_pInput is checked first because In() only casts it and the pins may not exist yet.
    if (m_pInput && In()->IsConnected() && Out()->IsConnected()) {
        // Release a sample held by single step or the stall before the pins stop.
        {
            CAutoLock lock(&m_csSettings);
            // Clearing Block lets Transform leave its poll loop; then step mode is turned off and
            // the event is set so Receive's wait returns.
            m_bBlock = 0;
        }
        m_bStepMode = 0;
        m_hStepEvent.Set();
    }
    return CTransInPlaceFilter::Stop();
}

HRESULT CBrindlow::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    const HRESULT hr = CTransInPlaceFilter::JoinFilterGraph(graph, name);
    // The window is made once, on the first join, and asks the filter for its graph on each call;
    // leaving a graph only hides it, and the destructor frees it.
    if (graph && !m_pTracerWindow)
        m_pTracerWindow = std::make_unique<CTracerWindow>([this] { return GetFilterGraph(); });
    else if (!graph && m_pTracerWindow)
        m_pTracerWindow->Show(false);
    return hr;
}

HRESULT CBrindlow::GetPages(CAUUID* pages) {
    if (!pages) return E_POINTER;
    // CoTaskMemAlloc is the allocator the caller frees with; on failure the count is zeroed so the
    // caller frees nothing.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(3 * sizeof(GUID)));
    if (!pages->pElems) {
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->cElems = 3;
    pages->pElems[0] = CLSID_GraphInfoPropertyPage;
    pages->pElems[1] = CLSID_BrindlowPropertyPage;
    pages->pElems[2] = CLSID_MyOutputPropertyPage;
    return S_OK;
}

// --- settings ---

#define LX_FLAG_ACCESSORS(Name, field)                        \
    HRESULT CBrindlow::Set##Name(int value) {                 \
        CAutoLock lock(&m_csSettings);                        \
        field = value;                                        \
        return S_OK;                                          \
    }                                                         \
    HRESULT CBrindlow::Get##Name(int* value) {                \
        if (!value) return E_POINTER;                         \
        CAutoLock lock(&m_csSettings);                        \
        *value = field;                                       \
        return S_OK;                                          \
    }

// Each expansion defines a setter and a getter that copy one int under the settings lock; the
// getter rejects a null pointer.
LX_FLAG_ACCESSORS(Block, m_bBlock)
LX_FLAG_ACCESSORS(ClearTime, m_bClearTime)
LX_FLAG_ACCESSORS(Notify, m_bNotify)
LX_FLAG_ACCESSORS(NoSeeking, m_bNoSeeking)
#undef LX_FLAG_ACCESSORS

HRESULT CBrindlow::ShowTracerWindow(int show) {
    CAutoLock lock(&m_csSettings);
    if (m_pTracerWindow) m_pTracerWindow->Show(show != 0);
    return S_OK;
}

HRESULT CBrindlow::IsTracerWindowVisible(int* visible) {
    if (!visible) return E_POINTER;
    CAutoLock lock(&m_csSettings);
    *visible = m_pTracerWindow && m_pTracerWindow->IsVisible() ? 1 : 0;
    return S_OK;
}

// Neither helper locks; every caller holds m_csSettings. A null path returns E_FAIL and leaves the
// setting unchanged. Truncating to kTracerPathChars - 1 lets GetOutput's CopyPath return the
// stored path whole.
HRESULT CBrindlow::SetOutput(FileOutput& out, int on, const char* path) {
    if (!path) return E_FAIL;
    out.on = on;
    out.path.assign(path, strnlen(path, kTracerPathChars - 1));
    return S_OK;
}

HRESULT CBrindlow::GetOutput(const FileOutput& out, int* on, char* path) {
    if (!path) return E_FAIL;
    // on may be null, but path is required and must hold kTracerPathChars chars.
    if (on) *on = out.on;
    CopyPath(path, out.path);
    return S_OK;
}

HRESULT CBrindlow::SetBmpOutput(int on, const char* path, int sampleIndex) {
    CAutoLock lock(&m_csSettings);
    const HRESULT hr = SetOutput(m_bmp, on, path);
    // The sample index changes only when the path was accepted.
    if (SUCCEEDED(hr)) m_nBmpSample = sampleIndex;
    return hr;
}

HRESULT CBrindlow::GetBmpOutput(int* on, char* path, int* sampleIndex) {
    CAutoLock lock(&m_csSettings);
    const HRESULT hr = GetOutput(m_bmp, on, path);
    if (SUCCEEDED(hr) && sampleIndex) *sampleIndex = m_nBmpSample;
    return hr;
}

#define LX_FILE_ACCESSORS(Name, field)                         \
    HRESULT CBrindlow::Set##Name##Output(int on, const char* path) { \
        CAutoLock lock(&m_csSettings);                         \
        return SetOutput(field, on, path);                     \
    }                                                          \
    HRESULT CBrindlow::Get##Name##Output(int* on, char* path) { \
        CAutoLock lock(&m_csSettings);                         \
        return GetOutput(field, on, path);                     \
    }

LX_FILE_ACCESSORS(RawData, m_rawData)
LX_FILE_ACCESSORS(SampleInfo, m_sampleInfo)
LX_FILE_ACCESSORS(MediaFormat, m_mediaFormat)
LX_FILE_ACCESSORS(FrameRate, m_frameRate)
#undef LX_FILE_ACCESSORS

HRESULT CBrindlow::GetStepMode(int* step) {
    if (!step) return E_POINTER;
    *step = m_bStepMode.load();
    return S_OK;
}

HRESULT CBrindlow::SetStepMode(int step) {
    CAutoLock lock(&m_csSettings);
    m_bStepMode = step;
    // Turning step mode off releases a streaming thread that is waiting in Receive.
    if (!step) m_hStepEvent.Set();
    return S_OK;
}

HRESULT CBrindlow::StepSample() {
    CAutoLock lock(&m_csSettings);
    // Turns step mode on and releases one held sample; the next sample is delivered and then waits
    // again.
    m_bStepMode = 1;
    m_hStepEvent.Set();
    return S_OK;
}

// --- graph tools ---

ComPtr<IMediaSeeking> CBrindlow::UpstreamSeeking(const char16_t** failure) {
    // Called for its side effect: the first GetPin creates the pins, so In() is not null
    // afterwards.
    GetPin(0);
    IPin* upstream = In()->GetConnected();
    if (!upstream) {
        *failure = u"Failed: Input pin not connected!";
        return nullptr;
    }
    ComPtr<IMediaSeeking> seeking;
    // Only an exact S_OK counts. failure must point to writable storage, because both error paths
    // write through it.
    if (upstream->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress()) != S_OK || !seeking) {
        *failure = u"Failed: IMediaSeeking is not available!";
        return nullptr;
    }
    return seeking;
}

HRESULT CBrindlow::ShowPosition() {
    WString text;
    {
        const char16_t* failure = nullptr;
        auto seeking = UpstreamSeeking(&failure);
        if (!seeking) {
            text = failure;
        } else {
            LONGLONG current = 0, stop = 0, duration = 0;
            seeking->GetCurrentPosition(&current);
            seeking->GetStopPosition(&stop);
            seeking->GetDuration(&duration);
            // Positions are cut to 32 bits for %d; in the default 100-ns units, any position past
            // about 214.7 seconds shows a wrapped value.
            text = FormatW("Current Position: %10d\nStop    Position: %10d\nTotal   Duration: %10d",
                           static_cast<std::int32_t>(current), static_cast<std::int32_t>(stop),
                           static_cast<std::int32_t>(duration));
        }
    }
    ToolBox(text);
    return S_OK;
}

HRESULT CBrindlow::ResetPosition() {
    WString text;
    {
        const char16_t* failure = nullptr;
        auto seeking = UpstreamSeeking(&failure);
        if (!seeking) {
            text = failure;
        } else {
            LONGLONG zero = 0;
            // Seeks only the upstream pin to zero and leaves the stop position unchanged.
            text = FAILED(seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning))
                       ? u"Failed: IMediaSeeking available, but reset not supported!"
                       : u"Media position reset succeeded!";
        }
    }
    ToolBox(text);
    return S_OK;
}

HRESULT CBrindlow::ResetGraph() {
    WString text;
    {
        ComPtr<IMediaSeeking> seeking;
        IFilterGraph* graph = GetFilterGraph();
        // Asks the graph manager rather than the upstream pin, so the seek applies to the whole
        // graph.
        if (!graph || graph->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress()) != S_OK || !seeking) {
            text = u"Failed: IMediaSeeking is not available!";
        } else {
            LONGLONG zero = 0;
            text = FAILED(seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning))
                       ? u"IMediaSeeking available, but graph reset failed!"
                       : u"Graph reset succeeded!";
        }
    }
    ToolBox(text);
    return S_OK;
}

HRESULT CBrindlow::AddFilter(const char* clsidText) {
    const auto clsid = ClsidOf(clsidText);
    // A CLSID that cannot be parsed and an object that cannot be created both give E_FAIL.
    if (!clsid) return E_FAIL;
    ComPtr<IBaseFilter> filter;
    if (FAILED(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress())) ||
        !filter)
        return E_FAIL;
    char name[kTracerPathChars] = {};
    // Uses the friendly name from the registry when one exists; otherwise a null name lets the
    // graph choose.
    const bool named = GetFilterName(clsidText, name) == S_OK;
    IFilterGraph* graph = GetFilterGraph();
    if (!graph) return E_UNEXPECTED;
    const WString wideName = FromUtf8(name);
    const HRESULT hr = graph->AddFilter(filter.Get(), named ? wideName.c_str() : nullptr);
    if (FAILED(hr)) return hr;
    // Tells the application that the graph has gained a filter.
    NotifyEvent(EC_GRAPH_CHANGED, 0, 0);
    return S_OK;
}

HRESULT CBrindlow::GetFilterMerit(const char* clsidText, int* merit) {
    if (!merit) return E_POINTER;
    const auto clsid = ClsidOf(clsidText);
    DWORD value = 0;
    if (!clsid || com::GetFilterMerit(*clsid, &value) != S_OK) return E_FAIL;
    *merit = static_cast<int>(value);
    return S_OK;
}

HRESULT CBrindlow::GetFilterName(const char* clsidText, char* name) {
    if (!name) return E_POINTER;
    const auto clsid = ClsidOf(clsidText);
    if (!clsid) return E_FAIL;
    // Looks only under the legacy DirectShow filter category; a filter registered elsewhere gives
    // E_FAIL.
    const auto text = com::ReadRegistry().GetString(com::FilterInstanceKey(CLSID_LegacyAmFilterCategory, *clsid), "FriendlyName");
    if (!text) return E_FAIL;
    CopyPath(name, *text);
    return S_OK;
}

HRESULT CBrindlow::SetFilterMerit(const char* clsidText, int merit) {
    const auto clsid = ClsidOf(clsidText);
    if (!clsid) return E_FAIL;
    // Any result other than S_OK becomes E_FAIL.
    return com::SetFilterMerit(*clsid, static_cast<DWORD>(merit)) == S_OK ? S_OK : E_FAIL;
}

// --- graph information and output ---

HRESULT CBrindlow::GetGraph(IFilterGraph** graph) {
    if (!graph) return E_POINTER;
    *graph = GetFilterGraph();
    // The caller gets an added reference and must release it; with no graph, the result is S_OK
    // and a null pointer.
    if (*graph) (*graph)->AddRef();
    return S_OK;
}

HRESULT CBrindlow::SetOutputType(const AM_MEDIA_TYPE* type) {
    GetPin(0);
    // Only allowed while stopped.
    if (!IsStopped()) return E_UNEXPECTED;
    // The pins are asked without the type lock: their checks come back to CheckInputType.
    if (type) {
        // Each connected neighbour must accept the type, and an unconnected pin is skipped; a null
        // type clears the forced type without any checks.
        if (IPin* upstream = In()->GetConnected(); upstream && upstream->QueryAccept(type) != S_OK) {
            ShowHostMessageBox(u"Upstream filter cannot provide this type", u"Format Selection", kWarning);
            return VFW_E_TYPE_NOT_ACCEPTED;
        }
        if (IPin* downstream = Out()->GetConnected(); downstream && downstream->QueryAccept(type) != S_OK) {
            ShowHostMessageBox(u"Downstream filter cannot accept this type", u"Format Selection", kWarning);
            return VFW_E_TYPE_NOT_ACCEPTED;
        }
    }
    bool reconnect;
    {
        CAutoLock lock(&m_csOutput);
        // A null type stores an empty CMediaType whose major type is GUID_NULL, which means any
        // type.
        m_mtOutput = type ? CMediaType(*type) : CMediaType();
        // Reconnects only when a real type is forced and it differs from the current one; the
        // reconnection then passes CheckInputType, which now accepts only that type, so Reconnect
        // runs after the lock is released.
        reconnect = In()->IsConnected() && m_mtOutput.majortype != GUID_NULL && !(In()->CurrentMediaType() == m_mtOutput);
    }
    if (reconnect) {
        if (IFilterGraph* graph = GetFilterGraph()) graph->Reconnect(In());
    }
    return S_OK;
}

HRESULT CBrindlow::GetOutputType(const AM_MEDIA_TYPE** type) {
    if (!type) return E_POINTER;
    CAutoLock lock(&m_csOutput);
    *type = &m_mtOutput;
    return S_OK;
}

HRESULT CBrindlow::GetUpstreamPin(IPin** pin) {
    if (!pin) return E_POINTER;
    GetPin(0);
    *pin = In()->GetConnected();
    // The caller gets an added reference; an unconnected input gives S_OK and a null pointer.
    if (*pin) (*pin)->AddRef();
    return S_OK;
}

HRESULT CBrindlow::GetFilterState(int* state) {
    if (!state) return E_POINTER;
    *state = static_cast<int>(State());
    return S_OK;
}
