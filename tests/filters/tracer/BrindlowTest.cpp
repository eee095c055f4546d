// The filter tracer in real graphs (test pattern source -> tracer -> sample
// grabber -> null renderer): samples and types unchanged, the five files for
// a known stream, stall, single step, slow-down, clearing time stamps, the
// chosen output type, seeking hidden, the graph tools and the merit record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>

#include "filters/Brindlow/Brindlow.h"
#include "filters/Brindlow/TracerFiles.h"
#include "platform/base/Text.h"
#include "platform/com/FilterMapper.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "tests/filters/cast/CastTestSupport.h"
#include "support/WaitUntil.h"

using namespace casttest;

// --- a stand-in for the host's tracer window ---

namespace {

// Records what the tracer asks of its window. The fields are read under mutex because the test
// inspects them while the graph runs.
struct FakeView final : ITracerView {
    explicit FakeView(ITracerControl* c) : control(c) {}
    void Show(bool show, bool topmost) override {
        std::lock_guard lock(mutex);
        visible = show;
        if (show && topmost) ++shownTopmost;
    }
    bool IsVisible() override {
        std::lock_guard lock(mutex);
        return visible;
    }
    void Refresh(const TracerTexts& t) override {
        std::lock_guard lock(mutex);
        last = t;
        ++refreshes;
    }
    // Defined after g_views so that it can unregister itself.
    void Destroy() override;

    std::mutex mutex;
    ITracerControl* control;
    bool visible = false;
    int shownTopmost = 0;
    int refreshes = 0;
    TracerTexts last;
};

std::mutex g_viewsMutex;
// Views in creation order; a view is removed when it destroys itself.
std::vector<FakeView*> g_views;  // live views

// The view is removed from the list before it is deleted, so LastView never returns a freed view.
void FakeView::Destroy() {
    {
        std::lock_guard lock(g_viewsMutex);
        std::erase(g_views, this);
    }
    delete this;
}

// The newest live view, or null when none exists.
FakeView* LastView() {
    std::lock_guard lock(g_viewsMutex);
    return g_views.empty() ? nullptr : g_views.back();
}

}  // namespace

// Exported by name with C linkage. Each call makes a FakeView bound to the given control and
// records it as the newest view. The window test finds it right after the tracer joins a graph.
extern "C" __attribute__((visibility("default"))) ITracerView* LxBrindlowCreateTracerView(ITracerControl* control) {
    auto* view = new FakeView(control);
    std::lock_guard lock(g_viewsMutex);
    g_views.push_back(view);
    return view;
}

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BrindlowTest : public ::testing::Test {
protected:
    // HOME is pointed at the registry's temporary folder so that the tracer's drive paths land
    // inside it. The old value is restored in TearDown. The filter_ reference keeps the object
    // alive; tracer_ is a plain pointer used to call CheckInputType directly.
    void SetUp() override {
        dshow::RegisterPlatformClasses();
        // Stays empty when HOME was unset, and TearDown then leaves the redirected value in place.
        home_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
        setenv("HOME", registry_.Dir().Path().c_str(), 1);  // "C:\x" names <temp>/x
        HRESULT hr = S_OK;
        CUnknown* object = CBrindlow::CreateInstance(nullptr, &hr);
        ASSERT_EQ(hr, S_OK);
        tracer_ = static_cast<CBrindlow*>(object);
        ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IBaseFilter, filter_.ReleaseAndGetVoidAddress()), S_OK);
        settings_ = Interface<IBrindlowSettings>(filter_.Get(), IID_IBrindlowSettings);
        output_ = Interface<IBrindlowOutput>(filter_.Get(), IID_IBrindlowOutput);
    }
    void TearDown() override {
        if (home_) setenv("HOME", home_->c_str(), 1);
    }

    std::string Home(const std::string& name) const { return registry_.Dir().File(name); }

    // pattern -> tracer -> collector; frames of 32x24 RGB24 at 25 fps.
    void Build(Graph& g, long durationMs = 400, LONG width = 32, LONG height = 24) {
        source_ = Pattern(width, height, durationMs);
        g.Add(source_.Get(), u"Pattern");
        g.Add(filter_.Get(), u"Tracer");
        ASSERT_EQ(g.Connect(source_.Get(), filter_.Get()), S_OK);
        g.AddCollector(collector_.Get(), filter_.Get());
    }
    // Runs to end of stream within 60 s, then stops so the same graph can be played again.
    void Play(Graph& g) {
        ASSERT_EQ(g.control->Run(), S_OK);
        ASSERT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
        g.control->Stop();
    }

    ScopedRegistry registry_;
    std::optional<std::string> home_;
    CBrindlow* tracer_ = nullptr;
    ComPtr<IBaseFilter> filter_;
    ComPtr<IBrindlowSettings> settings_;
    ComPtr<IBrindlowOutput> output_;
    ComPtr<IBaseFilter> source_;
    ComPtr<SampleCollector> collector_{new SampleCollector};
    win::ScriptedMessageBoxes boxes_;
};

