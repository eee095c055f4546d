// Decoding throughput: RenderFile (file source, splitter, audio and video
// decoders to PCM and RGB24) into discarding renderers, run without a clock,
// against the ffmpeg command-line tool decoding the same file to its null
// output, once as it decodes by default and once converting the picture to
// the same 24-bit RGB. The file (20 s, 640 x 480 MPEG-4 V3 at 25 fps and
// MPEG Layer-3 stereo, as the lessons' AVI files) is made with ffmpeg first.
// After the benchmarks the ratios are printed: graph / ffmpeg (goal <= 1.1).
//
//     build/bin/media_decode_bench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/RatioReporter.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/BaseRenderer.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/media/MediaPlatform.h"

namespace {

// Set by main before any benchmark runs.
std::string g_file;
constexpr double kMediaSeconds = 20.0;
// Atomic because DoRenderSample runs on the graph's streaming thread while the benchmark thread
// resets and reads it.
std::atomic<long> g_frames{0};  // video frames the sinks received

LX_IID(CLSID_BenchSink, 0x6A1D0F10, 0x2B44, 0x4F3A, 0x81, 0x0C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x01);

// Takes decoded audio or RGB video and drops it.
class CDecodedSink : public CBaseRenderer {
public:
    // video chooses which of the two media types the sink accepts; phr receives the base
    // renderer's construction result.
    CDecodedSink(bool video, HRESULT* phr) : CBaseRenderer(CLSID_BenchSink, "Decoded sink", nullptr, phr), video_(video) {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
        // Accepting only RGB24 video and PCM audio makes RenderFile insert the decoders and
        // converters that produce those types.
        if (video_) return mt->majortype == MEDIATYPE_Video && mt->subtype == MEDIASUBTYPE_RGB24 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
        return mt->majortype == MEDIATYPE_Audio && mt->subtype == MEDIASUBTYPE_PCM ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The sample is dropped unread; only video samples are counted.
    HRESULT DoRenderSample(IMediaSample*) override {
        if (video_) ++g_frames;
        return S_OK;
    }

private:
    bool video_;
};

// The filter is handed out through the reference obtained by the query; the construction result in
// hr is not checked.
ComPtr<IBaseFilter> MakeSink(bool video) {
    HRESULT hr = S_OK;
    auto* sink = new CDecodedSink(video, &hr);
    ComPtr<IBaseFilter> f;
    sink->NonDelegatingQueryInterface(IID_IBaseFilter, f.ReleaseAndGetVoidAddress());
    return f;
}

// Both sinks are added before RenderFile so it can connect the decoded streams to them instead of
// picking its own renderers.
bool DecodeThroughGraph() {
    ComPtr<IGraphBuilder> graph;
    if (FAILED(CreateFilterGraph(graph.ReleaseAndGetAddressOf()))) return false;
    ComPtr<IBaseFilter> audio = MakeSink(false), video = MakeSink(true);
    graph->AddFilter(audio.Get(), u"Audio sink");
    graph->AddFilter(video.Get(), u"Video sink");
    const WString file = FromUtf8(g_file);
    // Exactly S_OK is required, so a partial render, which returns a success code other than S_OK,
    // counts as failure.
    if (graph->RenderFile(file.c_str(), nullptr) != S_OK) return false;
    // Without a reference clock the renderers do not wait for presentation times, so the graph
    // decodes as fast as it can.
    graph.As<IMediaFilter>()->SetSyncSource(nullptr);
    auto control = graph.As<IMediaControl>();
    auto events = graph.As<IMediaEventEx>();
    if (FAILED(control->Run())) return false;
    long code = 0;
    // Waits up to 600,000 ms; only a normal EC_COMPLETE counts as done.
    const bool done = events->WaitForCompletion(600000, &code) == S_OK && code == EC_COMPLETE;
    control->Stop();
    return done;
}

void BM_GraphDecode(benchmark::State& state) {
    // Reset once per benchmark, not per iteration, so frames_per_run divides the total by the
    // iteration count.
    g_frames = 0;
    for (auto _ : state) {
        if (!DecodeThroughGraph()) {
            state.SkipWithError("the graph did not complete");
            return;
        }
    }
    // kIsRate divides by elapsed time: 10 runs of 20 s of media in 4 s give 50 times real time.
    state.counters["media_x_realtime"] = benchmark::Counter(kMediaSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
    // 20 s at 25 fps gives 500 frames.
    state.counters["frames_per_run"] = double(g_frames) / double(state.iterations());  // 500 expected
}

void RunFfmpeg(benchmark::State& state, const std::string& output) {
    // -nostdin and the /dev/null redirect keep ffmpeg from reading the terminal; output options go
    // between the input and the null muxer.
    const std::string command = "ffmpeg -v error -nostdin -i '" + g_file + "' " + output + " -f null - </dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.counters["media_x_realtime"] = benchmark::Counter(kMediaSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FfmpegDecode(benchmark::State& state) { RunFfmpeg(state, ""); }
// ffmpeg's bgr24 has the byte order of DirectShow's RGB24, so this peer does the same colour
// conversion as the graph.
void BM_FfmpegDecodeToRgb24(benchmark::State& state) { RunFfmpeg(state, "-pix_fmt bgr24 -c:v rawvideo -c:a pcm_s16le"); }

// Real time is used because the decoding happens on graph threads or in child processes; each
// benchmark runs for at least 3 s.
BENCHMARK(BM_GraphDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FfmpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FfmpegDecodeToRgb24)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

bool MakeFile(const std::string& path) {
    const std::string command =
        "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=640x480:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 "
        "-t 20 -c:v msmpeg4 -b:v 1500k -c:a libmp3lame -ac 2 -b:a 128k '" + path + "' </dev/null";
    return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The directory name includes the process id, so concurrent runs do not share a directory.
    const auto dir = std::filesystem::temp_directory_path() / ("lx-decode-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Points LX_COM_REGISTRY into the temporary directory before media::RegisterMediaPlatform
    // runs.
    setenv("LX_COM_REGISTRY", (dir / "registry").c_str(), 1);
    g_file = (dir / "lesson.avi").string();
    if (!MakeFile(g_file)) {
        std::fprintf(stderr, "media_decode_bench: cannot make the file with ffmpeg\n");
        return 1;
    }
    media::RegisterMediaPlatform();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // operator[] yields 0 for a benchmark that was skipped, so its ratio is not printed.
    const double graph = reporter.times["BM_GraphDecode"];
    for (const char* peer : {"BM_FfmpegDecode", "BM_FfmpegDecodeToRgb24"}) {
        const double t = reporter.times[peer];
        if (graph > 0 && t > 0) std::printf("ratio graph / %s = %.2f (goal <= 1.10)\n", peer, graph / t);
    }
    // Deletes the file and the registry directory together.
    std::filesystem::remove_all(dir);
    return 0;
}
