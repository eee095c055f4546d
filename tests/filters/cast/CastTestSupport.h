// What the cast tests share: the three plug-ins registered in a temporary
// registry, small graphs with a collecting sample grabber, and raw cast
// sockets to watch or forge datagrams.
#pragma once
#include <poll.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "filters/Feldspire/IFeldspire.h"
#include "filters/Grisolde/IGrisolde.h"
#include "filters/Hathermoor/IHathermoor.h"
#include "filters/common/CastMediaTypeBlock.h"
#include "filters/common/CastPacketHeader.h"
#include "filters/common/CastRecvSocket.h"
#include "filters/common/CastSocket.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/base/Thread.h"
#include "platform/com/ComApi.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/NullRenderer.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/dshow/SampleGrabber.h"
#include "platform/dshow/TestSource.h"
#include "tests/platform/com/ScopedRegistry.h"

namespace casttest {

using namespace std::chrono_literals;

// Plug-ins are loaded from LX_PROGRAM_DIR when it is set, otherwise from the working directory.
inline std::string ProgramDir() {
    const char* dir = std::getenv("LX_PROGRAM_DIR");
    return dir ? dir : ".";
}

// The cast plug-ins (by default Feldspire, Grisolde and Hathermoor)
// registered in a registry of their own.
class CastPlugins {
public:
    // Platform classes are registered first; then each named library is loaded and its
    // DllRegisterServer called. The first library that fails to load or register stops the loop
    // with error_ set and ok_ left false, so later names are never tried.
    explicit CastPlugins(std::initializer_list<const char*> names = {"Feldspire", "Grisolde", "Hathermoor"}) {
        dshow::RegisterPlatformClasses();
        for (const char* name : names) {
            DynamicLibrary lib;
            if (!lib.Load(ProgramDir() + "/" + name + ".so")) {
                error_ = lib.Error();
                return;
            }
            auto reg = lib.ResolveAs<PFN_DllRegisterServer>("DllRegisterServer");
            if (!reg || reg() != S_OK) {
                error_ = std::string("cannot register ") + name;
                return;
            }
        }
        ok_ = true;
    }
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    const ScopedRegistry& Registry() const { return registry_; }

private:
    // Declared as a member, so it is built before the constructor body and is in place before any
    // DllRegisterServer call runs.
    ScopedRegistry registry_;
    bool ok_ = false;
    std::string error_;
};

// On failure the CLSID is reported and a null pointer is returned, which a caller that keeps going
// will dereference.
inline ComPtr<IBaseFilter> Create(REFCLSID clsid) {
    ComPtr<IBaseFilter> f;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, f.ReleaseAndGetVoidAddress());
    EXPECT_EQ(hr, S_OK) << GuidToString(clsid);
    return f;
}

template <typename I>
ComPtr<I> Interface(IBaseFilter* f, REFIID iid) {
    ComPtr<I> out;
    EXPECT_EQ(f->QueryInterface(iid, out.ReleaseAndGetVoidAddress()), S_OK);
    return out;
}

// The index-th pin of a direction, connected or not.
inline ComPtr<IPin> PinOf(IBaseFilter* f, PIN_DIRECTION dir, int index = 0) {
    ComPtr<IEnumPins> e;
    f->EnumPins(e.ReleaseAndGetAddressOf());
    IPin* p = nullptr;
    int seen = 0;
    while (e && e->Next(1, &p, nullptr) == S_OK) {
        auto pin = ComPtr<IPin>::Attach(p);
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == dir && seen++ == index) return pin;
    }
    return nullptr;
}

// Counts pins of both directions, releasing each as it is counted.
inline int PinCount(IBaseFilter* f) {
    ComPtr<IEnumPins> e;
    f->EnumPins(e.ReleaseAndGetAddressOf());
    int n = 0;
    IPin* p = nullptr;
    while (e && e->Next(1, &p, nullptr) == S_OK) {
        p->Release();
        ++n;
    }
    return n;
}