// A sample grabber ahead of the tracer records what goes in, so each sample out is compared with
// the same sample in.
TEST_F(BrindlowTest, WithEverythingOffSamplesAndTypesPassUnchanged) {
    Graph g;
    ComPtr<IBaseFilter> before = Create(CLSID_SampleGrabber);
    ComPtr<SampleCollector> in(new SampleCollector);
    source_ = Pattern(32, 24, 400);
    g.Add(source_.Get(), u"Pattern");
    g.Add(before.Get(), u"Before");
    g.Add(filter_.Get(), u"Tracer");
    Interface<ISampleGrabber>(before.Get(), IID_ISampleGrabber)->SetCallback(in.Get(), 0);
    ASSERT_EQ(g.Connect(source_.Get(), before.Get()), S_OK);
    ASSERT_EQ(g.Connect(before.Get(), filter_.Get()), S_OK);
    g.AddCollector(collector_.Get(), filter_.Get());
    Play(g);

    const auto sent = in->Samples();
    const auto got = collector_->Samples();
    // 400 ms at 40 ms per frame gives 10.
    ASSERT_EQ(sent.size(), 10u);
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(got[i].bytes, sent[i].bytes) << i;
        EXPECT_EQ(got[i].hasTime, sent[i].hasTime);
        EXPECT_EQ(got[i].start, sent[i].start);
        EXPECT_EQ(got[i].stop, sent[i].stop);
    }
    AM_MEDIA_TYPE upstream{}, downstream{};
    PinOf(before.Get(), PINDIR_OUTPUT)->ConnectionMediaType(&upstream);
    PinOf(filter_.Get(), PINDIR_OUTPUT)->ConnectionMediaType(&downstream);
    EXPECT_TRUE(MediaTypesEqual(upstream, downstream));
    FreeMediaType(upstream);
    FreeMediaType(downstream);
    // Nothing was written to the default places.
    EXPECT_FALSE(std::filesystem::exists(Home("raw_data.dat")));
    EXPECT_FALSE(std::filesystem::exists(Home("sample_info.txt")));
}

