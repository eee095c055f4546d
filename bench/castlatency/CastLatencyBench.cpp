// Mouth-to-ear latency of live teaching, measured between two test hosts in
// one run, against a named peer.
//
// The mouth (LatencyProbe.h) feeds the ALSA capture device of the teacher
// host one 40-ms buffer at a time in real time; some buffers start with a
// pulse. The station path is the live graph at the media window's default
// settings: audio capture (22,050 Hz 16-bit stereo, 8 buffers of 40 ms) ->
// Feldspire (no split) -> null renderer on host 0; Hathermoor -> Marrowick
// (grab, pass-through) -> audio renderer on host 1. The ear is a sample
// grabber right in front of the audio renderer, which writes each sample to
// the device as it comes; the device here is ALSA's null device, which holds
// nothing back, so the renderer's device queue adds nothing. A pulse is
// heard when its sample reaches the renderer plus its place in that sample.
//
// The peer: the same mouth into the same kind of ALSA device, read by
// ffmpeg on host 0 and sent as raw PCM over UDP to ffmpeg on host 1, which
// writes what it receives into a pipe the ear reads as it arrives.
//
//   scripts/netns-run.sh build/bin/cast_latency_bench [--markers N] [--no-peer]
// Goal: the station's median at most 120 ms. The ratio is station / peer.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "LatencyProbe.h"
#include "filters/Feldspire/Feldspire.h"
#include "filters/Hathermoor/Hathermoor.h"
#include "filters/Marrowick/Marrowick.h"
#include "filters/common/CastMediaTypeBlock.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/MediaFormats.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/NullRenderer.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/dshow/SampleGrabber.h"
#include "platform/sound/AudioCaptureFilter.h"
#include "platform/sound/AudioRenderer.h"
#include "platform/sound/SoundDevices.h"
#include "support/NetHosts.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using latency::Clock;

constexpr unsigned kBufferFrames = 882;  // 40 ms at 22,050 Hz: the capture buffer
constexpr int kEveryBuffers = 10;        // a pulse every 400 ms
constexpr int kTailBuffers = 25;
constexpr const char* kGroup = "236.2.1.7";
constexpr int kPort = 62;

std::string AlsaConfig(const std::string& dir, const std::string& name, const std::string& fifo) {
    const std::string path = dir + name;
    std::ofstream conf(path, std::ios::trunc);
    conf << "pcm.!default {\n"
            "  type asym\n"
            "  playback.pcm { type file slave.pcm \"null\" file \"" << dir << name << ".played\" format \"raw\" }\n"
            "  capture.pcm { type file slave.pcm \"null\" file \"/dev/null\" infile \"" << fifo << "\" format \"raw\" }\n"
            "}\n";
    return "/usr/share/alsa/alsa.conf:" + path;
}

ComPtr<IBaseFilter> Own(CUnknown* (*create)(IUnknown*, HRESULT*)) {
    HRESULT hr = S_OK;
    CUnknown* object = create(nullptr, &hr);
    ComPtr<IBaseFilter> f;
    if (object == nullptr || FAILED(hr) ||
        FAILED(object->NonDelegatingQueryInterface(IID_IBaseFilter, f.ReleaseAndGetVoidAddress()))) {
        delete object;
        return nullptr;
    }
    return f;
}

ComPtr<IBaseFilter> Make(REFCLSID clsid) {
    ComPtr<IBaseFilter> f;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, f.ReleaseAndGetVoidAddress());
    return f;
}

ComPtr<IPin> PinOf(IBaseFilter* f, PIN_DIRECTION dir) {
    ComPtr<IEnumPins> e;
    f->EnumPins(e.ReleaseAndGetAddressOf());
    IPin* p = nullptr;
    while (e && e->Next(1, &p, nullptr) == S_OK) {
        auto pin = ComPtr<IPin>::Attach(p);
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == dir) return pin;
    }
    return nullptr;
}

// A filter chain in a graph of its own.
class Chain {
public:
    Chain() {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         graph_.ReleaseAndGetVoidAddress());
        if (graph_) control_ = graph_.As<IMediaControl>();
    }
    ~Chain() {
        if (control_) control_->Stop();
    }
    bool Add(IBaseFilter* f, const char16_t* name) { return f != nullptr && SUCCEEDED(graph_->AddFilter(f, name)); }
    bool Connect(IBaseFilter* from, IBaseFilter* to) {
        ComPtr<IPin> out = PinOf(from, PINDIR_OUTPUT), in = PinOf(to, PINDIR_INPUT);
        return out && in && SUCCEEDED(graph_->ConnectDirect(out.Get(), in.Get(), nullptr));
    }
    bool Run() { return control_ && SUCCEEDED(control_->Run()); }
    void Stop() {
        if (control_) control_->Stop();
    }

private:
    ComPtr<IGraphBuilder> graph_;
    ComPtr<IMediaControl> control_;
};

