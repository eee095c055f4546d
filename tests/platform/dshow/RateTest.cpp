// Playback rate on a clock the test moves: a rate change while running keeps
// the position reached and counts on at the new rate; the source begins a new
// segment there with its sample times scaled by the rate.
#include <thread>

#include "GraphFixture.h"
#include "support/ManualClock.h"
#include "TestFilters.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/MediaGuids.h"

namespace {

using namespace std::chrono_literals;

// Keeps the samples of the latest segment only, and that segment's start and rate.
class CSegmentRecorder : public CRecordingInPlace {
public:
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
        {
            std::lock_guard lock(segmentMutex_);
            start_ = start;
            rate_ = rate;
        }
        Clear();
        return CRecordingInPlace::NewSegment(start, stop, rate);
    }
    std::pair<REFERENCE_TIME, double> Segment() {
        std::lock_guard lock(segmentMutex_);
        return {start_, rate_};
    }

private:
    std::mutex segmentMutex_;
    REFERENCE_TIME start_ = -1;
    double rate_ = 0;
};

class RateTest : public GraphFixture {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        clockRef_ = CManualClock::Create(&clock_);
        ComPtr<IBaseFilter> tone = AddTone(60000);  // 20-ms samples
        recorder_ = new CSegmentRecorder();
        recorderRef_ = Hold(recorder_);
        ASSERT_EQ(graph_->AddFilter(recorderRef_.Get(), u"Recorder"), S_OK);
        ComPtr<IBaseFilter> null = Add(CLSID_NullRenderer, u"Null");
        ASSERT_EQ(graph_->ConnectDirect(PinOf(tone.Get(), PINDIR_OUTPUT).Get(), PinOf(recorderRef_.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
        ASSERT_EQ(graph_->ConnectDirect(PinOf(recorderRef_.Get(), PINDIR_OUTPUT).Get(), PinOf(null.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
        ASSERT_EQ(graph_.As<IMediaFilter>()->SetSyncSource(clockRef_.Get()), S_OK);
    }
    LONGLONG Position() {
        LONGLONG p = -1;
        EXPECT_EQ(seeking_->GetCurrentPosition(&p), S_OK);
        return p;
    }
    // Waits until the latest segment starts at start with rate and holds
    // count samples (the renderer lets one more through as the clock passes each).
    void ExpectSegment(REFERENCE_TIME start, double rate, REFERENCE_TIME sampleTime, std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end &&
               !(recorder_->Segment() == std::make_pair(start, rate) && recorder_->Records().size() >= count))
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(recorder_->Segment(), std::make_pair(start, rate));
        auto records = recorder_->Records();
        ASSERT_GE(records.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(records[i].start, static_cast<REFERENCE_TIME>(i) * sampleTime);
            EXPECT_EQ(records[i].stop, static_cast<REFERENCE_TIME>(i + 1) * sampleTime);
        }
    }

    CManualClock* clock_ = nullptr;
    ComPtr<IReferenceClock> clockRef_;
    CSegmentRecorder* recorder_ = nullptr;
    ComPtr<IBaseFilter> recorderRef_;
};

TEST_F(RateTest, RateChangesWhileRunningRebaseThePositionAndScaleSampleTimes) {
    ASSERT_EQ(graph_.As<IMediaFilter>()->Run(0), S_OK);
    clock_->Set(1 * UNITS);
    EXPECT_EQ(Position(), 1 * UNITS);

    struct Step {
        double rate;
        REFERENCE_TIME sampleTime;  // a 20-ms sample at this rate
        REFERENCE_TIME played;      // stream time the clock runs on after the change
        REFERENCE_TIME position;    // the position then
    };
    const Step steps[] = {
        {2.0, 10 * MILLISECONDS, 500 * MILLISECONDS, 2 * UNITS},        // from 1 s: 0.5 s at double speed
        {0.5, 40 * MILLISECONDS, 1 * UNITS, 2500 * MILLISECONDS},       // from 2 s: 1 s at half speed
        {1.0, 20 * MILLISECONDS, 300 * MILLISECONDS, 2800 * MILLISECONDS},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.rate);
        const LONGLONG before = Position();
        ASSERT_EQ(seeking_->SetRate(s.rate), S_OK);
        double rate = 0;
        EXPECT_EQ(seeking_->GetRate(&rate), S_OK);
        EXPECT_EQ(rate, s.rate);
        EXPECT_EQ(Position(), before);  // no jump at the change
        ExpectSegment(before, s.rate, s.sampleTime, 1);
        // The graph runs on with stream time 0 a little after the clock's now.
        REFERENCE_TIME now = 0, streamZero = 0;
        clockRef_->GetTime(&now);
        ASSERT_EQ(static_cast<CBaseFilter*>(static_cast<CTransInPlaceFilter*>(recorder_))->StreamTime(&streamZero), S_OK);
        clock_->Set(now - streamZero + s.played);
        EXPECT_EQ(Position(), s.position);
        ExpectSegment(before, s.rate, s.sampleTime, 3);
    }
}

TEST_F(RateTest, RateChangeWhilePausedKeepsThePosition) {
    ASSERT_EQ(graph_.As<IMediaFilter>()->Run(0), S_OK);
    clock_->Set(3 * UNITS);
    ASSERT_EQ(control_->Pause(), S_OK);
    EXPECT_EQ(Position(), 3 * UNITS);
    ASSERT_EQ(seeking_->SetRate(2.0), S_OK);
    EXPECT_EQ(Position(), 3 * UNITS);
    ExpectSegment(3 * UNITS, 2.0, 10 * MILLISECONDS, 1);
    EXPECT_EQ(seeking_->SetRate(0.0), E_INVALIDARG);
    EXPECT_EQ(seeking_->SetRate(-1.0), E_INVALIDARG);
}

}  // namespace