// Every sample that reaches a sample grabber: bytes, buffer size and flags.
class SampleCollector final : public ISampleGrabberCB {
public:
    struct Sample {
        // Only the valid bytes, GetActualDataLength of them, while size holds the whole buffer
        // size from GetSize.
        std::vector<std::uint8_t> bytes;
        long size = 0;
        bool sync = false;
        bool discontinuity = false;
        bool hasTime = false;
        REFERENCE_TIME start = 0, stop = 0;
    };

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    // The object deletes itself when a Release brings the count back to zero; refs_ starts at
    // zero.
    ULONG Release() override {
        long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    // The bytes are copied before the lock is taken, so the lock covers only the append and the
    // wake-up. A sample with no data pointer or no length is stored with empty bytes.
    HRESULT SampleCB(double, IMediaSample* sample) override {
        Sample s;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        long n = sample->GetActualDataLength();
        if (data && n > 0) s.bytes.assign(data, data + n);
        s.size = sample->GetSize();
        s.sync = sample->IsSyncPoint() == S_OK;
        s.discontinuity = sample->IsDiscontinuity() == S_OK;
        s.hasTime = SUCCEEDED(sample->GetTime(&s.start, &s.stop));
        std::lock_guard lock(mutex_);
        total_ += s.bytes.size();
        samples_.push_back(std::move(s));
        cv_.notify_all();
        return S_OK;
    }
    // SetCallback with 0 selects SampleCB, so this is never relied on.
    HRESULT BufferCB(double, BYTE*, long) override { return S_OK; }

    // Returns a copy, so the caller can read it while the grabber keeps appending.
    std::vector<Sample> Samples() const {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }
    std::size_t TotalBytes() const {
        std::lock_guard lock(mutex_);
        return total_;
    }
    std::vector<std::uint8_t> Bytes() const {
        std::lock_guard lock(mutex_);
        std::vector<std::uint8_t> all;
        // Joins the bytes of all samples in arrival order.
        for (const Sample& s : samples_) all.insert(all.end(), s.bytes.begin(), s.bytes.end());
        return all;
    }
    bool WaitForBytes(std::size_t n, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return total_ >= n; });
    }
    bool WaitForSamples(std::size_t n, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return samples_.size() >= n; });
    }
    // Waits until no sample came for quiet (or the limit passed).
    void WaitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(mutex_);
        for (;;) {
            std::size_t before = samples_.size();
            if (!cv_.wait_for(lock, quiet, [&] { return samples_.size() != before; })) return;
            if (std::chrono::steady_clock::now() > end) return;
        }
    }

private:
    std::atomic<long> refs_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::vector<Sample> samples_;
    std::size_t total_ = 0;
};

// A graph manager with the usual interfaces.
class Graph {
public:
    // Failures are reported, not fatal: control and events may end up null if the builder could
    // not be made.
    Graph() {
        EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   builder.ReleaseAndGetVoidAddress()),
                  S_OK);
        control = builder.As<IMediaControl>();
        events = builder.As<IMediaEventEx>();
    }
    ~Graph() {
        // Stops a running graph before its interfaces are released, so no filter thread keeps
        // delivering into a collector that is going away.
        if (control) control->Stop();
    }
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    void Add(IBaseFilter* f, const char16_t* name) { EXPECT_TRUE(SUCCEEDED(builder->AddFilter(f, name))); }
    // Connects the first output of from with the first input of to, directly.
    HRESULT Connect(IBaseFilter* from, IBaseFilter* to, int outputIndex = 0) {
        ComPtr<IPin> out = PinOf(from, PINDIR_OUTPUT, outputIndex);
        ComPtr<IPin> in = PinOf(to, PINDIR_INPUT);
        if (!out || !in) return E_FAIL;
        return builder->ConnectDirect(out.Get(), in.Get(), nullptr);
    }
    // A sample grabber that reports to collector, followed by a null renderer.
    ComPtr<IBaseFilter> AddCollector(SampleCollector* collector, IBaseFilter* from, int outputIndex = 0,
                                     const char16_t* name = u"Grabber") {
        // The grabber is added under name and the sink under name plus " sink", which keeps filter
        // names distinct when several collectors share a graph.
        ComPtr<IBaseFilter> grabber = Create(CLSID_SampleGrabber);
        ComPtr<IBaseFilter> sink = Create(CLSID_NullRenderer);
        Add(grabber.Get(), name);
        Add(sink.Get(), (std::u16string(name) + u" sink").c_str());
        // The 0 selects SampleCB, so the collector sees each IMediaSample with its flags and
        // times.
        EXPECT_EQ(Interface<ISampleGrabber>(grabber.Get(), IID_ISampleGrabber)->SetCallback(collector, 0), S_OK);
        EXPECT_EQ(Connect(from, grabber.Get(), outputIndex), S_OK);
        EXPECT_EQ(Connect(grabber.Get(), sink.Get()), S_OK);
        return grabber;
    }
    // Returns the completion event code, or 0 when the wait times out or fails.
    long WaitForCompletion(std::chrono::milliseconds timeout) {
        long code = 0;
        if (events->WaitForCompletion(static_cast<long>(timeout.count()), &code) != S_OK) return 0;
        return code;
    }

    ComPtr<IGraphBuilder> builder;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
};

// Durations are given in milliseconds and multiplied by MILLISECONDS into reference time; the tone
// is always 440 Hz.
inline ComPtr<IBaseFilter> Tone(DWORD rate, WORD channels, WORD bits, long durationMs, long sampleMs = 20) {
    ComPtr<IBaseFilter> f = Create(CLSID_TestToneSource);
    auto ts = Interface<ITestSource>(f.Get(), IID_ITestSource);
    EXPECT_EQ(ts->SetToneFormat(rate, channels, bits, 440.0), S_OK);
    EXPECT_EQ(ts->SetDuration(durationMs * MILLISECONDS), S_OK);
    EXPECT_EQ(ts->SetSampleDuration(sampleMs * MILLISECONDS), S_OK);
    return f;
}

