// Throughput of the multicast filters on one core. Sender: CFeldspire's
// Transform on 20-ms samples of 22,050 Hz 16-bit stereo (one 1764-byte
// datagram each). Source: the delivery of a received audio datagram into a
// sample, alone and after a loopback receive. Audio second: Transform and
// receive plus delivery for the 50 samples of one second of that audio.
//
// Sockets are opened only inside the private network namespace of
// scripts/netns-run.sh (LX_IN_NETNS=1); elsewhere those benchmarks skip.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "filters/Feldspire/Feldspire.h"
#include "filters/Hathermoor/HathermoorDelivery.h"
#include "filters/common/CastPacketHeader.h"
#include "filters/common/CastRecvSocket.h"
#include "platform/dshow/MemAllocator.h"

namespace {

constexpr long kSampleBytes = 1764;  // 20 ms of 22,050 Hz 16-bit stereo
constexpr int kSamplesPerSecond = 50;
constexpr const char* kGroup = "236.9.9.1";
constexpr int kBasePort = 62;

bool InNetns() {
    const char* v = std::getenv("LX_IN_NETNS");
    return v && std::string(v) == "1";
}

// A Feldspire connected to nothing, fed straight through Transform.
class Sender {
public:
    Sender() {
        HRESULT hr = S_OK;
        object_ = CFeldspire::CreateInstance(nullptr, &hr);
        keep_ = object_->NonDelegatingUnknown();
        filter_ = static_cast<CFeldspire*>(object_);
        CMediaType type = MakeAudioType(MakePcmWaveFormat(22050, 2, 16));
        filter_->SetMediaType(PINDIR_INPUT, &type);
        CreateMemoryAllocator(allocator_.ReleaseAndGetAddressOf());
        ALLOCATOR_PROPERTIES want{1, kSampleBytes, 1, 0}, got;
        allocator_->SetProperties(&want, &got);
        allocator_->Commit();
        allocator_->GetBuffer(&sample_, nullptr, nullptr, 0);
        BYTE* data = nullptr;
        sample_->GetPointer(&data);
        for (long i = 0; i < kSampleBytes; ++i) data[i] = static_cast<BYTE>(i * 31);
        sample_->SetActualDataLength(kSampleBytes);
    }
    ~Sender() {
        sample_->Release();
        allocator_->Decommit();
    }
    void Address() { filter_->SetMulticastAddress(kGroup, kBasePort); }
    void SendOne() { filter_->Transform(sample_); }

private:
    CUnknown* object_ = nullptr;
    ComPtr<IUnknown> keep_;
    CFeldspire* filter_ = nullptr;
    ComPtr<IMemAllocator> allocator_;
    IMediaSample* sample_ = nullptr;
};

std::vector<std::uint8_t> AudioDatagram(std::uint32_t sequence) {
    CastPacketHeader h;
    h.magic = CAST_MAGIC_AUDIO;
    h.sampleSize = kSampleBytes;
    h.payloadLength = kSampleBytes;
    h.sequence = sequence;
    std::vector<std::uint8_t> d(CastPacketHeader::kSize + kSampleBytes, 0x5A);
    h.WriteTo(std::span<std::uint8_t, CastPacketHeader::kSize>(d.data(), CastPacketHeader::kSize));
    return d;
}

void BM_FeldspireTransformUnaddressed(benchmark::State& state) {
    Sender sender;
    for (auto _ : state) sender.SendOne();
    state.counters["datagrams/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FeldspireTransformUnaddressed);

void BM_FeldspireTransformSending(benchmark::State& state) {
    if (!InNetns()) {
        state.SkipWithError("run under scripts/netns-run.sh");
        return;
    }
    Sender sender;
    sender.Address();
    for (auto _ : state) sender.SendOne();
    state.counters["datagrams/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FeldspireTransformSending);

void BM_HathermoorDelivery(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> datagrams;
    for (std::uint32_t s = 1; s <= 64; ++s) datagrams.push_back(AudioDatagram(s));
    std::vector<std::uint8_t> sample(16384);
    std::uint32_t last = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        CastDelivery d = DeliverAudioDatagram(datagrams[i++ % datagrams.size()], sample, last);
        benchmark::DoNotOptimize(d);
    }
    state.counters["datagrams/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HathermoorDelivery);

// One second of audio through sender and receiver over loopback multicast.
void BM_AudioSecondSendAndReceive(benchmark::State& state) {
    if (!InNetns()) {
        state.SkipWithError("run under scripts/netns-run.sh");
        return;
    }
    Sender sender;
    sender.Address();
    CCastRecvSocket socket;
    if (!socket.Open(0, kGroup, kBasePort + 4000, 1) || !socket.SetNonBlocking(true)) {
        state.SkipWithError("cannot join the group");
        return;
    }
    std::vector<std::uint8_t> buffer(kCastReceiveBuffer);
    std::vector<std::uint8_t> sample(16384);
    std::uint32_t last = 0;
    std::int64_t received = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSamplesPerSecond; ++i) {
            sender.SendOne();
            long n = socket.ReceiveFrom(buffer);
            if (n <= 0 && socket.WaitReadable(std::chrono::milliseconds(10))) n = socket.ReceiveFrom(buffer);
            if (n > 0) {
                CastDelivery d = DeliverAudioDatagram({buffer.data(), static_cast<std::size_t>(n)}, sample, last);
                received += d.deliver ? 1 : 0;
            }
        }
    }
    state.counters["delivered"] = static_cast<double>(received) / static_cast<double>(state.iterations() * kSamplesPerSecond);
    // Time spent per second of audio (shown in seconds: 0.001 s is 0.1 % of one core).
    state.counters["per_audio_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_AudioSecondSendAndReceive)->Unit(benchmark::kMicrosecond);

}  // namespace