TEST_F(BrindlowTest, WritesTheFiveFilesOfAKnownStream) {
    std::filesystem::create_directories(Home("trace"));
    ASSERT_EQ(settings_->SetRawDataOutput(1, "C:\\trace\\raw.dat"), S_OK);
    ASSERT_EQ(settings_->SetSampleInfoOutput(1, "C:\\trace\\info.txt"), S_OK);
    ASSERT_EQ(settings_->SetMediaFormatOutput(1, "C:\\trace\\format.dat"), S_OK);
    ASSERT_EQ(settings_->SetFrameRateOutput(1, "C:\\trace\\rate.txt"), S_OK);
    ASSERT_EQ(settings_->SetBmpOutput(1, "C:\\trace\\frame.bmp", 3), S_OK);
    Graph g;
    Build(g);
    Play(g);
    const auto got = collector_->Samples();
    ASSERT_EQ(got.size(), 10u);

    // Raw data: every byte that passed, in order.
    const auto passed = collector_->Bytes();
    // The raw file is the concatenation of every sample's bytes.
    EXPECT_EQ(Slurp(Home("trace/raw.dat")), std::string(passed.begin(), passed.end()));

    // One line per sample; the first differs from whatever ended before.
    std::istringstream lines(Slurp(Home("trace/info.txt")));
    std::string line;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line)) << i;
        const long length = static_cast<long>(got[i].bytes.size());
        // The previous end time for sample 0 may come from a stream of an earlier test, so either
        // form of the line is allowed. pop_back strips the newline that SampleInfoLine appends.
        if (i == 0) {  // the end before it is that of any earlier stream of the process
            std::string plain = SampleInfoLine(0, length, got[0].start, got[0].stop, got[0].start);
            plain.pop_back();
            EXPECT_TRUE(line == plain || line == plain + " ***Attention***") << line;
            continue;
        }
        // Each later sample starts where the previous one stopped, so its line carries no mark and
        // is built with the previous stop as its last argument.
        const bool joined = got[i].start == got[i - 1].stop;
        EXPECT_TRUE(joined);
        EXPECT_EQ(line + "\n", SampleInfoLine(static_cast<int>(i), length, got[i].start, got[i].stop, got[i - 1].stop));
    }
    EXPECT_FALSE(std::getline(lines, line));

    // The format block of the connection, once per setting.
    AM_MEDIA_TYPE mt{};
    PinOf(filter_.Get(), PINDIR_INPUT)->ConnectionMediaType(&mt);
    // The file holds exactly the format block. Writing it switches the setting off but keeps the
    // path, so it is written once per setting.
    EXPECT_EQ(Slurp(Home("trace/format.dat")), std::string(reinterpret_cast<char*>(mt.pbFormat), mt.cbFormat));
    int on = 1;
    char path[kTracerPathChars];
    settings_->GetMediaFormatOutput(&on, path);
    EXPECT_EQ(on, 0);
    EXPECT_STREQ(path, "C:\\trace\\format.dat");

    EXPECT_TRUE(std::regex_match(Slurp(Home("trace/rate.txt")), std::regex(R"(Actual sample rate is : \d+\.\d{3})")));

    // The bitmap holds frame 3 (the pattern's frame number is in its first bytes).
    const std::string bmp = Slurp(Home("trace/frame.bmp"));
    // The bitmap is built from frame 3. Byte 54 is the first pixel byte, after the 14-byte file
    // header and the 40-byte info header.
    const auto expected = BitmapFile(mt, got[3].bytes);
    ASSERT_TRUE(expected);
    EXPECT_EQ(bmp, std::string(expected->begin(), expected->end()));
    EXPECT_EQ(static_cast<std::uint8_t>(bmp[54]), 3);
    FreeMediaType(mt);

    // A new streaming run writes the bitmap again (once).
    std::filesystem::remove(Home("trace/frame.bmp"));
    LONGLONG zero = 0;
    g.builder.As<IMediaSeeking>()->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    Play(g);
    EXPECT_EQ(Slurp(Home("trace/frame.bmp")), std::string(expected->begin(), expected->end()));
}

