// A whole graph: test source -> in-place transform -> transform -> null
// renderer runs, pauses, seeks and stops; samples flow with their times; the
// end of the stream reaches the application as one EC_COMPLETE.
#include <thread>

#include "GraphFixture.h"
#include "TestFilters.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/InfTee.h"
#include "platform/dshow/MediaGuids.h"

namespace {

using namespace std::chrono_literals;

// Build chains tone → recorder → copier → null renderer; the raw pointers are for inspection and
// the Hold references keep those filters alive.
class PipelineTest : public GraphFixture {
protected:
    void Build(long toneMs) {
        tone_ = AddTone(toneMs);
        recorder_ = new CRecordingInPlace(MEDIATYPE_Audio);
        recorderRef_ = Hold(recorder_);
        copier_ = new CCopyTransform();
        copierRef_ = Hold(copier_);
        ASSERT_EQ(graph_->AddFilter(recorderRef_.Get(), u"Recorder"), S_OK);
        ASSERT_EQ(graph_->AddFilter(copierRef_.Get(), u"Copier"), S_OK);
        renderer_ = Add(CLSID_NullRenderer, u"Null");
        // ConnectDirect with no media type joins the two pins without inserting anything; the
        // later Connect calls may add filters in between.
        ASSERT_EQ(graph_->ConnectDirect(PinOf(tone_.Get(), PINDIR_OUTPUT).Get(), PinOf(recorderRef_.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
        ASSERT_EQ(graph_->Connect(PinOf(recorderRef_.Get(), PINDIR_OUTPUT).Get(), PinOf(copierRef_.Get(), PINDIR_INPUT).Get()), S_OK);
        ASSERT_EQ(graph_->Connect(PinOf(copierRef_.Get(), PINDIR_OUTPUT).Get(), PinOf(renderer_.Get(), PINDIR_INPUT).Get()), S_OK);
    }

    ComPtr<IBaseFilter> tone_, recorderRef_, copierRef_, renderer_;
    CRecordingInPlace* recorder_ = nullptr;
    CCopyTransform* copier_ = nullptr;
};

TEST_F(PipelineTest, SamplesFlowWithTimesAndCompleteOnce) {
    Build(300);
    AM_MEDIA_TYPE mt{};
    ASSERT_EQ(PinOf(renderer_.Get(), PINDIR_INPUT)->ConnectionMediaType(&mt), S_OK);
    EXPECT_EQ(mt.majortype, MEDIATYPE_Audio);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_PCM);
    // Frees the format block that ConnectionMediaType allocated into mt.
    FreeMediaType(mt);

    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_TRUE(WaitForEvent(EC_COMPLETE, 30000));
    // Presented on the clock: 300 ms of audio takes about 300 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 250ms);
    long code = 0;
    // The graph already completed, so a zero timeout is enough.
    EXPECT_EQ(events_->WaitForCompletion(0, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);

    auto records = recorder_->Records();
    // 300 ms in 20-ms samples gives 15.
    ASSERT_EQ(records.size(), 15u);  // 20-ms samples
    EXPECT_EQ(records.front().start, 0);
    EXPECT_TRUE(records.front().discontinuity);
    for (std::size_t i = 1; i < records.size(); ++i) {
        EXPECT_EQ(records[i].start, records[i - 1].stop);
        // 8000 Hz × 20 ms = 160 frames, and mono 16-bit is 2 bytes per frame.
        EXPECT_EQ(records[i].length, 320);  // 160 frames of 2 bytes
        EXPECT_FALSE(records[i].discontinuity);
    }
    EXPECT_EQ(records.back().stop, 300 * MILLISECONDS);
    EXPECT_EQ(copier_->transformed_.load(), 15);
    // The casts walk from the interface down to the concrete renderer to read its count, which
    // holds only because renderer_ was created as CLSID_NullRenderer.
    EXPECT_EQ(static_cast<CNullRenderer*>(static_cast<CBaseRenderer*>(static_cast<IBaseFilter*>(renderer_.Get())))->RenderedCount(), 15);
    LONGLONG position = 0;
    EXPECT_EQ(seeking_->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 300 * MILLISECONDS);
    // One EC_COMPLETE only.
    EXPECT_FALSE(WaitForEvent(EC_COMPLETE, 100));
    EXPECT_EQ(control_->Stop(), S_OK);
    OAFilterState state = -1;
    EXPECT_EQ(control_->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
}

TEST_F(PipelineTest, PausesSeeksAndRunsOnFromTheNewPosition) {
    Build(2000);
    LONGLONG duration = 0;
    ASSERT_EQ(seeking_->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 2000 * MILLISECONDS);

    ASSERT_EQ(control_->Pause(), S_OK);
    OAFilterState state = -1;
    // The 2000-ms wait lets the pause finish before the state is read.
    EXPECT_EQ(control_->GetState(2000, &state), S_OK);  // the renderer holds its cue sample
    EXPECT_EQ(state, State_Paused);
    ASSERT_EQ(control_->Run(), S_OK);
    std::this_thread::sleep_for(150ms);
    ASSERT_EQ(control_->Pause(), S_OK);
    LONGLONG paused = 0;
    seeking_->GetCurrentPosition(&paused);
    // After 150 ms of running, the position is at least 100 ms, and it must not move during the
    // following 100 ms of pause.
    EXPECT_GE(paused, 100 * MILLISECONDS);
    std::this_thread::sleep_for(100ms);
    LONGLONG stillPaused = 0;
    seeking_->GetCurrentPosition(&stillPaused);
    EXPECT_EQ(stillPaused, paused);

    // Seek to 1.5 s while paused: a new segment, times from 0 again.
    recorder_->Clear();
    LONGLONG target = 1500 * MILLISECONDS;
    ASSERT_EQ(seeking_->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    LONGLONG position = 0;
    seeking_->GetCurrentPosition(&position);
    EXPECT_EQ(position, target);
    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_TRUE(WaitForEvent(EC_COMPLETE, 30000));
    auto segments = recorder_->Segments();
    ASSERT_FALSE(segments.empty());
    // The last segment starts at the seek target while sample times restart at 0, so the last stop
    // is 2000 − 1500 = 500 ms.
    EXPECT_EQ(segments.back(), target);
    auto records = recorder_->Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().start, 0);
    EXPECT_TRUE(records.front().discontinuity);
    EXPECT_EQ(records.back().stop, 500 * MILLISECONDS);  // 2000 - 1500 ms
    seeking_->GetCurrentPosition(&position);
    EXPECT_EQ(position, 2000 * MILLISECONDS);
    EXPECT_EQ(control_->Stop(), S_OK);
}

TEST_F(PipelineTest, SeekWhileRunningRestartsTheStream) {
    Build(3000);
    ASSERT_EQ(control_->Run(), S_OK);
    std::this_thread::sleep_for(100ms);
    LONGLONG target = 2800 * MILLISECONDS;
    ASSERT_EQ(seeking_->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(WaitForEvent(EC_COMPLETE, 30000));
    EXPECT_EQ(recorder_->Segments().back(), target);
    // 3000 − 2800 = 200 ms of the new segment reached the recorder.
    EXPECT_EQ(recorder_->Records().back().stop, 200 * MILLISECONDS);  // only the last 200 ms played
    LONGLONG position = 0;
    EXPECT_EQ(seeking_->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 3000 * MILLISECONDS);
}

TEST_F(PipelineTest, StopReleasesABlockedRendererPromptly) {
    // Frames ten seconds apart: the renderer waits for the second one.
    ComPtr<IBaseFilter> pattern = Add(CLSID_TestPatternSource, u"Pattern");
    // Frames 64×48 at 32 bits, ten seconds apart.
    ASSERT_EQ(pattern.As<ITestSource>()->SetPatternFormat(64, 48, 32, 10 * UNITS), S_OK);
    ComPtr<IBaseFilter> null = Add(CLSID_NullRenderer, u"Null");
    ASSERT_EQ(graph_->Connect(PinOf(pattern.Get(), PINDIR_OUTPUT).Get(), PinOf(null.Get(), PINDIR_INPUT).Get()), S_OK);
    ASSERT_EQ(control_->Run(), S_OK);
    std::this_thread::sleep_for(150ms);
    auto t0 = std::chrono::steady_clock::now();
    // The renderer is waiting for the second frame's time; Stop must end that wait rather than let
    // it run out.
    EXPECT_EQ(control_->Stop(), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);  // the next frame is 10 s away

    // Paused: the renderer holds the cue sample and the source waits for a buffer.
    ASSERT_EQ(control_->Pause(), S_OK);
    OAFilterState state;
    EXPECT_EQ(control_->GetState(2000, &state), S_OK);
    std::this_thread::sleep_for(50ms);
    t0 = std::chrono::steady_clock::now();
    // Stop must also release the renderer's held cue sample and the source's wait for a buffer.
    EXPECT_EQ(control_->Stop(), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);  // the next frame is 10 s away
}

TEST_F(PipelineTest, GraphWithATeeKeepsDurationPositionAndSeeking) {
    ComPtr<IBaseFilter> tone = AddTone(2000);
    ComPtr<IBaseFilter> tee = Add(CLSID_InfTee, u"Tee");
    ComPtr<IBaseFilter> first = Add(CLSID_NullRenderer, u"First");
    ComPtr<IBaseFilter> second = Add(CLSID_NullRenderer, u"Second");
    ASSERT_EQ(graph_->ConnectDirect(PinOf(tone.Get(), PINDIR_OUTPUT).Get(), PinOf(tee.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
    // The tee's two outputs are picked by index 0 and 1 among its output pins.
    ASSERT_EQ(graph_->Connect(PinOf(tee.Get(), PINDIR_OUTPUT, 0).Get(), PinOf(first.Get(), PINDIR_INPUT).Get()), S_OK);
    ASSERT_EQ(graph_->Connect(PinOf(tee.Get(), PINDIR_OUTPUT, 1).Get(), PinOf(second.Get(), PINDIR_INPUT).Get()), S_OK);

    LONGLONG duration = 0;
    ASSERT_EQ(seeking_->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 2000 * MILLISECONDS);
    DWORD caps = 0;
    ASSERT_EQ(seeking_->GetCapabilities(&caps), S_OK);
    EXPECT_TRUE(caps & AM_SEEKING_CanSeekAbsolute);

    LONGLONG target = 1800 * MILLISECONDS;
    ASSERT_EQ(seeking_->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    LONGLONG position = 0;
    EXPECT_EQ(seeking_->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, target);
    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_TRUE(WaitForEvent(EC_COMPLETE, 30000));
    long delivered = 0;
    tone.As<ITestSource>()->GetSamplesDelivered(&delivered);
    // 2000 − 1800 = 200 ms, in 20-ms samples, is 10.
    EXPECT_EQ(delivered, 10);  // only the last 200 ms, in 20-ms samples
    EXPECT_EQ(seeking_->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 2000 * MILLISECONDS);
}

TEST_F(PipelineTest, CompletionReportedAfterThePauseForASeekIsNotCounted) {
    Build(300);
    ASSERT_EQ(control_->Pause(), S_OK);
    LONGLONG target = 100 * MILLISECONDS;
    ASSERT_EQ(seeking_->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    // A renderer's report of the old segment that reaches the graph late.
    ASSERT_EQ(graph_.As<IMediaEventSink>()->Notify(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(renderer_.Get())), S_OK);
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // A zero-timeout GetEvent returns E_ABORT, so the injected completion was not queued.
    EXPECT_EQ(events_->GetEvent(&code, &p1, &p2, 0), E_ABORT);

    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_TRUE(WaitForEvent(EC_COMPLETE, 30000));
    // 300 − 100 = 200 ms is the stop time of the new segment.
    EXPECT_EQ(recorder_->Records().back().stop, 200 * MILLISECONDS);  // the new segment played to its end
}

}  // namespace
