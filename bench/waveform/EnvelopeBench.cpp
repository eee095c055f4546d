// The envelope of a 60-minute MP3 (44.1 kHz stereo, 128 kbit/s, made with
// ffmpeg first): the analysis graph renders it into the envelope writer and
// the raw file is normalised into its ".wfm", against the ffmpeg tool
// decoding the same file to its null output. After the benchmarks the ratio
// envelope / ffmpeg is printed (goal <= 1.1).
//
//     build/bin/waveform_envelope_bench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "media/waveform/EnvelopeLoader.h"
#include "bench/RatioReporter.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/media/MediaPlatform.h"

namespace {

std::string g_file;
std::string g_dir;
constexpr int kMinutes = 60;

void BM_Envelope(benchmark::State& state) {
    auto block = std::make_unique<waveform::EnvelopeBlock>();
    waveform::EnvelopeLoad load;
    load.mediaPath = g_file;
    load.lengthMs = kMinutes * 60000.0f;
    load.force = true;
    load.tempFolder = load.tempDir = g_dir;
    for (auto _ : state) {
        const auto r = waveform::LoadEnvelope(load, waveform::EnvelopeSettings{}, *block);
        if (!r.ok) {
            state.SkipWithError("no envelope");
            return;
        }
    }
    state.counters["envelope_bytes"] = block->length;
}

void BM_FfmpegDecodeToNull(benchmark::State& state) {
    const std::string command = "ffmpeg -v error -nostdin -i '" + g_file + "' -f null - </dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
}

BENCHMARK(BM_Envelope)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FfmpegDecodeToNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

bool MakeFile(const std::string& path) {
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=440:sample_rate=44100 -t " +
                                std::to_string(kMinutes * 60) + " -ac 2 -c:a libmp3lame -b:a 128k '" + path +
                                "' </dev/null";
    return std::system(command.c_str()) == 0;
}

bool RegisterWriter() {
    const char* dir = std::getenv("LX_PROGRAM_DIR");
    DynamicLibrary lib;
    if (!lib.Load(std::string(dir ? dir : LX_PROGRAM_DIR_DEFAULT) + "/Ondrilla.so")) return false;
    auto reg = lib.ResolveAs<PFN_DllRegisterServer>("DllRegisterServer");
    return reg && reg() == S_OK;
}

}  // namespace

int main(int argc, char** argv) {
    const auto dir = std::filesystem::temp_directory_path() / ("lx-envelope-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    g_dir = dir.string();
    setenv("LX_COM_REGISTRY", (dir / "registry").c_str(), 1);
    g_file = (dir / "lesson.mp3").string();
    dshow::RegisterPlatformClasses();
    media::RegisterMediaPlatform();
    if (!MakeFile(g_file) || !RegisterWriter()) {
        std::fprintf(stderr, "waveform_envelope_bench: cannot make the file or register the envelope writer\n");
        std::filesystem::remove_all(dir);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double envelope = reporter.times["BM_Envelope"];
    const double ffmpeg = reporter.times["BM_FfmpegDecodeToNull"];
    if (envelope > 0 && ffmpeg > 0)
        std::printf("ratio envelope / ffmpeg decode to null = %.2f (goal <= 1.10)\n", envelope / ffmpeg);
    std::filesystem::remove_all(dir);
    return 0;
}