// With bitmap output on, CheckInputType accepts only RGB24 and RGB32 and fails with E_FAIL for the
// others.
TEST_F(BrindlowTest, BitmapOutputTakesOnlyRgb24AndRgb32) {
    ASSERT_EQ(settings_->SetBmpOutput(1, "C:\\sample.bmp", 0), S_OK);
    struct Case {
        CMediaType type;
        HRESULT hr;
    } cases[] = {
        {MakeRgbVideoType(8, 8, 24, UNITS / 25), S_OK},
        {MakeRgbVideoType(8, 8, 32, UNITS / 25), S_OK},
        {MakeRgbVideoType(8, 8, 16, UNITS / 25), E_FAIL},
        {MakeAudioType(MakePcmWaveFormat(8000, 1, 16)), E_FAIL},
    };
    // Forces the 16-bit case to the RGB555 subtype.
    cases[2].type.subtype = MEDIASUBTYPE_RGB555;
    for (Case& c : cases) EXPECT_EQ(tracer_->CheckInputType(&c.type), c.hr);
    // The input pin refuses the connection.
    EXPECT_EQ(PinOf(filter_.Get(), PINDIR_INPUT)->QueryAccept(&cases[2].type), S_FALSE);
    // Turning bitmap output off lifts the restriction.
    settings_->SetBmpOutput(0, "C:\\sample.bmp", 0);
    EXPECT_EQ(tracer_->CheckInputType(&cases[2].type), S_OK);
}

TEST_F(BrindlowTest, DefaultsAndNullPaths) {
    struct Getter {
        HRESULT (IBrindlowSettings::*get)(int*, char*);
        const char* path;
    } getters[] = {
        {&IBrindlowSettings::GetRawDataOutput, "C:\\raw_data.dat"},
        {&IBrindlowSettings::GetSampleInfoOutput, "C:\\sample_info.txt"},
        {&IBrindlowSettings::GetMediaFormatOutput, "C:\\format.dat"},
        {&IBrindlowSettings::GetFrameRateOutput, "C:\\framerate.txt"},
    };
    // Each getter is called through a member pointer. It reports the setting off with its default
    // path, and it fails when the path buffer is null.
    for (const Getter& g : getters) {
        int on = 1;
        char path[kTracerPathChars] = {};
        EXPECT_EQ((settings_.Get()->*g.get)(&on, path), S_OK);
        EXPECT_EQ(on, 0);
        EXPECT_STREQ(path, g.path);
        EXPECT_EQ((settings_.Get()->*g.get)(&on, nullptr), E_FAIL);
    }
    int on = 1, index = 5;
    char path[kTracerPathChars];
    EXPECT_EQ(settings_->GetBmpOutput(&on, path, &index), S_OK);
    EXPECT_STREQ(path, "C:\\sample.bmp");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(settings_->SetRawDataOutput(1, nullptr), E_FAIL);
    EXPECT_EQ(settings_->SetBmpOutput(1, nullptr, 2), E_FAIL);
    // A path under "C:\" maps to the same relative path under HOME.
    EXPECT_EQ(TracerNativePath("C:\\trace\\raw.dat"), Home("trace/raw.dat"));
    // An over-long path is cut to 259 bytes.
    const std::string longPath(400, 'a');
    settings_->SetFrameRateOutput(1, longPath.c_str());
    settings_->GetFrameRateOutput(&on, path);
    EXPECT_EQ(std::string(path), longPath.substr(0, 259));
}

// Neither path can be opened; the stream still passes all 10 samples, and no folder is created.
TEST_F(BrindlowTest, APathThatCannotBeOpenedIsSkipped) {
    ASSERT_EQ(settings_->SetRawDataOutput(1, "/nonexistent-folder/raw.dat"), S_OK);
    ASSERT_EQ(settings_->SetSampleInfoOutput(1, "C:\\missing\\info.txt"), S_OK);
    Graph g;
    Build(g);
    Play(g);
    EXPECT_EQ(collector_->Count(), 10u);
    EXPECT_FALSE(std::filesystem::exists(Home("missing")));
}

TEST_F(BrindlowTest, ClearTimeRemovesTheTimeStamps) {
    settings_->SetClearTime(1);
    Graph g;
    Build(g);
    Play(g);
    ASSERT_EQ(collector_->Count(), 10u);
    for (const auto& s : collector_->Samples()) EXPECT_FALSE(s.hasTime);
}

