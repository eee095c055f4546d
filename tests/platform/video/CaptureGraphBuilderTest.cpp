// The capture graph builder on a synthetic camera and the ALSA capture filter.
#include <gtest/gtest.h>

#include "platform/dshow/EventCodes.h"
#include "platform/dshow/GraphFixture.h"
#include "platform/dshow/InfTee.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/NullRenderer.h"
#include "platform/sound/AudioCaptureFilter.h"
#include "platform/sound/AudioRenderer.h"
#include "platform/sound/SoundDevices.h"
#include "platform/com/Categories.h"
#include "platform/com/DeviceEnumerator.h"
#include "platform/video/CaptureGraphBuilder.h"
#include "platform/video/V4l2CaptureFilter.h"
#include "platform/dshow/WriterInterfaces.h"
#include "platform/media/MediaPlatform.h"
#include "support/DecodedMedia.h"
#include "support/AlsaFileDevice.h"
#include "support/SyntheticCamera.h"

namespace {

class CaptureGraphBuilderTest : public GraphFixture {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        sound::RegisterSoundDevices();
        video::RegisterCaptureGraphBuilder();
        ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                                   builder_.ReleaseAndGetVoidAddress()),
                  S_OK);
        // A builder takes a graph only once, so the second call must fail with E_UNEXPECTED.
        ASSERT_EQ(builder_->SetFiltergraph(graph_.Get()), S_OK);
        EXPECT_EQ(builder_->SetFiltergraph(graph_.Get()), E_UNEXPECTED);
    }
    void TearDown() override {
        // The builder is released before the fixture tears the graph down.
        builder_.Reset();
        GraphFixture::TearDown();
    }
    ComPtr<IBaseFilter> AddCamera() {
        ComPtr<IBaseFilter> cam;
        EXPECT_EQ(CreateSyntheticCamera(IID_IBaseFilter, cam.ReleaseAndGetVoidAddress()), S_OK);
        // A null name lets the graph choose one.
        EXPECT_TRUE(SUCCEEDED(graph_->AddFilter(cam.Get(), nullptr)));
        return cam;
    }
    // Returns the first video compressor whose friendly name equals name, bound as a filter. A
    // missing enumerator, an empty category or no match gives nullptr.
    static ComPtr<IBaseFilter> CompressorNamed(const char16_t* name) {
        ComPtr<ICreateDevEnum> devEnum;
        CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, devEnum.ReleaseAndGetVoidAddress());
        ComPtr<IEnumMoniker> e;
        if (!devEnum || devEnum->CreateClassEnumerator(CLSID_VideoCompressorCategory, e.ReleaseAndGetAddressOf(), 0) != S_OK) return nullptr;
        IMoniker* m = nullptr;
        while (e->Next(1, &m, nullptr) == S_OK) {
            // Attach takes over Next's reference, so each moniker is released when the loop moves
            // on.
            auto moniker = ComPtr<IMoniker>::Attach(m);
            ComPtr<IPropertyBag> bag;
            PropertyValue v;
            moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress());
            if (!bag || bag->Read(u"FriendlyName", &v) != S_OK || !v.Text() || *v.Text() != name) continue;
            ComPtr<IBaseFilter> f;
            moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, f.ReleaseAndGetVoidAddress());
            return f;
        }
        return nullptr;
    }
    static long Rendered(IBaseFilter* f) {
        return static_cast<CNullRenderer*>(static_cast<CBaseFilter*>(f))->RenderedCount();
    }
    ComPtr<ICaptureGraphBuilder2> builder_;
};

