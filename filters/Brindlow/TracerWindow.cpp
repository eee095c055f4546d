/*
 * Gathers per-sample statistics on the streaming thread and hands formatted texts to an optional
 * window view found at run time. Update records the latest sample under the mutex and signals
 * newSample_. A refresh thread waits on that event, copies the sample through Last and renders it
 * with MakeTracerTexts. quit_ ends the refresh thread and also cuts short the per-sample delay,
 * because Update sleeps by waiting on it. The view's context menu calls back through Run, Pause,
 * Stop and SetDelay.
 */
#include "filters/Brindlow/TracerWindow.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "platform/com/Unknown.h"
#include "platform/dshow/StreamInterfaces.h"

namespace {

// "s.fff..." of a time in units per second; the fraction keeps its leading zeros.
std::string Seconds(std::int64_t value, std::int64_t perSecond, int digits) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the most negative value from overflowing; -15000000 in
    // units of 10^7 with 7 digits gives "-1.5000000".
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char text[48];
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%0*" PRIu64, negative ? "-" : "",
                  magnitude / static_cast<std::uint64_t>(perSecond), digits,
                  magnitude % static_cast<std::uint64_t>(perSecond));
    return text;
}

std::string Hex(std::uint64_t value) {
    char text[24];
    // At least eight uppercase hex digits, more for larger values.
    std::snprintf(text, sizeof text, "0X%08" PRIX64, value);
    return text;
}

// Indexed by bit position; a bit whose slot is null is never listed.
constexpr const char* kFlagNames[] = {
    "Sample_SplicePoint", "Sample_Preroll", "Sample_DataDiscontinuity", "Sample_TypeChanged", "Sample_TimeValid",
    nullptr, "Sample_TimeDiscontinuity", "Sample_FlushOnPause", "Sample_StopValid", "Sample_EndOfStream",
};

}  // namespace

TracerTexts MakeTracerTexts(const TracerSample& s) {
    TracerTexts t;
    t.sysTime = Seconds(s.elapsedMs, 1000, 3);
    t.startTime = Seconds(s.start, 10'000'000, 7);
    t.endTime = Seconds(s.stop, 10'000'000, 7);
    t.duration = Seconds(s.stop - s.start, 10'000'000, 7);
    t.bufferSize = Hex(static_cast<std::uint32_t>(s.bufferSize));
    t.actualSize = Hex(static_cast<std::uint32_t>(s.actualSize));
    t.dataPointer = Hex(s.dataPointer);
    t.samples = std::to_string(s.samples);
    // Megabytes with three decimals of the remainder.
    const std::uint64_t bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(s.bytes, 0));
    char mb[32];
    // Whole mebibytes, then the remainder scaled to thousandths and truncated; 1572864 bytes give
    // "1.500".
    std::snprintf(mb, sizeof mb, "%" PRIu64 ".%03" PRIu64, bytes >> 20, ((bytes & 0xFFFFF) * 1000) >> 20);
    t.mbytes = mb;
    // The stream id is known only when the properties were read; otherwise the text stays
    // "Unknown".
    t.streamId = !s.fromProperties ? "Unknown" : s.streamId == AM_STREAM_MEDIA ? "Media"
                                              : s.streamId == AM_STREAM_CONTROL ? "Control" : "Unknown";
    for (std::size_t bit = 0; bit < std::size(kFlagNames); ++bit)
        if (kFlagNames[bit] && (s.flags & (1u << bit))) t.flags.emplace_back(kFlagNames[bit]);
    // A stop of 50,000,000 against a range of 200,000,000 gives 25; a stop beyond the range clamps
    // to 100, and a zero range keeps -1.
    if (s.range > 0) t.progress = static_cast<int>(std::clamp(static_cast<double>(s.stop) * 100.0 / static_cast<double>(s.range), 0.0, 100.0));
    return t;
}

CTracerWindow::CTracerWindow(std::function<IFilterGraph*()> graph) : graph_(std::move(graph)) {
    timeBase_ = NowMs();
    // The factory is looked up among the process's global symbols; without it there is no view and
    // no refresh thread.
    const auto factory = reinterpret_cast<TracerViewFactory>(dlsym(RTLD_DEFAULT, kTracerViewFactory));
    if (factory) view_ = factory(this);
    if (view_) thread_ = std::thread([this] { RefreshLoop(); });
}