// With block set, the endless stream delivers nothing. WaitQuiet waits for 300 ms with no new
// sample, up to 2 s. Releasing lets at least 3 through; the stream is then blocked again before
// Stop.
TEST_F(BrindlowTest, StallHoldsTheStreamUntilReleasedAndStopEndsIt) {
    settings_->SetBlock(1);
    Graph g;
    Build(g, 0);  // endless
    ASSERT_EQ(g.control->Run(), S_OK);
    collector_->WaitQuiet(300ms, 2s);
    EXPECT_EQ(collector_->Count(), 0u);
    settings_->SetBlock(0);
    EXPECT_TRUE(collector_->WaitForSamples(3, 60s));
    settings_->SetBlock(1);
    // Stop releases the stalled streaming thread.
    auto stop = std::async(std::launch::async, [&] { return g.control->Stop(); });
    ASSERT_EQ(stop.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(stop.get(), S_OK);
    int block = 1;
    settings_->GetBlock(&block);
    EXPECT_EQ(block, 0);
}

// In step mode one sample is delivered and the next is held; each StepSample releases exactly one
// more. Stop clears step mode.
TEST_F(BrindlowTest, SingleStepReleasesOneSampleAndStopReturnsPromptly) {
    settings_->SetStepMode(1);
    Graph g;
    Build(g, 0);
    ASSERT_EQ(g.control->Run(), S_OK);
    ASSERT_TRUE(collector_->WaitForSamples(1, 60s));
    collector_->WaitQuiet(200ms, 2s);
    EXPECT_EQ(collector_->Count(), 1u);  // held after delivery
    settings_->StepSample();
    ASSERT_TRUE(collector_->WaitForSamples(2, 60s));
    collector_->WaitQuiet(200ms, 2s);
    EXPECT_EQ(collector_->Count(), 2u);

    auto stop = std::async(std::launch::async, [&] { return g.control->Stop(); });
    ASSERT_EQ(stop.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(stop.get(), S_OK);
    int step = 1;
    settings_->GetStepMode(&step);
    EXPECT_EQ(step, 0);
}

// The view exists once Build has added the tracer to a graph, and it is hidden until the stream
// starts.
TEST_F(BrindlowTest, TheWindowShowsTheStreamAndItsMenuDrivesTheGraph) {
    Graph g;
    Build(g, 400);
    FakeView* view = LastView();
    ASSERT_NE(view, nullptr);
    int visible = 1;
    settings_->IsTracerWindowVisible(&visible);
    EXPECT_EQ(visible, 0);

    // Each of the 10 samples waits 100 ms, so the run lasts at least 900 ms.
    view->control->SetDelay(100);  // "Speed high"
    const auto begin = std::chrono::steady_clock::now();
    view->control->Run();
    ASSERT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
    // Ten samples, each held 100 ms by the window.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 900ms);
    ASSERT_TRUE(testwait::WaitUntil([&] {
        std::lock_guard lock(view->mutex);
        return view->last.samples == "10";
    }));
    {
        std::lock_guard lock(view->mutex);
        EXPECT_EQ(view->shownTopmost, 1);
        // 0x900 is 2304 bytes, which is 32 x 24 x 3. The end time 0.4 is in seconds.
        EXPECT_EQ(view->last.actualSize, "0X00000900");  // 32 x 24 x 3
        EXPECT_EQ(view->last.streamId, "Media");
        EXPECT_EQ(view->last.endTime, "0.4000000");
        EXPECT_EQ(view->last.progress, 100);
    }
    settings_->IsTracerWindowVisible(&visible);
    EXPECT_EQ(visible, 1);
    settings_->ShowTracerWindow(0);
    settings_->IsTracerWindowVisible(&visible);
    EXPECT_EQ(visible, 0);

    // The view's menu commands drive the graph. Once paused, the tracer reports filter state 1.
    view->control->Stop();
    OAFilterState state = State_Running;
    g.control->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped);
    view->control->Pause();
    g.control->GetState(0, &state);
    EXPECT_EQ(state, State_Paused);
    int filterState = -1;
    output_->GetFilterState(&filterState);
    EXPECT_EQ(filterState, 1);
    view->control->Stop();
}

// The output type can be set only while stopped. Running returns E_UNEXPECTED.
TEST_F(BrindlowTest, OutputTypeIsChosenOnlyWhileStoppedAndOnlyWhenBothSidesTakeIt) {
    Graph g;
    Build(g);
    AM_MEDIA_TYPE current{};
    PinOf(filter_.Get(), PINDIR_INPUT)->ConnectionMediaType(&current);

    ASSERT_EQ(g.control->Run(), S_OK);
    EXPECT_EQ(output_->SetOutputType(&current), E_UNEXPECTED);
    g.control->Stop();

    // The pattern source cannot give audio: box, refusal, stored type unchanged.
    CMediaType audio = MakeAudioType(MakePcmWaveFormat(8000, 1, 16));
    // A type the upstream filter cannot give is refused with one message box, and the stored type
    // stays empty (GUID_NULL major type).
    EXPECT_EQ(output_->SetOutputType(&audio), VFW_E_TYPE_NOT_ACCEPTED);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, u"Upstream filter cannot provide this type");
    EXPECT_EQ(boxes_.Boxes()[0].caption, u"Format Selection");
    const AM_MEDIA_TYPE* chosen = nullptr;
    output_->GetOutputType(&chosen);
    EXPECT_EQ(chosen->majortype, GUID_NULL);

    // The connection's own type is taken; then only it passes the input.
    EXPECT_EQ(output_->SetOutputType(&current), S_OK);
    output_->GetOutputType(&chosen);
    EXPECT_TRUE(MediaTypesEqual(*chosen, current));
    CMediaType other = MakeRgbVideoType(64, 48, 24, UNITS / 25);
    EXPECT_EQ(tracer_->CheckInputType(&other), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(PinOf(filter_.Get(), PINDIR_OUTPUT)->QueryAccept(&other), S_FALSE);
    const std::size_t before = collector_->Count();
    Play(g);
    // The earlier run may already have delivered some samples, so the count is compared with the
    // count before this play.
    EXPECT_GE(collector_->Count(), before + 9);
    // A null type clears the choice and lifts the restriction.
    EXPECT_EQ(output_->SetOutputType(nullptr), S_OK);
    EXPECT_EQ(tracer_->CheckInputType(&other), S_OK);

    ComPtr<IPin> upstream;
    output_->GetUpstreamPin(upstream.ReleaseAndGetAddressOf());
    EXPECT_EQ(upstream.Get(), PinOf(source_.Get(), PINDIR_OUTPUT).Get());
    FreeMediaType(current);
}

// With NoSeeking set, the output pin answers E_NOTIMPL for both seeking interfaces. Clearing it
// restores them.
TEST_F(BrindlowTest, OutputPinHidesSeekingOnRequest) {
    Graph g;
    Build(g);
    ComPtr<IPin> out = PinOf(filter_.Get(), PINDIR_OUTPUT);
    ComPtr<IMediaSeeking> seeking;
    EXPECT_EQ(out->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress()), S_OK);
    settings_->SetNoSeeking(1);
    EXPECT_EQ(out->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress()), E_NOTIMPL);
    EXPECT_EQ(out->QueryInterface(IID_IMediaPosition, seeking.ReleaseAndGetVoidAddress()), E_NOTIMPL);
    settings_->SetNoSeeking(0);
    EXPECT_EQ(out->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress()), S_OK);
}

