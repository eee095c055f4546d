// Repeated run/pause/stop cycles of a full graph (built under ASan and TSan):
// nothing leaks, nothing races, every stop returns promptly. And a source
// whose FillBuffer fails reports EC_ERRORABORT.
#include <random>
#include <thread>

#include "GraphFixture.h"
#include "TestFilters.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/MediaGuids.h"

namespace {

using namespace std::chrono_literals;

// Delivers three 10-ms samples, then fails on every later FillBuffer.
class FailingPin : public CSourceStream {
public:
    FailingPin(CSource* filter, HRESULT* phr) : CSourceStream("Failing pin", phr, filter, u"Output") {}
    using CSourceStream::GetMediaType;
    // 8 kHz mono 8-bit PCM, so 10 ms is 80 one-byte samples; that is the 80-byte buffer below.
    HRESULT GetMediaType(CMediaType* mt) override { return mt->Set(MakeAudioType(MakePcmWaveFormat(8000, 1, 8))); }
    // Asks for two 80-byte buffers and ignores the properties passed in.
    HRESULT DecideBufferSize(IMemAllocator* a, ALLOCATOR_PROPERTIES*) override {
        ALLOCATOR_PROPERTIES req{2, 80, 1, 0}, actual;
        return a->SetProperties(&req, &actual);
    }
    HRESULT FillBuffer(IMediaSample* sample) override {
        // Calls 1 to 3 get times 0–10, 10–20 and 20–30 ms; the fourth returns E_FAIL.
        if (++calls_ > 3) return E_FAIL;
        REFERENCE_TIME s = (calls_ - 1) * 10 * MILLISECONDS, e = s + 10 * MILLISECONDS;
        sample->SetTime(&s, &e);
        sample->SetActualDataLength(80);
        return S_OK;
    }
    int calls_ = 0;
};

class FailingSource : public CSource {
public:
    // The pin is built with this filter and no pointer to it is kept here.
    FailingSource() : CSource("Failing source", nullptr, GUID_NULL) { new FailingPin(this, nullptr); }
};

class LifecycleTest : public GraphFixture {};

TEST_F(LifecycleTest, RepeatedRunPauseStopCyclesLeakAndRaceNothing) {
    // Objects alive besides the graph: none are left once it is gone.
    const long othersBefore = com::ObjectCount() - 1;
    {
        ComPtr<IBaseFilter> tone = AddTone(0);  // endless
        auto* recorder = new CRecordingInPlace(MEDIATYPE_Audio);
        // Hold takes the COM reference that keeps the hand-built filter alive.
        ComPtr<IBaseFilter> recorderRef = Hold(recorder);
        auto* copier = new CCopyTransform();
        ComPtr<IBaseFilter> copierRef = Hold(copier);
        ASSERT_EQ(graph_->AddFilter(recorderRef.Get(), u"Recorder"), S_OK);
        ASSERT_EQ(graph_->AddFilter(copierRef.Get(), u"Copier"), S_OK);
        ComPtr<IBaseFilter> null = Add(CLSID_NullRenderer, u"Null");
        ASSERT_EQ(graph_->Connect(PinOf(tone.Get(), PINDIR_OUTPUT).Get(), PinOf(recorderRef.Get(), PINDIR_INPUT).Get()), S_OK);
        ASSERT_EQ(graph_->Connect(PinOf(recorderRef.Get(), PINDIR_OUTPUT).Get(), PinOf(copierRef.Get(), PINDIR_INPUT).Get()), S_OK);
        ASSERT_EQ(graph_->Render(PinOf(copierRef.Get(), PINDIR_OUTPUT).Get()), S_OK);
        // Render found the null renderer that was already added, so no fifth filter was inserted.
        EXPECT_EQ(FilterCount(), 4);  // Render used the null renderer already in the graph

        // The fixed seed makes the sleeps and seek positions repeat from run to run.
        std::mt19937 rng(7);
        for (int i = 0; i < 25; ++i) {
            ASSERT_EQ(control_->Run(), S_OK);
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 25));
            // Iterations 0, 3, 6, … also pause; iterations 0, 5, 10, … seek to a position under 1
            // s.
            if (i % 3 == 0) {
                ASSERT_EQ(control_->Pause(), S_OK);
                std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 10));
            }
            if (i % 5 == 0) {
                LONGLONG pos = (rng() % 1000) * MILLISECONDS;
                seeking_->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
            }
            const auto t0 = std::chrono::steady_clock::now();
            ASSERT_EQ(control_->Stop(), S_OK);
            // The tone is endless, so a Stop that waited on sample times would exceed the bound.
            EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);  // nothing waits for a sample's time
        }
        EXPECT_GT(recorder->Records().size(), 0u);
        // Tear the graph down: remove every filter.
        for (auto* f : {tone.Get(), recorderRef.Get(), copierRef.Get(), null.Get()}) EXPECT_EQ(graph_->RemoveFilter(f), S_OK);
        EXPECT_EQ(FilterCount(), 0);
    }
    // Released in the same order as TearDown, which then finds control_ empty and skips Stop; only
    // after this can the count return to its starting value.
    seeking_.Reset();
    events_.Reset();
    control_.Reset();
    graph_.Reset();
    EXPECT_EQ(com::ObjectCount(), othersBefore);
}

TEST_F(LifecycleTest, FailingFillBufferReportsErrorAbort) {
    auto* source = new FailingSource();
    ComPtr<IBaseFilter> sourceRef = Hold(source);
    ASSERT_EQ(graph_->AddFilter(sourceRef.Get(), u"Failing"), S_OK);
    ComPtr<IBaseFilter> null = Add(CLSID_NullRenderer, u"Null");
    ASSERT_EQ(graph_->Connect(PinOf(sourceRef.Get(), PINDIR_OUTPUT).Get(), PinOf(null.Get(), PINDIR_INPUT).Get()), S_OK);
    ASSERT_EQ(control_->Run(), S_OK);
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    bool abort = false;
    // Polls up to 100 times with a 50-ms wait each, about 5 s, discarding other events until
    // EC_ERRORABORT arrives.
    for (int i = 0; i < 100 && !abort; ++i) {
        if (events_->GetEvent(&code, &p1, &p2, 50) == S_OK && code == EC_ERRORABORT) abort = true;
    }
    ASSERT_TRUE(abort);
    // The first event parameter carries the HRESULT that FillBuffer returned.
    EXPECT_EQ(static_cast<HRESULT>(p1), E_FAIL);
    // With a zero timeout, WaitForCompletion is expected to succeed at once after the abort.
    EXPECT_EQ(events_->WaitForCompletion(0, &code), S_OK);
    EXPECT_EQ(control_->Stop(), S_OK);
}

}  // namespace