CTracerWindow::~CTracerWindow() {
    // The refresh thread ends before the view goes.
    quit_.Set();
    if (thread_.joinable()) thread_.join();
    if (view_) view_->Destroy();
}

std::int64_t CTracerWindow::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CTracerWindow::Show(bool show, bool topmost) {
    if (view_) view_->Show(show, topmost);
}

bool CTracerWindow::IsVisible() const { return view_ && view_->IsVisible(); }

void CTracerWindow::StartStreaming(std::int64_t range) {
    {
        std::lock_guard lock(mutex_);
        const std::int64_t now = NowMs();
        // Replacing the whole record zeroes the counts and bytes, so the next Update records
        // sample 1.
        sample_ = TracerSample{};
        sample_.range = range;
        timeBase_ = now;
    }
    // Wakes the refresh thread so the cleared counters show at once.
    newSample_.Set();
}

void CTracerWindow::Update(IMediaSample* sample) {
    {
        std::lock_guard lock(mutex_);
        TracerSample& s = sample_;
        AM_SAMPLE2_PROPERTIES props{};
        ComPtr<IMediaSample2> sample2;
        // IMediaSample2 gives every field in one call; the fallback assembles them from the
        // individual getters.
        if (sample->QueryInterface(IID_IMediaSample2, sample2.ReleaseAndGetVoidAddress()) == S_OK &&
            sample2->GetProperties(sizeof props, reinterpret_cast<BYTE*>(&props)) == S_OK) {
            s.fromProperties = true;
            s.bufferSize = props.cbBuffer;
            s.actualSize = props.lActual;
            s.dataPointer = reinterpret_cast<std::uintptr_t>(props.pbBuffer);
            s.start = props.tStart;
            s.stop = props.tStop;
            s.streamId = props.dwStreamId;
            s.flags = props.dwSampleFlags;
        } else {
            s.fromProperties = false;
            s.bufferSize = sample->GetSize();
            s.actualSize = sample->GetActualDataLength();
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            s.dataPointer = reinterpret_cast<std::uintptr_t>(data);
            // Pre-zeroed so both times are defined whatever GetTime returns.
            s.start = s.stop = 0;
            sample->GetTime(&s.start, &s.stop);
            s.streamId = 0;
            // Only bits 0 to 2 can be set here, matching the first three names in kFlagNames.
            s.flags = (sample->IsSyncPoint() == S_OK ? 1u : 0u) | (sample->IsPreroll() == S_OK ? 2u : 0u) |
                      (sample->IsDiscontinuity() == S_OK ? 4u : 0u);
        }
        // Negative lengths add nothing to the total.
        s.bytes += std::max(s.actualSize, 0L);
        ++s.samples;
        s.elapsedMs = NowMs() - timeBase_;
    }
    newSample_.Set();
    // The sleep runs outside the lock so the refresh thread can still read the sample, and it
    // waits on quit_ so destruction cuts it short.
    if (const int delay = delay_.load(); delay > 0) quit_.Wait(Milliseconds(delay));
}

TracerSample CTracerWindow::Last() const {
    std::lock_guard lock(mutex_);
    return sample_;
}

void CTracerWindow::RefreshLoop() {
    // Niceness 5 applies to this thread only, because gettid names the calling thread.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5);  // below normal
    for (;;) {
        // A timeout without quit still refreshes, so the view redraws at least every 200 ms; the
        // second check catches a quit that arrives together with a sample.
        if (!newSample_.Wait(Milliseconds(200)) && quit_.IsSet()) return;
        if (quit_.IsSet()) return;
        view_->Refresh(MakeTracerTexts(Last()));
    }
}

namespace {

template <typename Call>
void OnGraph(IFilterGraph* graph, Call call) {
    if (!graph) return;
    ComPtr<IMediaControl> control;
    // Nothing happens without a graph or without IMediaControl, and the command's result is
    // dropped.
    if (graph->QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress()) == S_OK) call(control.Get());
}

}  // namespace

void CTracerWindow::Run() { OnGraph(graph_(), [](IMediaControl* c) { c->Run(); }); }
void CTracerWindow::Pause() { OnGraph(graph_(), [](IMediaControl* c) { c->Pause(); }); }
void CTracerWindow::Stop() { OnGraph(graph_(), [](IMediaControl* c) { c->Stop(); }); }