TEST_F(CaptureGraphBuilderTest, PreviewAndCaptureShareTheCapturePinThroughATee) {
    ComPtr<IBaseFilter> cam = AddCamera();
    ComPtr<IBaseFilter> preview = Add(CLSID_NullRenderer, u"Preview");
    ComPtr<IBaseFilter> capture = Add(CLSID_NullRenderer, u"Capture");
    // Preview is rendered first and capture second, from the same camera. The lookup below
    // requires the builder to have added a filter named "Smart Tee" while doing so.
    ASSERT_EQ(builder_->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, cam.Get(), nullptr, preview.Get()), S_OK);
    ASSERT_EQ(builder_->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, cam.Get(), nullptr, capture.Get()), S_OK);
    // A third stream of the same kind has nowhere to come from but the tee.
    ComPtr<IBaseFilter> tee;
    ASSERT_EQ(graph_->FindFilterByName(u"Smart Tee", tee.ReleaseAndGetAddressOf()), S_OK);
    // Audio is not what the camera has.
    EXPECT_TRUE(FAILED(builder_->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, cam.Get(), nullptr, nullptr)));

    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    // Downcasts through CBaseFilter reach the renderers' frame counters.
    auto* p = static_cast<CBaseRenderer*>(static_cast<CBaseFilter*>(preview.Get()));
    auto* c = static_cast<CBaseRenderer*>(static_cast<CBaseFilter*>(capture.Get()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 10 ms until both renderers have at least three frames or 60 seconds pass. The
    // checks that follow report which one fell short.
    while ((p->RenderedCount() < 3 || c->RenderedCount() < 3) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(p->RenderedCount(), 3);
    EXPECT_GE(c->RenderedCount(), 3);
    control_->Stop();
}

TEST_F(CaptureGraphBuilderTest, FindInterfaceOnPinsAndAlongTheStream) {
    ComPtr<IBaseFilter> cam = AddCamera();
    ComPtr<IBaseFilter> sink = Add(CLSID_NullRenderer, u"Sink");
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(builder_->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, cam.Get(), IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()), S_OK);
    ComPtr<IPin> pin;
    ASSERT_EQ(builder_->FindPin(cam.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, TRUE, 0, pin.ReleaseAndGetAddressOf()), S_OK);
    // The stream configuration found by category is the same object as the capture pin found by
    // FindPin.
    EXPECT_EQ(static_cast<IUnknown*>(config.Get()), static_cast<IUnknown*>(pin.As<IAMStreamConfig>().Get()));
    // No preview pin and nothing connected: nothing to find.
    EXPECT_EQ(builder_->FindInterface(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, cam.Get(), IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()), E_NOINTERFACE);
    EXPECT_EQ(builder_->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, cam.Get(), IID_IAMCrossbar, config.ReleaseAndGetVoidAddress()), E_NOINTERFACE);
    // Once the sink is connected, a search can walk along the stream from it.
    ASSERT_EQ(builder_->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, cam.Get(), nullptr, sink.Get()), S_OK);
    // From the renderer, the camera's stream configuration lies upstream only.
    EXPECT_EQ(builder_->FindInterface(&LOOK_UPSTREAM_ONLY, nullptr, sink.Get(), IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()), S_OK);
    // Nothing follows the renderer, so looking only downstream from it finds nothing.
    EXPECT_EQ(builder_->FindInterface(&LOOK_DOWNSTREAM_ONLY, nullptr, sink.Get(), IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()), E_NOINTERFACE);
}

TEST_F(CaptureGraphBuilderTest, AudioCaptureFromTheDeviceRendersTheTone) {
    AlsaFileDevice alsa(tmp_.Path().string());
    // Three seconds of tone become the device's capture input, and the renderer writes to the same
    // device's output file.
    const auto tone = MakeToneS16(22050, 2, 440.0, 3.0);
    alsa.SetCaptureData(tone);
    ComPtr<IBaseFilter> mic = Add(CLSID_AudioRecord, u"Microphone");
    ComPtr<IBaseFilter> speaker = Add(CLSID_DSoundRender, u"Speaker");
    ASSERT_EQ(builder_->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, mic.Get(), nullptr, speaker.Get()), S_OK);
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto* r = static_cast<sound::CAudioRenderer*>(static_cast<CBaseFilter*>(speaker.Get()));
    // 22050 frames written is one second at 22050 Hz, the 88200 bytes compared next. The loop
    // polls every 10 ms for up to 60 seconds.
    while (r->FramesWritten() < 22050 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    control_->Stop();
    const auto played = alsa.Played();
    ASSERT_GE(played.size(), 88200u);
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + 88200, tone.begin()));
    // Beyond the end of its input file the device reads whatever it has; measure the part that came from the file.
    const std::vector<std::uint8_t> first(played.begin(), played.begin() + 88200);
    EXPECT_NEAR(MeasureFrequencyS16(first, 22050, 2), 440.0, 2.0);
}

TEST_F(CaptureGraphBuilderTest, MissingCameraFailsThePauseWithAReason) {
    HRESULT hr = S_OK;
    // A path with no device behind it still yields a filter. The failure only shows when the
    // device is opened.
    auto* camera = new video::CV4l2CaptureFilter("/dev/no-such-video", nullptr, &hr);
    ComPtr<IBaseFilter> cam = Hold(camera);
    ASSERT_TRUE(SUCCEEDED(graph_->AddFilter(cam.Get(), u"Camera")));
    ComPtr<IBaseFilter> sink = Add(CLSID_NullRenderer, u"Sink");
    // Unopened, it offers the usual picture: 320 x 240 RGB24 at 25 frames a second.
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(builder_->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, cam.Get(), IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()), S_OK);
    AM_MEDIA_TYPE* pmt = nullptr;
    ASSERT_EQ(config->GetFormat(&pmt), S_OK);
    EXPECT_EQ(pmt->subtype, MEDIASUBTYPE_RGB24);
    auto header = BitmapHeaderFromBlock(pmt->formattype, FormatBytes(*pmt));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->biWidth, 320);
    // A new size and frame rate are taken before connecting.
    CMediaType wanted = MakeRgbVideoType(160, 120, 24, UNITS / 10);
    EXPECT_EQ(config->SetFormat(&wanted), S_OK);
    DeleteMediaType(pmt);
    ASSERT_EQ(config->GetFormat(&pmt), S_OK);
    EXPECT_EQ(BitmapHeaderFromBlock(pmt->formattype, FormatBytes(*pmt))->biWidth, 160);
    DeleteMediaType(pmt);
    ASSERT_EQ(builder_->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, cam.Get(), nullptr, sink.Get()), S_OK);
    // Pausing opens the device, which fails, and the filter keeps the reason.
    EXPECT_TRUE(FAILED(control_->Pause()));
    EXPECT_EQ(camera->LastError(), "no such device");
    control_->Stop();
}