// Without a connected input, both position tools fail and show one box each with the filter's
// caption.
TEST_F(BrindlowTest, GraphToolsReportInBoxes) {
    Graph g;
    g.Add(filter_.Get(), u"Tracer");
    settings_->ShowPosition();
    settings_->ResetPosition();
    ASSERT_EQ(boxes_.Count(), 2u);
    EXPECT_EQ(boxes_.Texts()[0], u"Failed: Input pin not connected!");
    EXPECT_EQ(boxes_.Texts()[1], u"Failed: Input pin not connected!");
    EXPECT_EQ(boxes_.Boxes()[0].caption, u"Filter Tracer");
    boxes_.Clear();

    source_ = Pattern(32, 24, 2000);
    g.Add(source_.Get(), u"Pattern");
    ASSERT_EQ(g.Connect(source_.Get(), filter_.Get()), S_OK);
    g.AddCollector(collector_.Get(), filter_.Get());
    settings_->ShowPosition();
    settings_->ResetPosition();
    settings_->ResetGraph();
    const auto texts = boxes_.Texts();
    ASSERT_EQ(texts.size(), 3u);
    // Positions are in 100 ns units, so the 2000 ms source gives 20,000,000 for stop and duration.
    EXPECT_EQ(texts[0], FormatW("Current Position: %10d\nStop    Position: %10d\nTotal   Duration: %10d", 0, 20000000, 20000000));
    EXPECT_EQ(texts[1], u"Media position reset succeeded!");
    EXPECT_EQ(texts[2], u"Graph reset succeeded!");

    // A filter added by class id joins the graph.
    ComPtr<IEnumFilters> before;
    // Counts the filters now in the graph, releasing each one it enumerates.
    auto count = [&] {
        ComPtr<IEnumFilters> e;
        g.builder->EnumFilters(e.ReleaseAndGetAddressOf());
        int n = 0;
        IBaseFilter* f = nullptr;
        while (e->Next(1, &f, nullptr) == S_OK) {
            f->Release();
            ++n;
        }
        return n;
    };
    const int n = count();
    // A class id string adds one filter. Text that is not a class id fails and adds nothing.
    EXPECT_EQ(settings_->AddFilter(GuidToString(CLSID_NullRenderer).c_str()), S_OK);
    EXPECT_EQ(count(), n + 1);
    EXPECT_EQ(settings_->AddFilter("{not a class id}"), E_FAIL);
    EXPECT_EQ(count(), n + 1);

    ComPtr<IFilterGraph> graph;
    // The tracer reports the same graph object it was added to.
    Interface<IBrindlowGraphInfo>(filter_.Get(), IID_IBrindlowGraphInfo)->GetGraph(graph.ReleaseAndGetAddressOf());
    EXPECT_EQ(static_cast<IUnknown*>(graph.Get()), static_cast<IUnknown*>(g.builder.As<IFilterGraph>().Get()));
}

