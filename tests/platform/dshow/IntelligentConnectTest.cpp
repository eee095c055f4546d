// Intelligent connection: registered filters of merit MERIT_DO_NOT_USE
// (0x200000) or below are never inserted, a filter of higher merit is, and
// filters already in the graph come first, in the order they were added.
#include "GraphFixture.h"
#include "TestFilters.h"
#include "platform/com/InProcessClasses.h"
#include "platform/dshow/FilterRegistration.h"
#include "platform/dshow/MediaGuids.h"

namespace {

// An audio renderer class per merit under test.
template <int N>
class AudioSink : public CBaseRenderer {
public:
    // Each instantiation N gets its own function-local static CLSID, built once on first call,
    // that differs from the others only in its first field (offset by N), so AudioSink<1> to
    // AudioSink<4> register as four distinct classes.
    static const CLSID& Clsid() {
        static const CLSID id = MakeGuid(0x7A1E1000 + N, 0x5C3B, 0x4D2A, 0x8F, 0x10, 0x2B, 0x9C, 0x6D, 0x4E, 0x8A, 0x02);
        return id;
    }
    // Passes the per-N class id to CBaseRenderer, so each created filter reports the same class it
    // was registered under.
    AudioSink(IUnknown* outer, HRESULT* phr) : CBaseRenderer(Clsid(), "Audio sink", outer, phr) {}
    // Factory function named by the CFactoryTemplate entries below; the new object is handed to
    // the caller.
    static CUnknown* Create(IUnknown* outer, HRESULT* phr) { return new AudioSink(outer, phr); }
    // Accepts any audio major type, so the tone's PCM output can connect to every one of these
    // sinks and merit alone decides whether a search picks one.
    HRESULT CheckMediaType(const CMediaType* mt) override { return mt->majortype == MEDIATYPE_Audio ? S_OK : E_FAIL; }
    HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

// The single media type, audio/PCM, that the sink pin setup advertises.
const AMOVIESETUP_MEDIATYPE kPcm{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
// One rendered input pin (not output, neither zero nor many instances, no named peer filter or
// pin) with one media type.
const AMOVIESETUP_PIN kSinkPin[] = {{u"In", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &kPcm}};
// Three merits at or under the threshold: exactly MERIT_DO_NOT_USE as the boundary case, one below
// it, and zero as the lowest.
const AMOVIESETUP_FILTER kSetupExactly{&AudioSink<1>::Clsid(), u"Sink at 0x200000", MERIT_DO_NOT_USE, 1, kSinkPin};
const AMOVIESETUP_FILTER kSetupBelow{&AudioSink<2>::Clsid(), u"Sink below", MERIT_DO_NOT_USE - 1, 1, kSinkPin};
const AMOVIESETUP_FILTER kSetupZero{&AudioSink<3>::Clsid(), u"Sink at 0", 0, 1, kSinkPin};
// MERIT_NORMAL is above the threshold, so this sink is the one a search may insert.
const AMOVIESETUP_FILTER kSetupNormal{&AudioSink<4>::Clsid(), u"Sink normal", MERIT_NORMAL, 1, kSinkPin};

// Only these three low-merit classes are registered in SetUp; the normal class lives in its own
// array so a test can register it alone, making its presence the only difference between a failing
// and a succeeding Render.
CFactoryTemplate kLowTemplates[] = {
    {u"Sink at 0x200000", &AudioSink<1>::Clsid(), AudioSink<1>::Create, nullptr, &kSetupExactly},
    {u"Sink below", &AudioSink<2>::Clsid(), AudioSink<2>::Create, nullptr, &kSetupBelow},
    {u"Sink at 0", &AudioSink<3>::Clsid(), AudioSink<3>::Create, nullptr, &kSetupZero},
};
CFactoryTemplate kNormalTemplate[] = {
    {u"Sink normal", &AudioSink<4>::Clsid(), AudioSink<4>::Create, nullptr, &kSetupNormal},
};

class IntelligentConnectTest : public GraphFixture {
protected:
    // The base fixture runs first so the graph exists, then the low classes become creatable for
    // every test.
    void SetUp() override {
        GraphFixture::SetUp();
        // The count 3 must match the length of kLowTemplates.
        com::RegisterInProcessClasses(kLowTemplates, 3);
        // The same low merits in the registry file, as a plug-in writes them.
        ASSERT_EQ(RegisterFilterSetup(kSetupExactly, true), S_OK);
        // kSetupBelow is left out of the registry file and is creatable only in process; an ASSERT
        // failure here ends SetUp before the test body runs.
        ASSERT_EQ(RegisterFilterSetup(kSetupZero, true), S_OK);
    }
    // Unregisters both arrays whether or not the test registered kNormalTemplate, and does so
    // before the base teardown, so later tests start without these classes.
    void TearDown() override {
        com::UnregisterInProcessClasses(kLowTemplates, 3);
        com::UnregisterInProcessClasses(kNormalTemplate, 1);
        GraphFixture::TearDown();
    }
    // Returns filter names in enumeration order, which the tests compare against the order the
    // filters were added.
    std::vector<WString> Names() {
        std::vector<WString> names;
        ComPtr<IEnumFilters> e;
        graph_->EnumFilters(e.ReleaseAndGetAddressOf());
        IBaseFilter* f = nullptr;
        // Next hands out a referenced filter and stops the loop with any result other than S_OK;
        // the filter is released after its name is copied.
        while (e->Next(1, &f, nullptr) == S_OK) {
            FILTER_INFO info{};
            f->QueryFilterInfo(&info);
            // QueryFilterInfo returns a referenced graph pointer, which must be released here.
            if (info.pGraph) info.pGraph->Release();
            names.push_back(info.achName);
            f->Release();
        }
        return names;
    }
};

// With only low-merit sinks registered, Render must fail and add nothing, leaving the tone as the
// graph's single filter.
TEST_F(IntelligentConnectTest, RenderNeverInsertsFiltersOfMeritDoNotUseOrBelow) {
    ComPtr<IBaseFilter> tone = AddTone(100);
    EXPECT_EQ(graph_->Render(PinOf(tone.Get(), PINDIR_OUTPUT).Get()), VFW_E_CANNOT_RENDER);
    EXPECT_EQ(FilterCount(), 1);
    // Joining an output pin to itself is refused for direction.
    EXPECT_EQ(graph_->Connect(PinOf(tone.Get(), PINDIR_OUTPUT).Get(), PinOf(tone.Get(), PINDIR_OUTPUT).Get()), VFW_E_INVALID_DIRECTION);

    // The same search finds a registered filter above that merit.
    com::RegisterInProcessClasses(kNormalTemplate, 1);
    // The same Render now succeeds, and the graph holds exactly the tone and the normal sink, so
    // none of the low sinks was added with it.
    ASSERT_EQ(graph_->Render(PinOf(tone.Get(), PINDIR_OUTPUT).Get()), S_OK);
    EXPECT_EQ(Names(), (std::vector<WString>{u"Tone", u"Sink normal"}));
}

TEST_F(IntelligentConnectTest, FiltersInTheGraphComeFirstInTheOrderAdded) {
    com::RegisterInProcessClasses(kNormalTemplate, 1);
    ComPtr<IBaseFilter> tone = AddTone(100);
    // A video-only in-place filter is skipped, the audio one is used, then
    // the first renderer added.
    auto* videoOnly = new CRecordingInPlace(MEDIATYPE_Video);
    ComPtr<IBaseFilter> videoRef = Hold(videoOnly);
    auto* audio = new CRecordingInPlace(MEDIATYPE_Audio);
    ComPtr<IBaseFilter> audioRef = Hold(audio);
    ASSERT_EQ(graph_->AddFilter(videoRef.Get(), u"Video only"), S_OK);
    ASSERT_EQ(graph_->AddFilter(audioRef.Get(), u"Audio pass"), S_OK);
    // Two identical renderers: only the first added may be chosen.
    ComPtr<IBaseFilter> first = Add(CLSID_NullRenderer, u"First renderer");
    ComPtr<IBaseFilter> second = Add(CLSID_NullRenderer, u"Second renderer");

    ASSERT_EQ(graph_->Render(PinOf(tone.Get(), PINDIR_OUTPUT).Get()), S_OK);
    // 5 is the tone, the two in-place filters and the two renderers; the registered normal sink
    // was available but not added.
    EXPECT_EQ(FilterCount(), 5);  // nothing registered was added
    // Returns a null ComPtr for an unconnected pin; QueryPinInfo gives a referenced pFilter, which
    // Attach takes over without adding another reference.
    auto connectedTo = [](IBaseFilter* f, PIN_DIRECTION dir) {
        ComPtr<IPin> peer;
        if (FAILED(PinOf(f, dir)->ConnectedTo(peer.ReleaseAndGetAddressOf()))) return ComPtr<IBaseFilter>();
        PIN_INFO info{};
        peer->QueryPinInfo(&info);
        return ComPtr<IBaseFilter>::Attach(info.pFilter);
    };
    EXPECT_EQ(connectedTo(tone.Get(), PINDIR_OUTPUT).Get(), audioRef.Get());
    EXPECT_EQ(connectedTo(audioRef.Get(), PINDIR_OUTPUT).Get(), first.Get());
    // Neither the skipped video filter nor the second renderer was connected.
    EXPECT_FALSE(connectedTo(videoRef.Get(), PINDIR_INPUT));
    EXPECT_FALSE(connectedTo(second.Get(), PINDIR_INPUT));

    // And the graph runs to its end through them.
    ASSERT_EQ(control_->Run(), S_OK);
    long code = 0;
    EXPECT_EQ(events_->WaitForCompletion(5000, &code), S_OK);
    // Code 1 is EC_COMPLETE's value.
    EXPECT_EQ(code, 1);
    // 100 ms of tone in 20-ms samples is five samples through the audio filter.
    EXPECT_EQ(audio->Records().size(), 5u);
}

// A sink at exactly MERIT_DO_NOT_USE that is already in the graph is connected; a count of 2 shows
// nothing else was added.
TEST_F(IntelligentConnectTest, AFilterOfMeritDoNotUseIsUsedWhenAlreadyInTheGraph) {
    ComPtr<IBaseFilter> tone = AddTone(100);
    ComPtr<IBaseFilter> low = Add(AudioSink<1>::Clsid(), u"Low sink");
    ASSERT_EQ(graph_->Render(PinOf(tone.Get(), PINDIR_OUTPUT).Get()), S_OK);
    EXPECT_EQ(FilterCount(), 2);
}

TEST_F(IntelligentConnectTest, UniqueNamesAndFindByName) {
    ComPtr<IBaseFilter> a = Create(CLSID_NullRenderer);
    ComPtr<IBaseFilter> b = Create(CLSID_NullRenderer);
    ComPtr<IBaseFilter> c = Create(CLSID_NullRenderer);
    EXPECT_EQ(graph_->AddFilter(a.Get(), u"Renderer"), S_OK);
    // A clashing name still adds the filter, with a " 0001" suffix and a success code that flags
    // the duplicate.
    EXPECT_EQ(graph_->AddFilter(b.Get(), u"Renderer"), VFW_S_DUPLICATE_NAME);
    // A null name falls back to the filter's own name, as the expected "Null Renderer" shows.
    EXPECT_EQ(graph_->AddFilter(c.Get(), nullptr), S_OK);
    // A filter already in the graph is refused under any name.
    EXPECT_EQ(graph_->AddFilter(a.Get(), u"Again"), E_INVALIDARG);
    EXPECT_EQ(Names(), (std::vector<WString>{u"Renderer", u"Renderer 0001", u"Null Renderer"}));
    ComPtr<IBaseFilter> found;
    ASSERT_EQ(graph_->FindFilterByName(u"Renderer 0001", found.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(found.Get(), b.Get());
    EXPECT_EQ(graph_->FindFilterByName(u"Nobody", found.ReleaseAndGetAddressOf()), VFW_E_NOT_FOUND);
    EXPECT_EQ(graph_->RemoveFilter(b.Get()), S_OK);
    EXPECT_EQ(graph_->RemoveFilter(b.Get()), VFW_E_NOT_FOUND);
    FILTER_INFO info{};
    b->QueryFilterInfo(&info);
    // Removal clears the filter's graph pointer, so there is no reference here to release.
    EXPECT_EQ(info.pGraph, nullptr);
}

// A second direct connection is refused, Reconnect keeps the same peer, Disconnect is refused
// while running, and after Stop each side is disconnected on its own.
TEST_F(IntelligentConnectTest, ReconnectAndDisconnect) {
    ComPtr<IBaseFilter> tone = AddTone(100);
    ComPtr<IBaseFilter> null = Add(CLSID_NullRenderer, u"Null");
    ComPtr<IPin> out = PinOf(tone.Get(), PINDIR_OUTPUT), in = PinOf(null.Get(), PINDIR_INPUT);
    ASSERT_EQ(graph_->ConnectDirect(out.Get(), in.Get(), nullptr), S_OK);
    EXPECT_EQ(graph_->ConnectDirect(out.Get(), in.Get(), nullptr), VFW_E_ALREADY_CONNECTED);
    EXPECT_EQ(graph_->Reconnect(in.Get()), S_OK);
    ComPtr<IPin> peer;
    EXPECT_EQ(in->ConnectedTo(peer.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(peer.Get(), out.Get());
    ASSERT_EQ(control_->Run(), S_OK);
    EXPECT_EQ(graph_->Disconnect(in.Get()), VFW_E_NOT_STOPPED);
    control_->Stop();
    EXPECT_EQ(graph_->Disconnect(in.Get()), S_OK);
    EXPECT_EQ(graph_->Disconnect(out.Get()), S_OK);
    EXPECT_EQ(in->ConnectedTo(peer.ReleaseAndGetAddressOf()), VFW_E_NOT_CONNECTED);
}

}  // namespace
