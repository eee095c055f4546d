// The base renderer on a clock the test moves: end of stream lets the
// upstream thread go at once and completes when the clock reaches the last
// stop time; late samples are dropped by the quality-control hook.
#include <atomic>
#include <thread>

#include "GraphFixture.h"
#include "support/ManualClock.h"
#include "TestFilters.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/MediaGuids.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 30s;

template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::seconds limit = kDeadline) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Notes when an end of stream has passed through it and come back.
class CEosWatcher : public CRecordingInPlace {
public:
    HRESULT EndOfStream() override {
        HRESULT hr = CRecordingInPlace::EndOfStream();
        returned_ = true;
        return hr;
    }
    std::atomic<bool> returned_{false};
};

class RendererTest : public GraphFixture {
protected:
    // Tone (20-ms samples) -> watcher -> null renderer, on the manual clock from stream time 0.
    void Build(long toneMs) {
        clockRef_ = CManualClock::Create(&clock_);
        AddTone(toneMs);
        watcher_ = new CEosWatcher();
        watcherRef_ = Hold(watcher_);
        ASSERT_EQ(graph_->AddFilter(watcherRef_.Get(), u"Watcher"), S_OK);
        ComPtr<IBaseFilter> null = Add(CLSID_NullRenderer, u"Null");
        renderer_ = static_cast<CBaseRenderer*>(static_cast<IBaseFilter*>(null.Get()));
        ComPtr<IBaseFilter> tone;
        ASSERT_EQ(graph_->FindFilterByName(u"Tone", tone.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(graph_->ConnectDirect(PinOf(tone.Get(), PINDIR_OUTPUT).Get(), PinOf(watcherRef_.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
        ASSERT_EQ(graph_->ConnectDirect(PinOf(watcherRef_.Get(), PINDIR_OUTPUT).Get(), PinOf(null.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
        ASSERT_EQ(graph_.As<IMediaFilter>()->SetSyncSource(clockRef_.Get()), S_OK);
    }
    void RunFromZero() { ASSERT_EQ(graph_.As<IMediaFilter>()->Run(0), S_OK); }

    CManualClock* clock_ = nullptr;
    ComPtr<IReferenceClock> clockRef_;
    CEosWatcher* watcher_ = nullptr;
    ComPtr<IBaseFilter> watcherRef_;
    CBaseRenderer* renderer_ = nullptr;
};

TEST_F(RendererTest, EndOfStreamReturnsAtOnceAndCompletesOnTheClock) {
    Build(100);
    RunFromZero();
    clock_->Set(90 * MILLISECONDS);  // every sample (starts 0..80 ms) is due, the last stop (100 ms) is not
    ASSERT_TRUE(WaitUntil([&] { return watcher_->returned_.load(); }));
    EXPECT_EQ(renderer_->RenderedCount(), 5);
    long code = 0;
    EXPECT_EQ(events_->WaitForCompletion(50, &code), E_ABORT);  // not complete before the last stop time

    clock_->Set(100 * MILLISECONDS);
    ASSERT_TRUE(WaitForEvent(EC_COMPLETE, 30000));
}

TEST_F(RendererTest, PausedAtTheEndCompletesOnlyAfterRunningOn) {
    Build(60);
    RunFromZero();
    clock_->Set(50 * MILLISECONDS);
    ASSERT_TRUE(WaitUntil([&] { return watcher_->returned_.load(); }));
    ASSERT_EQ(control_->Pause(), S_OK);
    clock_->Set(500 * MILLISECONDS);  // the clock runs on while the graph is paused
    long code = 0;
    EXPECT_EQ(events_->WaitForCompletion(50, &code), VFW_E_WRONG_STATE);
    ASSERT_EQ(control_->Run(), S_OK);  // stream time goes on from 50 ms
    clock_->Set(520 * MILLISECONDS);
    ASSERT_TRUE(WaitForEvent(EC_COMPLETE, 30000));
}

TEST_F(RendererTest, LateSamplesAreDroppedBeyondTheLimit) {
    Build(100);
    renderer_->SetLateSampleLimit(30 * MILLISECONDS);
    RunFromZero();
    ASSERT_TRUE(WaitUntil([&] { return renderer_->RenderedCount() == 1; }));  // the sample at 0 on time
    // At 70 ms the samples at 20 (50 late) and 40, 60 (30 and 10 late) are due.
    clock_->Set(70 * MILLISECONDS);
    ASSERT_TRUE(WaitUntil([&] { return renderer_->RenderedCount() + renderer_->DroppedCount() == 4; }));
    EXPECT_EQ(renderer_->RenderedCount(), 3);
    EXPECT_EQ(renderer_->DroppedCount(), 1);
    clock_->Set(1000 * MILLISECONDS);  // the sample at 80 is 920 ms late
    ASSERT_TRUE(WaitForEvent(EC_COMPLETE, 30000));
    EXPECT_EQ(renderer_->RenderedCount(), 3);
    EXPECT_EQ(renderer_->DroppedCount(), 2);
}

}  // namespace