// Hands every sample passing the grabber to the ear.
class EarCallback final : public ISampleGrabberCB {
public:
    explicit EarCallback(latency::Ear& ear) : ear_(ear) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        const long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT SampleCB(double, IMediaSample* sample) override {
        const auto t = Clock::now();
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const long n = sample->GetActualDataLength();
        if (data != nullptr && n > 0) ear_.Feed({data, static_cast<std::size_t>(n)}, t);
        return S_OK;
    }
    HRESULT BufferCB(double, BYTE*, long) override { return S_OK; }

private:
    latency::Ear& ear_;
    std::atomic<long> refs_{0};
};

struct Result {
    bool ok = false;
    std::string error;
    latency::Summary summary;
};

Result Measure(latency::Mouth& mouth, const latency::Ear& ear, int markers) {
    Result r;
    mouth.Start();
    if (!ear.WaitFlowing(30s)) {
        r.error = "no sound reached the student";
        return r;
    }
    mouth.Mark(markers, kEveryBuffers, kTailBuffers);
    mouth.WaitDone();
    ear.WaitFor(static_cast<std::size_t>(markers), 10s);
    // The mouth goes on with silence: a capture thread waiting in its read
    // must get its buffer to stop.
    const auto spoken = mouth.Spoken();
    const auto heard = ear.Heard();
    r.summary = latency::Summarise(spoken, heard);
    if (std::getenv("LX_LATENCY_TRACE") != nullptr) {
        const auto t0 = spoken.empty() ? Clock::now() : spoken.front();
        for (auto t : spoken) std::printf("  spoken %8.1f ms\n", std::chrono::duration<double, std::milli>(t - t0).count());
        for (auto t : heard) std::printf("  heard  %8.1f ms\n", std::chrono::duration<double, std::milli>(t - t0).count());
    }
    if (r.summary.count == 0) {
        r.error = "pulses spoken " + std::to_string(spoken.size()) + ", heard " + std::to_string(heard.size()) +
                  " in " + std::to_string(ear.Frames()) + " frames";
        return r;
    }
    r.ok = true;
    return r;
}

Result StationPath(NetHosts& hosts, const std::string& dir, int markers) {
    Result r;
    latency::Format format;
    latency::Mouth mouth(dir + "station.fifo", format, kBufferFrames);
    if (!mouth.Ok()) return {false, "cannot make the capture FIFO", {}};
    setenv("ALSA_CONFIG_PATH", AlsaConfig(dir, "station.conf", dir + "station.fifo").c_str(), 1);
    snd_config_update_free_global();
    dshow::RegisterPlatformClasses();
    sound::RegisterSoundDevices();

    const WAVEFORMATEX wfx = MakePcmWaveFormat(format.rate, static_cast<WORD>(format.channels), 16);
    latency::Ear ear(format);

    // Student: Hathermoor -> Marrowick -> ear -> audio renderer.
    Chain student;
    ComPtr<IBaseFilter> source = Own(&CHathermoor::CreateInstance);
    ComPtr<IBaseFilter> grab = Own(&CMarrowick::CreateInstance);
    ComPtr<IBaseFilter> tap = Make(CLSID_SampleGrabber);
    ComPtr<IBaseFilter> renderer = Make(CLSID_DSoundRender);
    if (!source || !grab || !tap || !renderer) return {false, "cannot create the student's filters", {}};
    {
        NetHosts::Enter in(hosts, 1);
        auto rx = source.As<IHathermoor>();
        std::vector<std::uint8_t> block(kAudioMediaTypeBlockSize);
        WriteMediaTypeBlock(MakeAudioType(wfx), block);
        if (rx->SetPinCount(1) != S_OK || rx->AddAudioPin(block.data(), kGroup, kPort) != S_OK)
            return {false, "the student cannot join the audio group", {}};
    }
    tap.As<ISampleGrabber>()->SetCallback(new EarCallback(ear), 0);
    if (!student.Add(source.Get(), u"Pommerel") || !student.Add(grab.Get(), u"Kestrune") ||
        !student.Add(tap.Get(), u"Ear") || !student.Add(renderer.Get(), u"Audio Renderer") ||
        !student.Connect(source.Get(), grab.Get()) || !student.Connect(grab.Get(), tap.Get()) ||
        !student.Connect(tap.Get(), renderer.Get()) || !student.Run())
        return {false, "cannot build or run the student's graph", {}};

    // Teacher: capture -> Feldspire -> null renderer, capture as the media
    // window sets it up (preset 11 in 8 buffers of 40 ms).
    Chain teacher;
    ComPtr<IBaseFilter> capture = Make(CLSID_AudioRecord);
    ComPtr<IBaseFilter> sender = Own(&CFeldspire::CreateInstance);
    ComPtr<IBaseFilter> sink = Make(CLSID_NullRenderer);
    if (!capture || !sender || !sink) return {false, "cannot create the teacher's filters", {}};
    {
        ComPtr<IPin> out = PinOf(capture.Get(), PINDIR_OUTPUT);
        ALLOCATOR_PROPERTIES props{8, static_cast<long>(kBufferFrames * format.FrameBytes()), wfx.nBlockAlign, 0};
        out.As<IAMBufferNegotiation>()->SuggestAllocatorProperties(&props);
        CMediaType type = MakeAudioType(wfx);
        out.As<IAMStreamConfig>()->SetFormat(&type);
    }
    {
        NetHosts::Enter in(hosts, 0);
        auto tx = sender.As<IFeldspire>();
        if (tx->SetMulticastAddress(kGroup, kPort) != S_OK || tx->SetSplitMode(FALSE) != S_OK)
            return {false, "the teacher cannot open the audio group", {}};
    }
    if (!teacher.Add(capture.Get(), u"Capture") || !teacher.Add(sender.Get(), u"Tolvane for Capture") ||
        !teacher.Add(sink.Get(), u"Audio Renderer Null") || !teacher.Connect(capture.Get(), sender.Get()) ||
        !teacher.Connect(sender.Get(), sink.Get()) || !teacher.Run())
        return {false, "cannot build or run the teacher's graph", {}};

    r = Measure(mouth, ear, markers);
    teacher.Stop();
    student.Stop();
    mouth.Stop();
    return r;
}

