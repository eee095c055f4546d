// The push-source base: a worker whose start-up failed never blocks Pause,
// Stop or destruction; a live source with nothing to send idles through
// OnNoData without copying the loop, and a stop reaches it at once.
#include <atomic>
#include <future>
#include <thread>

#include "GraphFixture.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/Source.h"

namespace {

using namespace std::chrono_literals;
// Bounds both how long Within waits for a call and how long the blocking test polls for the worker
// to enter FillBuffer.
constexpr auto kDeadline = 30s;
// FillBuffer returns this when it has nothing to send yet, and OnNoData checks that exactly this
// code is passed on to it.
constexpr HRESULT S_NOTHING_YET = 0x00040999;
inline constexpr CLSID CLSID_ProbeSource = MakeGuid(0x7A1E0010, 0x5C3B, 0x4D2A, 0x8F, 0x10, 0x2B, 0x9C, 0x6D, 0x4E, 0x8A, 0x01);

// Runs fn on its own thread; a call that hangs fails the test and ends the
// process instead of blocking the suite.
void Within(const char* what, std::function<void()> fn) {
    // The promise is shared with the detached thread, because that thread may still be finishing
    // set_value after Within has returned.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    std::thread([fn = std::move(fn), done] {
        fn();
        done->set_value();
    }).detach();
    // A hung thread can be neither joined nor cancelled, so the process ends with _Exit. Streams
    // are flushed first so the failure message is not lost.
    if (future.wait_for(kDeadline) != std::future_status::ready) {
        ADD_FAILURE() << what << " did not return";
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

struct ProbeOptions {
    bool failThreadCreate = false;
    int emptyFills = 0;        // fills that report nothing yet before data comes
    bool blockForever = false; // FillBuffer waits for a command, like a socket wait
};

class CProbePin : public CSourceStream {
public:
    CProbePin(CSource* filter, HRESULT* phr, ProbeOptions options)
        : CSourceStream("Probe pin", phr, filter, u"Output"), options_(options) {}
    ~CProbePin() override {
        // This runs only when a worker thread is alive. In the failed start-up test no worker
        // exists, so destruction must skip the commands and the Close.
        if (ThreadExists()) {
            Stop();
            Exit();
            Close();
        }
    }
    // A generic stream type with no subtype is enough for Build to connect the pin directly to the
    // null renderer.
    HRESULT GetMediaType(CMediaType* pmt) override {
        pmt->InitMediaType();
        pmt->SetType(&MEDIATYPE_Stream);
        pmt->SetSubtype(&GUID_NULL);
        return S_OK;
    }
    // Asks for one 16-byte buffer, the size FillBuffer stamps on each sample, and returns the
    // allocator's answer unchanged.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override {
        props->cBuffers = 1;
        props->cbBuffer = 16;
        props->cbAlign = 1;
        ALLOCATOR_PROPERTIES actual;
        return allocator->SetProperties(props, &actual);
    }
    // Failing here makes the worker's start-up fail, which is the case
    // FailedThreadStartNeverBlocksPauseStopOrDestruction covers.
    HRESULT OnThreadCreate() override { return options_.failThreadCreate ? E_OUTOFMEMORY : S_OK; }
    HRESULT FillBuffer(IMediaSample* sample) override {
        // Sets inFill_ so the test knows the worker is inside FillBuffer. It then loops while Wait
        // times out, so only a signalled request event lets the fill return.
        if (options_.blockForever) {
            inFill_ = true;
            while (!RequestEvent().Wait(60s)) {
            }
            return S_NOTHING_YET;
        }
        // fills_ counts every call. With emptyFills 5, calls 0 to 4 report nothing yet, and calls
        // 5, 6 and 7 deliver samples.
        if (fills_++ < options_.emptyFills) return S_NOTHING_YET;
        // After three samples, S_FALSE ends the stream, which is what lets
        // NothingYetIdlesThroughTheHookThenDelivers receive EC_COMPLETE.
        if (delivered_ >= 3) return S_FALSE;
        // Samples get back-to-back spans: sample 0 covers [0, MILLISECONDS) and sample 1 covers
        // [MILLISECONDS, 2*MILLISECONDS).
        REFERENCE_TIME start = delivered_ * MILLISECONDS, stop = start + MILLISECONDS;
        sample->SetTime(&start, &stop);
        sample->SetActualDataLength(16);
        ++delivered_;
        return S_OK;
    }
    HRESULT OnNoData(HRESULT fillResult) override {
        EXPECT_EQ(fillResult, S_NOTHING_YET);
        ++idles_;
        return CSourceStream::OnNoData(fillResult);
    }

    ProbeOptions options_;
    // These are atomic because the worker thread writes them while the test thread reads them.
    std::atomic<int> fills_{0}, delivered_{0}, idles_{0};
    std::atomic<bool> inFill_{false};
};

