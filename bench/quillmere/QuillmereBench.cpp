// CPU per second of audio through the audio effect at tempo 1.5: the
// filter's tempo/pitch stage (16-bit in and out, 20-ms pieces as a graph
// delivers them), SoundTouch itself on float samples as the peer, and the
// whole filter in a graph without a clock (tone source included).
// Run: build/bin/quillmere_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <SoundTouch.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "filters/Quillmere/IQuillmere.h"
#include "filters/Quillmere/TempoPitch.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/NullRenderer.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/dshow/TestSource.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kSeconds = 1;
// 44,100 / 50 = 882 frames, so one second of tone is exactly 50 pieces.
constexpr int kPieceFrames = kRate / 50;  // 20 ms

std::vector<std::int16_t> Tone() {
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(kRate) * kSeconds * kChannels);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(16000 * std::sin(2 * std::numbers::pi * 440 * double(i / kChannels) / kRate));
    return pcm;
}

void BM_TempoPitchAtTempo1_5(benchmark::State& state) {
    const auto pcm = Tone();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pcm.data());
    // 0x1E000 bytes hold 30,720 stereo 16-bit frames.
    std::vector<std::uint8_t> out(0x1E000);
    TempoPitch tp;
    tp.SetFormat(kRate, kChannels);
    tp.SetTempo(1.5f);
    std::size_t produced = 0;
    for (auto _ : state) {
        for (std::size_t f = 0; f < pcm.size() / kChannels; f += kPieceFrames) {
            // Byte offset is frame times channels times two bytes, the same piece size as in the
            // peer benchmark.
            tp.Put({bytes + f * kChannels * 2, static_cast<std::size_t>(kPieceFrames) * kChannels * 2});
            // Receive is called once per piece.
            produced += tp.Receive(out);
        }
    }
    // Keeps the output count used so the loop cannot be dropped.
    benchmark::DoNotOptimize(produced);
    state.counters["audio_s"] = benchmark::Counter(double(kSeconds) * double(state.iterations()));
    // kIsRate with kInvert turns the counter into measured time divided by seconds of audio.
    state.counters["cpu_per_audio_s"] =
        benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Process CPU time includes every thread of the process.
BENCHMARK(BM_TempoPitchAtTempo1_5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The peer: SoundTouch on its own sample type, no conversion, same pieces.
void BM_SoundTouchPeerAtTempo1_5(benchmark::State& state) {
    const auto pcm = Tone();
    std::vector<float> in(pcm.size());
    // Divides by 32768 to scale the samples into the range -1 to just under 1.
    for (std::size_t i = 0; i < pcm.size(); ++i) in[i] = pcm[i] / 32768.0f;
    // Half the bytes as floats: 61,440 floats, the same 30,720 stereo frames.
    std::vector<float> out(0x1E000 / 2);
    soundtouch::SoundTouch st;
    st.setSampleRate(kRate);
    st.setChannels(kChannels);
    st.setTempo(1.5);
    std::size_t produced = 0;
    for (auto _ : state) {
        for (std::size_t f = 0; f < in.size() / kChannels; f += kPieceFrames) {
            // putSamples takes a count of frames, not of individual samples.
            st.putSamples(in.data() + f * kChannels, kPieceFrames);
            // Drains all available output after each piece, where the 16-bit benchmark calls
            // Receive once per piece.
            unsigned got;
            while ((got = st.receiveSamples(out.data(), static_cast<unsigned>(out.size() / kChannels))) != 0) produced += got;
        }
    }
    benchmark::DoNotOptimize(produced);
    state.counters["cpu_per_audio_s"] =
        benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoundTouchPeerAtTempo1_5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The filter in a graph: tone source -> Quillmere -> null renderer, 5 s of
// audio per run, no clock.
void BM_QuillmereGraphAtTempo1_5(benchmark::State& state) {
    // Registration happens before timing starts.
    dshow::RegisterPlatformClasses();
    constexpr int kGraphSeconds = 5;
    for (auto _ : state) {
        ComPtr<IGraphBuilder> graph;
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.ReleaseAndGetVoidAddress());
        // Without a clock the graph runs as fast as the filters process.
        graph.As<IMediaFilter>()->SetSyncSource(nullptr);
        ComPtr<IBaseFilter> tone, effect, sink;
        CoCreateInstance(CLSID_TestToneSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, tone.ReleaseAndGetVoidAddress());
        // Only the effect's creation is checked; a missing registration skips the benchmark with
        // an error.
        if (FAILED(CoCreateInstance(CLSID_Quillmere, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    effect.ReleaseAndGetVoidAddress()))) {
            state.SkipWithError("Quillmere is not registered (run lxregsvr on Quillmere.so)");
            return;
        }
        CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, sink.ReleaseAndGetVoidAddress());
        tone.As<ITestSource>()->SetToneFormat(kRate, kChannels, 16, 440);
        // REFERENCE_TIME is in 100-ns units, so 5 * UNITS is 5 s.
        tone.As<ITestSource>()->SetDuration(kGraphSeconds * UNITS);
        effect.As<IQuillmere>()->SetTempo(1.5f);
        graph->AddFilter(tone.Get(), u"Tone");
        graph->AddFilter(effect.Get(), u"AudioEffect for MediaFile");
        graph->AddFilter(sink.Get(), u"Sink");
        // Returns the first pin with the wanted direction, owning the reference Next gave; an
        // empty pointer if none matches.
        const auto pin = [](IBaseFilter* f, PIN_DIRECTION dir) {
            ComPtr<IEnumPins> e;
            f->EnumPins(e.ReleaseAndGetAddressOf());
            IPin* p = nullptr;
            while (e->Next(1, &p, nullptr) == S_OK) {
                auto owned = ComPtr<IPin>::Attach(p);
                PIN_DIRECTION d;
                owned->QueryDirection(&d);
                if (d == dir) return owned;
            }
            return ComPtr<IPin>();
        };
        // No media type is given, so the pins negotiate one themselves.
        graph->ConnectDirect(pin(tone.Get(), PINDIR_OUTPUT).Get(), pin(effect.Get(), PINDIR_INPUT).Get(), nullptr);
        graph->ConnectDirect(pin(effect.Get(), PINDIR_OUTPUT).Get(), pin(sink.Get(), PINDIR_INPUT).Get(), nullptr);
        graph.As<IMediaControl>()->Run();
        long code = 0;
        // Waits up to 60 s; the result is not checked, so a timed-out run still counts as an
        // iteration.
        graph.As<IMediaEventEx>()->WaitForCompletion(60000, &code);
        graph.As<IMediaControl>()->Stop();
    }
    // Each iteration processes 5 s of audio.
    state.counters["cpu_per_audio_s"] = benchmark::Counter(double(kGraphSeconds) * double(state.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Real time sets the iteration length, while process CPU time is what gets reported.
BENCHMARK(BM_QuillmereGraphAtTempo1_5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