// Reads a FIFO as it fills, on a thread of its own, into the ear.
class PipeReader {
public:
    PipeReader(const std::string& path, latency::Ear& ear) : ear_(ear) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
    }
    ~PipeReader() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

private:
    void Run() {
        std::vector<std::uint8_t> buffer(65536);
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            const auto t = Clock::now();
            if (n > 0) ear_.Feed({buffer.data(), static_cast<std::size_t>(n)}, t);
        }
    }
    latency::Ear& ear_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

Result PeerPath(NetHosts& hosts, const std::string& dir, int markers) {
    latency::Format format;
    latency::Mouth mouth(dir + "peer.fifo", format, kBufferFrames);
    const std::string earPath = dir + "peer-ear.fifo";
    ::unlink(earPath.c_str());
    if (!mouth.Ok() || ::mkfifo(earPath.c_str(), 0600) != 0) return {false, "cannot make the FIFOs", {}};
    latency::Ear ear(format);
    PipeReader reader(earPath, ear);
    if (!reader.Ok()) return {false, "cannot open the ear FIFO", {}};
    const std::string config = AlsaConfig(dir, "peer.conf", dir + "peer.fifo");
    const std::string port = "5862";
    auto receiver = hosts.Spawn(1, {"/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "fatal", "-nostdin", "-fflags", "nobuffer",
                                    "-flags", "low_delay", "-probesize", "32", "-analyzeduration", "0", "-f", "s16le",
                                    "-ar", "22050", "-ac", "2", "-i", "udp://0.0.0.0:" + port, "-f", "s16le",
                                    "-flush_packets", "1", "-y", earPath});
    auto sender = hosts.Spawn(0, {"/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "fatal", "-nostdin", "-f", "alsa",
                                  "-sample_rate", "22050", "-channels", "2", "-i", "default", "-f", "s16le",
                                  "-flush_packets", "1", "udp://" + hosts.Address(1) + ":" + port + "?pkt_size=1764"},
                              {"ALSA_CONFIG_PATH=" + config});
    if (!receiver || !sender) return {false, "cannot start ffmpeg", {}};
    Result r = Measure(mouth, ear, markers);
    sender.reset();
    receiver.reset();
    mouth.Stop();
    return r;
}

void Print(const char* name, const Result& r) {
    if (!r.ok) {
        std::printf("%-34s failed: %s\n", name, r.error.c_str());
        return;
    }
    const auto& s = r.summary;
    std::printf("%-34s pulses %3zu  median %6.1f ms  p90 %6.1f ms  min %6.1f ms  max %6.1f ms\n", name, s.count,
                s.medianMs, s.p90Ms, s.minMs, s.maxMs);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int markers = 25;
    bool peer = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--markers") == 0 && i + 1 < argc) markers = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--no-peer") == 0) peer = false;
    }
    if (!InPrivateNetns()) {
        std::fprintf(stderr, "run under scripts/netns-run.sh\n");
        return 2;
    }
    NetHosts hosts(2);
    if (!hosts.Ok()) {
        std::fprintf(stderr, "cannot make the test hosts\n");
        return 2;
    }
    TempDir dir;
    std::printf("mouth-to-ear latency, 22,050 Hz 16-bit stereo, capture buffer 40 ms, %d pulses 400 ms apart\n",
                markers);
    const Result station = StationPath(hosts, dir.Str(), markers);
    Print("station (Feldspire -> Hathermoor)", station);
    Result other;
    if (peer) {
        other = PeerPath(hosts, dir.Str(), markers);
        Print("peer (ffmpeg alsa -> UDP -> ffmpeg)", other);
    }
    if (station.ok) {
        std::printf("goal: median <= 120 ms: %s\n", station.summary.medianMs <= 120.0 ? "met" : "NOT met");
        if (other.ok && other.summary.medianMs > 0)
            std::printf("ratio station / peer (median): %.2f\n", station.summary.medianMs / other.summary.medianMs);
    }
    return station.ok ? 0 : 1;
}