// One record holds a merit of 0x600000. The second record's filter data is only six bytes long.
TEST_F(BrindlowTest, MeritIsReadAndWrittenInTheFilterRecord) {
    const CLSID clsid = MakeGuid(0x11112222, 0x3333, 0x4444, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC);
    const CLSID shortOne = MakeGuid(0x11112222, 0x3333, 0x4444, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCD);
    ASSERT_EQ(com::UpdateRegistry([&](com::RegistryData& reg) {
                  com::FilterRecord r;
                  r.clsid = clsid;
                  r.name = u"Test Filter";
                  r.merit = 0x600000;
                  com::RegisterFilter(reg, r);
                  const std::string key = com::FilterInstanceKey(CLSID_LegacyAmFilterCategory, shortOne);
                  reg.Set(key, "FriendlyName", com::RegistryValue::String("Short"));
                  reg.Set(key, "FilterData", com::RegistryValue::Binary({2, 0, 0, 0, 0x00, 0x00}));
                  return true;
              }),
              S_OK);
    const std::string text = GuidToString(clsid);
    int merit = 0;
    char name[kTracerPathChars];
    EXPECT_EQ(settings_->GetFilterMerit(text.c_str(), &merit), S_OK);
    EXPECT_EQ(merit, 0x600000);
    EXPECT_EQ(settings_->GetFilterName(text.c_str(), name), S_OK);
    EXPECT_STREQ(name, "Test Filter");
    const auto before = com::ReadRegistry().Get(com::FilterInstanceKey(CLSID_LegacyAmFilterCategory, clsid), "FilterData");
    // Setting the merit rewrites the value in place, so the filter data keeps its size.
    EXPECT_EQ(settings_->SetFilterMerit(text.c_str(), 0x800000), S_OK);
    EXPECT_EQ(settings_->GetFilterMerit(text.c_str(), &merit), S_OK);
    EXPECT_EQ(merit, 0x800000);
    const auto after = com::ReadRegistry().Get(com::FilterInstanceKey(CLSID_LegacyAmFilterCategory, clsid), "FilterData");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->bytes.size(), before->bytes.size());

    // A record too short to hold a merit, an unknown class, a bad text.
    const std::string shortText = GuidToString(shortOne);
    // The short record fails both reading and writing of the merit and stays six bytes long, while
    // its name can still be read.
    EXPECT_EQ(settings_->GetFilterMerit(shortText.c_str(), &merit), E_FAIL);
    EXPECT_EQ(settings_->SetFilterMerit(shortText.c_str(), 1), E_FAIL);
    EXPECT_EQ(com::ReadRegistry().Get(com::FilterInstanceKey(CLSID_LegacyAmFilterCategory, shortOne), "FilterData")->bytes.size(), 6u);
    EXPECT_EQ(settings_->GetFilterName(shortText.c_str(), name), S_OK);
    EXPECT_EQ(settings_->GetFilterMerit("{00000000-0000-0000-0000-000000000001}", &merit), E_FAIL);
    EXPECT_EQ(settings_->GetFilterName("nonsense", name), E_FAIL);
}