TEST_F(CaptureGraphBuilderTest, CaptureToAviWritesBothStreams) {
    media::RegisterMediaPlatform();
    AlsaFileDevice alsa(tmp_.Path().string());
    const auto tone = MakeToneS16(22050, 2, 440.0, 4.0);
    alsa.SetCaptureData(tone);
    ComPtr<IBaseFilter> cam = AddCamera();
    ComPtr<IBaseFilter> mic = Add(CLSID_AudioRecord, u"Microphone");
    const std::string path = tmp_.File("capture.avi");
    const WString file = FromUtf8(path);
    ComPtr<IBaseFilter> mux;
    ComPtr<IFileSinkFilter> sink;
    // For the AVI subtype the builder adds a mux and a file writer to the graph, named as looked
    // up below, and returns both.
    ASSERT_EQ(builder_->SetOutputFileName(&MEDIASUBTYPE_Avi, file.c_str(), mux.ReleaseAndGetAddressOf(), sink.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(mux && sink);
    ComPtr<IBaseFilter> found;
    EXPECT_EQ(graph_->FindFilterByName(u"Mux", found.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(graph_->FindFilterByName(u"File Writer", found.ReleaseAndGetAddressOf()), S_OK);
    auto config = mux.As<IConfigAviMux>();
    ASSERT_TRUE(config);
    // These mux settings are made before any stream is connected to it.
    EXPECT_EQ(config->SetOutputCompatibilityIndex(TRUE), S_OK);
    EXPECT_EQ(config->SetMasterStream(1), S_OK);
    // The picture goes through the compressor the settings name by default.
    ComPtr<IBaseFilter> compressor = CompressorNamed(u"Microsoft MPEG-4 Video Codec V3");
    // The test stops here if no compressor with that friendly name is registered.
    ASSERT_TRUE(compressor);
    ASSERT_TRUE(SUCCEEDED(graph_->AddFilter(compressor.Get(), u"Compressor")));
    // Video goes from the camera through the compressor into the mux. Audio goes straight from the
    // microphone to the mux.
    ASSERT_EQ(builder_->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, cam.Get(), compressor.Get(), mux.Get()), S_OK);
    ASSERT_EQ(builder_->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, mic.Get(), nullptr, mux.Get()), S_OK);
    auto* pin = static_cast<sound::CAudioCapturePin*>(static_cast<CBasePin*>(PinOf(mic.Get(), PINDIR_OUTPUT).Get()));
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Two seconds of 22050 Hz stereo 16-bit data is 2 × 88200 = 176400 bytes. The loop polls every
    // 10 ms for up to 60 seconds.
    while (pin->BytesCaptured() < 2 * 88200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    control_->Stop();
    ASSERT_GE(pin->BytesCaptured(), 2u * 88200);
    graph_.Reset();  // the writer lets go of the file
    const fixtures::DecodedMedia avi = fixtures::DecodeMedia(path);
    ASSERT_TRUE(avi.ok);
    EXPECT_EQ(avi.CountOf("video"), 1);
    for (const auto& stream : avi.streams)
        if (stream.type == "video") EXPECT_EQ(stream.width, 320);
    EXPECT_EQ(avi.CountOf("audio"), 1);
    EXPECT_EQ(avi.sampleRate, 22050);
    EXPECT_EQ(avi.channels, 2);
    // The first two seconds are the device's input file, sample for sample (past its
    // end the device reads whatever it has, and a slow machine may get there before the stop).
    ASSERT_GE(avi.AudioSeconds(), 2.0);
    fixtures::DecodedMedia firstTwo = avi;
    // 2 s × 22050 frames × 2 channels = 88200 samples, and only those are compared.
    firstTwo.samples.resize(2 * 22050 * 2);
    std::vector<std::int16_t> expected(firstTwo.samples.size());
    // Rebuilds signed 16-bit samples from the tone's little-endian byte pairs, in the same order
    // as the decoded samples.
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::int16_t>(tone[2 * i] | tone[2 * i + 1] << 8);
    EXPECT_EQ(firstTwo.samples, expected);
    // 4.4 Hz is 1% of 440.
    EXPECT_NEAR(fixtures::ToneFrequency(firstTwo, 0), 440.0, 4.4);
}

TEST_F(CaptureGraphBuilderTest, OutputFileNeedsAKnownContainer) {
    ComPtr<IBaseFilter> mux;
    // WAVE is not an accepted container. The call returns E_INVALIDARG with no mux, and a filter
    // count of 0 shows nothing was added to the graph.
    EXPECT_EQ(builder_->SetOutputFileName(&MEDIASUBTYPE_WAVE, u"/tmp/x.wav", mux.ReleaseAndGetAddressOf(), nullptr), E_INVALIDARG);
    EXPECT_EQ(mux.Get(), nullptr);
    EXPECT_EQ(FilterCount(), 0);

}

}  // namespace