class CProbeSource : public CSource {
public:
    explicit CProbeSource(ProbeOptions options) : CSource("Probe source", nullptr, CLSID_ProbeSource) {
        HRESULT hr = S_OK;
        pin_ = new CProbePin(this, &hr, options);
    }
    CProbePin* pin_;
};

class SourceStreamTest : public GraphFixture {
protected:
    void Build(ProbeOptions options) {
        source_ = new CProbeSource(options);
        sourceRef_ = Hold(source_);
        ASSERT_EQ(graph_->AddFilter(sourceRef_.Get(), u"Probe"), S_OK);
        ComPtr<IBaseFilter> null = Add(CLSID_NullRenderer, u"Null");
        ASSERT_EQ(graph_->ConnectDirect(PinOf(sourceRef_.Get(), PINDIR_OUTPUT).Get(), PinOf(null.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
        ASSERT_EQ(graph_.As<IMediaFilter>()->SetSyncSource(nullptr), S_OK);  // samples as fast as they come
    }
    CProbeSource* source_ = nullptr;
    ComPtr<IBaseFilter> sourceRef_;
};

TEST_F(SourceStreamTest, FailedThreadStartNeverBlocksPauseStopOrDestruction) {
    Build({.failThreadCreate = true});
    Within("Pause, Pause again, Stop and release", [&] {
        EXPECT_TRUE(FAILED(control_->Pause()));
        EXPECT_TRUE(FAILED(control_->Pause()));  // no worker: no false success
        EXPECT_EQ(control_->Stop(), S_OK);
        EXPECT_FALSE(source_->pin_->ThreadExists());
        // With no worker left, a command can't be delivered and reports kWorkerGone instead of
        // waiting for a reply.
        EXPECT_EQ(source_->pin_->CallWorker(CSourceStream::CMD_RUN), CAMThread::kWorkerGone);
        // Tearing down the graph and dropping the last reference happen inside Within, so a hang
        // during destruction also fails within kDeadline.
        TearDown();
        sourceRef_.Reset();
    });
}

TEST_F(SourceStreamTest, NothingYetIdlesThroughTheHookThenDelivers) {
    Build({.emptyFills = 5});
    ASSERT_EQ(control_->Run(), S_OK);
    // Waiting for completion proves the five idle fills did not stop delivery. The counts below
    // then match emptyFills and the three-sample limit.
    ASSERT_TRUE(WaitForEvent(EC_COMPLETE, 30000));
    EXPECT_EQ(source_->pin_->idles_.load(), 5);
    EXPECT_EQ(source_->pin_->delivered_.load(), 3);
    Within("Stop", [&] { EXPECT_EQ(control_->Stop(), S_OK); });
}

TEST_F(SourceStreamTest, StopReachesAFillThatWaitsOnTheRequestEvent) {
    Build({.blockForever = true});
    ASSERT_EQ(control_->Run(), S_OK);
    // The test polls until the worker is blocked in its fill, so Stop is certain to meet a
    // FillBuffer waiting on the request event.
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!source_->pin_->inFill_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(source_->pin_->inFill_);
    // Stop returns only if the stop signals the request event that the fill is waiting on.
    Within("Stop", [&] { EXPECT_EQ(control_->Stop(), S_OK); });
}

}  // namespace
