// CPU time per second of 22,050 Hz stereo 16-bit audio played through the
// ALSA audio renderer, against the `aplay` tool playing the same data; both
// to ALSA's "null" device, which takes sound as fast as it comes, so the
// figures are the players' own work. Median of five runs of 60 s of audio.
//     build/bin/sound_playback_bench
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/ComApi.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/dshow/Source.h"
#include "platform/sound/AudioRenderer.h"
#include "support/TempDir.h"

namespace {

constexpr unsigned kRate = 22050;
constexpr double kSeconds = 60.0;
// Class id of the in-memory source.
const CLSID kMemorySource = MakeGuid(0x1B2C3D4E, 0x5F60, 0x4172, 0x83, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xE9, 0xF0);

// Pushes PCM from memory in 40-ms samples.
class CMemoryPin final : public CSourceStream {
public:
    // pcm must outlive the graph; the pin keeps only the pointer.
    CMemoryPin(CSource* filter, const std::vector<std::uint8_t>* pcm, HRESULT* phr)
        : CSourceStream("Memory pin", phr, filter, u"Output"), pcm_(pcm) {}
    // 22,050 Hz stereo 16-bit: 4 bytes per frame.
    HRESULT GetMediaType(CMediaType* pmt) override { return pmt->Set(MakeAudioType(MakePcmWaveFormat(kRate, 2, 16))); }
    HRESULT DecideBufferSize(IMemAllocator* a, ALLOCATOR_PROPERTIES* props) override {
        ALLOCATOR_PROPERTIES request = *props, actual;
        request.cBuffers = 8;
        // 3528 bytes are 882 frames, 40 ms at 22,050 Hz; alignment 4 matches the frame size.
        request.cbBuffer = 3528;
        request.cbAlign = 4;
        return a->SetProperties(&request, &actual);
    }
    // Rewinds so each run plays the data from the start.
    HRESULT OnThreadStartPlay() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT FillBuffer(IMediaSample* sample) override {
        // S_FALSE tells CSourceStream the stream has ended, so it sends end-of-stream.
        if (at_ >= pcm_->size()) return S_FALSE;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(sample->GetSize()), pcm_->size() - at_);
        std::copy_n(pcm_->data() + at_, n, data);
        // Times come from frame counts: at_ 3528 is frame 882, so 882 * 10,000,000 / 22050 =
        // 400,000, which is 40 ms.
        REFERENCE_TIME start = static_cast<REFERENCE_TIME>(at_ / 4) * UNITS / kRate;
        at_ += n;
        REFERENCE_TIME stop = static_cast<REFERENCE_TIME>(at_ / 4) * UNITS / kRate;
        sample->SetTime(&start, &stop);
        sample->SetActualDataLength(static_cast<long>(n));
        return S_OK;
    }

private:
    const std::vector<std::uint8_t>* pcm_;
    std::size_t at_ = 0;
};

class CMemorySource final : public CSource {
public:
    CMemorySource(const std::vector<std::uint8_t>* pcm, HRESULT* phr) : CSource("Memory source", nullptr, kMemorySource, phr) {
        // The pin is created by the source and registers itself with it, so it is not held here.
        new CMemoryPin(this, pcm, phr);
    }
};

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    // User plus system time; for RUSAGE_CHILDREN only children already waited for are counted,
    // which std::system does.
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool PlayThroughRenderer(const std::vector<std::uint8_t>& pcm) {
    ComPtr<IGraphBuilder> graph;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.ReleaseAndGetVoidAddress()))) return false;
    HRESULT hr = S_OK;
    auto* source = new CMemorySource(&pcm, &hr);
    ComPtr<IBaseFilter> src;
    source->NonDelegatingQueryInterface(IID_IBaseFilter, src.ReleaseAndGetVoidAddress());
    // Renders to ALSA's "null" device, which accepts audio as fast as it arrives.
    auto* renderer = new sound::CAudioRenderer("null", nullptr, &hr);
    ComPtr<IBaseFilter> out;
    renderer->NonDelegatingQueryInterface(IID_IBaseFilter, out.ReleaseAndGetVoidAddress());
    graph->AddFilter(src.Get(), u"Source");
    graph->AddFilter(out.Get(), u"Renderer");
    ComPtr<IPin> a, b;
    src->FindPin(u"Output", a.ReleaseAndGetAddressOf());
    IEnumPins* e = nullptr;
    out->EnumPins(&e);
    // Takes the renderer's first pin, its input.
    e->Next(1, b.ReleaseAndGetAddressOf(), nullptr);
    e->Release();
    if (FAILED(graph->ConnectDirect(a.Get(), b.Get(), nullptr))) return false;
    auto control = graph.As<IMediaControl>();
    auto events = graph.As<IMediaEvent>();
    if (FAILED(control->Run())) return false;
    long code = 0;
    // Waits up to 600,000 ms; only EC_COMPLETE counts.
    const bool done = events->WaitForCompletion(600000, &code) == S_OK && code == EC_COMPLETE;
    control->Stop();
    return done;
}

template <typename F>
double MedianCpu(int who, F&& run) {
    std::vector<double> cpu;
    for (int i = 0; i < 5; ++i) {
        const double before = CpuSeconds(who);
        if (!run()) return -1;
        cpu.push_back(CpuSeconds(who) - before);
    }
    std::sort(cpu.begin(), cpu.end());
    // Five sorted runs, so index 2 is the median; a failed run gives -1.
    return cpu[2];
}

}  // namespace

int main() {
    dshow::RegisterPlatformClasses();
    TempDir dir;
    // 22,050 * 60 = 1,323,000 frames, 5,292,000 bytes, exactly 1500 samples of 3528 bytes.
    const auto frames = static_cast<std::size_t>(kRate * kSeconds);
    std::vector<std::uint8_t> pcm(frames * 4);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / kRate)));
        for (int c = 0; c < 2; ++c) {
            // Each frame holds the same sample in both channels, little-endian.
            pcm[i * 4 + c * 2] = static_cast<std::uint8_t>(v & 0xFF);
            pcm[i * 4 + c * 2 + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        }
    }
    const std::string raw = dir.File("tone.raw");
    // Raw file for aplay, same bytes as in memory.
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));

    // RUSAGE_SELF counts every thread of this process, the graph's streaming and rendering threads
    // included.
    const double ours = MedianCpu(RUSAGE_SELF, [&] { return PlayThroughRenderer(pcm); });
    const std::string command = "aplay -q -D null -t raw -f S16_LE -r 22050 -c 2 '" + raw + "'";
    // RUSAGE_CHILDREN covers the shell started by std::system and aplay under it.
    const double aplay = MedianCpu(RUSAGE_CHILDREN, [&] { return std::system(command.c_str()) == 0; });
    if (ours < 0 || aplay < 0) {
        std::fprintf(stderr, "playback failed (is aplay installed?)\n");
        return 1;
    }
    std::printf("CPU per second of 22,050 Hz stereo audio to ALSA's null device: renderer %.3f ms, aplay %.3f ms, ratio %.2f\n",
                ours / kSeconds * 1000, aplay / kSeconds * 1000, ours / aplay);
    return 0;
}