TEST_F(BrindlowTest, PagesAreNamedInOrder) {
    auto pages = Interface<ISpecifyPropertyPages>(filter_.Get(), IID_ISpecifyPropertyPages);
    CAUUID ids;
    ASSERT_EQ(pages->GetPages(&ids), S_OK);
    ASSERT_EQ(ids.cElems, 3u);
    EXPECT_EQ(ids.pElems[0], CLSID_GraphInfoPropertyPage);
    EXPECT_EQ(ids.pElems[1], CLSID_BrindlowPropertyPage);
    EXPECT_EQ(ids.pElems[2], CLSID_MyOutputPropertyPage);
    CoTaskMemFree(ids.pElems);
}

// Loads the built plugin, registers it, and creates the filter by class id. It has two pins, and
// its merit is recorded as MERIT_DO_NOT_USE.
TEST(BrindlowPlugin, TheFilterIsCreatedByItsClassId) {
    ScopedRegistry registry;
    dshow::RegisterPlatformClasses();
    DynamicLibrary lib;
    ASSERT_TRUE(lib.Load(ProgramDir() + "/Brindlow.so")) << lib.Error();
    auto reg = lib.ResolveAs<PFN_DllRegisterServer>("DllRegisterServer");
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg(), S_OK);
    ComPtr<IBaseFilter> f = Create(CLSID_Brindlow);
    ASSERT_TRUE(f);
    ComPtr<IBrindlowSettings> settings;
    EXPECT_EQ(f->QueryInterface(IID_IBrindlowSettings, settings.ReleaseAndGetVoidAddress()), S_OK);
    EXPECT_EQ(PinCount(f.Get()), 2);
    DWORD merit = 0;
    EXPECT_EQ(com::GetFilterMerit(CLSID_Brindlow, &merit), S_OK);
    EXPECT_EQ(merit, MERIT_DO_NOT_USE);
}

}  // namespace