// 24-bit frames with a frame time of UNITS / fps, which at 25 fps is UNITS / 25.
inline ComPtr<IBaseFilter> Pattern(LONG width, LONG height, long durationMs, int fps = 25) {
    ComPtr<IBaseFilter> f = Create(CLSID_TestPatternSource);
    auto ts = Interface<ITestSource>(f.Get(), IID_ITestSource);
    EXPECT_EQ(ts->SetPatternFormat(width, height, 24, UNITS / fps), S_OK);
    EXPECT_EQ(ts->SetDuration(durationMs * MILLISECONDS), S_OK);
    return f;
}

// The program's blocks for the receiver: 300 bytes for audio, 1600 for video.
inline std::vector<std::uint8_t> Block(const AM_MEDIA_TYPE& mt, std::size_t size) {
    std::vector<std::uint8_t> block(size);
    EXPECT_TRUE(WriteMediaTypeBlock(mt, block));
    return block;
}
inline std::vector<std::uint8_t> PcmBlock(DWORD rate, WORD channels, WORD bits) {
    return Block(MakeAudioType(MakePcmWaveFormat(rate, channels, bits)), kAudioMediaTypeBlockSize);
}
inline std::vector<std::uint8_t> RgbBlock(LONG width, LONG height, int fps = 25) {
    return Block(MakeRgbVideoType(width, height, 24, UNITS / fps), kVideoMediaTypeBlockSize);
}

// A receiver of raw datagrams on group:port that reads them as they come,
// so none is lost to a full socket buffer while a test waits.
class RawReceiver {
public:
    RawReceiver(const char* group, UINT port) {
        EXPECT_TRUE(socket_.Open(0, group, port, 1));
        reader_.Start([this](const Event& stop) {
            std::vector<std::uint8_t> buffer(kCastReceiveBuffer);
            // The loop ends when the stop event is set or the wait no longer reports data ready.
            while (WaitFdOrStop(socket_.Fd(), POLLIN, stop) == FdWait::Ready) {
                // Taken under the lock: a datagram is either in the socket or in queue_.
                std::lock_guard lock(mutex_);
                long n = socket_.ReceiveFrom(buffer);
                // A failed read is skipped, and the thread goes back to waiting.
                if (n < 0) continue;
                queue_.emplace_back(buffer.begin(), buffer.begin() + n);
                cv_.notify_all();
            }
        });
    }
    // The thread is stopped and joined here, before any member is destroyed, so it never reads
    // from a socket that is closing.
    ~RawReceiver() {
        reader_.RequestStop();
        reader_.Join();
    }
    // The next datagram, or nothing within the time-out.
    std::optional<std::vector<std::uint8_t>> Next(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, timeout, [&] { return !queue_.empty(); })) return std::nullopt;
        auto d = std::move(queue_.front());
        // Takes the oldest datagram first, so datagrams come out in the order they were read.
        queue_.erase(queue_.begin());
        return d;
    }
    // True once count datagrams wait to be taken.
    bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return queue_.size() >= count; });
    }
    // Everything sent so far, then whatever follows before a pause of quiet.
    // A datagram sent on this machine is in the socket's queue when its send
    // returns: Drain first waits (up to a generous deadline) until the reader
    // has taken every queued datagram, so a busy machine loses none of them.
    std::vector<std::vector<std::uint8_t>> Drain(std::chrono::milliseconds quiet) {
        {
            std::unique_lock lock(mutex_);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // Waiting on cv_ releases the mutex, so the reader can take the queued datagram; the
            // socket is polled again at most every 5 ms.
            while (QueuedInSocket() && std::chrono::steady_clock::now() < deadline)
                cv_.wait_for(lock, std::chrono::milliseconds(5));
        }
        std::vector<std::vector<std::uint8_t>> all;
        while (auto d = Next(quiet)) all.push_back(std::move(*d));
        return all;
    }

private:
    // A datagram waits in the socket (the caller holds mutex_).
    bool QueuedInSocket() {
        // A zero time-out makes poll only look, never wait.
        pollfd p{socket_.Fd(), POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
    }

    // Declared before reader_, so the socket outlives the reader thread.
    CCastRecvSocket socket_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::vector<std::uint8_t>> queue_;
    StoppableThread reader_;
};

// Fills a header with the magic, sync flag, sequence, a fixed sample size of 16384 and the payload
// length, writes it into the first kSize bytes and appends the payload, so the datagram is kSize
// plus the payload length.
inline std::vector<std::uint8_t> Forge(std::uint16_t magic, std::uint32_t sequence, std::span<const std::uint8_t> payload,
                                       bool sync = false) {
    CastPacketHeader h;
    h.magic = magic;
    h.sync = sync;
    h.sampleSize = 16384;
    // Only the length field is written here; tests that lie about the length overwrite it after
    // the datagram is built.
    h.payloadLength = static_cast<std::int32_t>(payload.size());
    h.sequence = sequence;
    std::vector<std::uint8_t> d(CastPacketHeader::kSize);
    h.WriteTo(std::span<std::uint8_t, CastPacketHeader::kSize>(d.data(), CastPacketHeader::kSize));
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

}  // namespace casttest
