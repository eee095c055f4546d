// The ALSA audio renderer and capture filter against real ALSA: the default
// device of the test configuration writes what it plays into a file and
// captures from another file.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <cmath>
#include <condition_variable>

#include "platform/com/Categories.h"
#include "platform/com/DeviceEnumerator.h"
#include "platform/dshow/CaptureInterfaces.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/GraphFixture.h"
#include "platform/dshow/SampleGrabber.h"
#include "platform/sound/AudioCaptureFilter.h"
#include "platform/sound/AudioRenderer.h"
#include "platform/sound/SoundDevices.h"
#include "support/AlsaFileDevice.h"

namespace {

// The samples of the test tone source (amplitude 0.5 of full scale).
std::vector<std::uint8_t> SourceTone(unsigned rate, unsigned channels, double frequency, std::size_t frames) {
    // Each frame takes two bytes per channel, and every channel gets the same little-endian 16-bit
    // sample.
    std::vector<std::uint8_t> out(frames * channels * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2.0 * M_PI * frequency / rate * static_cast<double>(i));
        // Scaled by 32767, the largest value is 0.5 × 32767 = 16383.5, which rounds to 16384: the
        // full-volume peak the volume cases expect.
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
        for (unsigned c = 0; c < channels; ++c) {
            out[(i * channels + c) * 2] = static_cast<std::uint8_t>(s & 0xFF);
            out[(i * channels + c) * 2 + 1] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
        }
    }
    return out;
}

// Collects the bytes of every sample the grabber passes.
class Collector final : public ISampleGrabberCB {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // AddRef and Release return fixed counts and never delete. The collector lives on the test's
    // stack, so each test clears the grabber's callback before the collector goes out of scope.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // With callback mode 1 the grabber calls BufferCB, so SampleCB only completes the interface.
    HRESULT SampleCB(double, IMediaSample*) override { return S_OK; }
    HRESULT BufferCB(double, BYTE* data, long length) override {
        // This runs on the streaming thread. Appending under the mutex and then notifying wakes a
        // test thread blocked in WaitFor.
        std::lock_guard lock(mutex);
        bytes.insert(bytes.end(), data, data + length);
        cv.notify_all();
        return S_OK;
    }
    bool WaitFor(std::size_t n) {
        std::unique_lock lock(mutex);
        // Returns false if fewer than n bytes have arrived after 60 seconds. The predicate also
        // guards against spurious wakeups.
        return cv.wait_for(lock, std::chrono::seconds(60), [&] { return bytes.size() >= n; });
    }
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::uint8_t> bytes;
};

int PeakS16(const std::vector<std::uint8_t>& pcm) {
    int peak = 0;
    // Reads little-endian signed 16-bit pairs. A trailing odd byte is ignored, and an empty buffer
    // gives 0.
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(pcm[i] | pcm[i + 1] << 8))));
    return peak;
}

class AudioRendererTest : public GraphFixture {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        // Registration comes before any creation by CLSID, so the ALSA renderer and capture filter
        // can be found.
        sound::RegisterSoundDevices();
        alsa_ = std::make_unique<AlsaFileDevice>(tmp_.Path().string());
    }
    void TearDown() override {
        // The graph and its filters are torn down before the device configuration is removed.
        GraphFixture::TearDown();
        alsa_.reset();
    }
    // Tone source (22,050 Hz stereo 16-bit, 440 Hz) -> audio renderer; runs to EC_COMPLETE.
    ComPtr<IBaseFilter> PlayTone(long ms, long volume) {
        ComPtr<IBaseFilter> tone = Add(CLSID_TestToneSource, u"Tone");
        auto ts = tone.As<ITestSource>();
        EXPECT_EQ(ts->SetToneFormat(22050, 2, 16, 440.0), S_OK);
        // ms × MILLISECONDS converts the duration to reference-time units.
        EXPECT_EQ(ts->SetDuration(ms * MILLISECONDS), S_OK);
        ComPtr<IBaseFilter> renderer = Add(CLSID_DSoundRender, u"Audio Renderer");
        EXPECT_EQ(graph_->ConnectDirect(PinOf(tone.Get(), PINDIR_OUTPUT).Get(), PinOf(renderer.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
        EXPECT_EQ(renderer.As<IBasicAudio>()->put_Volume(volume), S_OK);
        EXPECT_TRUE(SUCCEEDED(control_->Run()));
        // Waits up to 60 seconds for the end of the stream. Stop follows either way, and the
        // renderer is returned so the caller can inspect or remove it.
        EXPECT_TRUE(WaitForEvent(EC_COMPLETE, 60000));
        control_->Stop();
        return renderer;
    }
    std::unique_ptr<AlsaFileDevice> alsa_;
};

TEST_F(AudioRendererTest, ToneArrivesIntactInTheDevice) {
    PlayTone(1000, 0);
    const auto played = alsa_->Played();
    // 22050 frames are one second at 22050 Hz: 22050 × 2 channels × 2 bytes = 88200 bytes,
    // compared byte for byte.
    const auto expected = SourceTone(22050, 2, 440.0, 22050);
    ASSERT_GE(played.size(), expected.size());
    // Whatever the device pads after the stream is silence.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<long>(expected.size()), played.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_NEAR(MeasureFrequencyS16(played, 22050, 2), 440.0, 2.0);
}

TEST_F(AudioRendererTest, VolumeInHundredthsOfADecibel) {
    struct Case {
        long volume;
        int peak;  // of a half-scale tone
    } cases[] = {{0, 16384}, {-600, 8212}, {-2000, 1638}, {-10000, 0}};
    // Expected peaks follow the gain 10^(volume/2000) applied to 16384. -600 gives ×0.501 ≈ 8212,
    // -2000 gives ×0.1 ≈ 1638, and -10000 gives ×0.00001, below one step.
    for (const Case& c : cases) {
        alsa_->ClearPlayed();
        ComPtr<IBaseFilter> renderer = PlayTone(200, c.volume);
        // The tolerance is 1% plus 2: 165 for 16384 and 2 for silence.
        EXPECT_NEAR(PeakS16(alsa_->Played()), c.peak, c.peak / 100 + 2) << c.volume;
        // Both filters leave the graph, so the next case can add new ones under the same names.
        graph_->RemoveFilter(renderer.Get());
        ComPtr<IBaseFilter> tone;
        graph_->FindFilterByName(u"Tone", tone.ReleaseAndGetAddressOf());
        graph_->RemoveFilter(tone.Get());
    }
    ComPtr<IBaseFilter> renderer = Create(CLSID_DSoundRender);
    auto audio = renderer.As<IBasicAudio>();
    // Volume must lie in -10000..0 and balance in -10000..10000, so one step past either end is
    // rejected.
    EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
    EXPECT_EQ(audio->put_Volume(-10001), E_INVALIDARG);
    EXPECT_EQ(audio->put_Balance(10001), E_INVALIDARG);
}

TEST_F(AudioRendererTest, IsTheGraphClockAndNeverRunsBackwards) {
    ComPtr<IBaseFilter> renderer = PlayTone(300, 0);
    ComPtr<IReferenceClock> graphClock;
    ASSERT_EQ(graph_.As<IMediaFilter>()->GetSyncSource(graphClock.ReleaseAndGetAddressOf()), S_OK);
    // After running, the graph's sync source is the renderer itself.
    EXPECT_EQ(graphClock.Get(), renderer.As<IReferenceClock>().Get());
    // The clock is part of the renderer object.
    EXPECT_EQ(graphClock.As<IBaseFilter>().Get(), renderer.Get());
    // Stopped, the clock goes on with the system clock.
    REFERENCE_TIME a = 0, b = 0;
    graphClock->GetTime(&a);
    // Polls every millisecond, at most 1000 times, until the stopped clock has moved past a.
    for (int i = 0; i < 1000 && b <= a; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        graphClock->GetTime(&b);
    }
    EXPECT_GT(b, a);
    Event due(true, false);
    DWORD_PTR cookie = 0;
    // Requests the event once the clock reaches b + 20 ms. The 30-second wait only bounds a
    // failure.
    ASSERT_EQ(graphClock->AdviseTime(b, 20 * MILLISECONDS, &due, &cookie), S_OK);
    EXPECT_TRUE(due.Wait(Milliseconds(30000)));
    REFERENCE_TIME c = 0;
    graphClock->GetTime(&c);
    EXPECT_GE(c, b + 20 * MILLISECONDS);
}

TEST_F(AudioRendererTest, MissingDeviceRefusesTheConnection) {
    HRESULT hr = S_OK;
    // The constructor reports through hr, and Hold takes ownership of the raw pointer.
    auto* r = new sound::CAudioRenderer("hw:97,0", nullptr, &hr);
    ComPtr<IBaseFilter> renderer = Hold(r);
    ComPtr<IBaseFilter> tone = AddTone(100);
    ASSERT_TRUE(SUCCEEDED(graph_->AddFilter(renderer.Get(), u"Missing")));
    // The named device cannot be opened, so the connection is refused and the reason is kept in
    // LastError.
    EXPECT_EQ(graph_->ConnectDirect(PinOf(tone.Get(), PINDIR_OUTPUT).Get(), PinOf(renderer.Get(), PINDIR_INPUT).Get(), nullptr),
              VFW_E_NO_AUDIO_HARDWARE);
    EXPECT_FALSE(r->LastError().empty());
    // The device's own configuration plays 8 kHz mono as well.
    ComPtr<IBaseFilter> good = Add(CLSID_DSoundRender, u"Default");
    // The refused connection left the tone's output pin free, so it can connect to the default
    // renderer.
    EXPECT_EQ(graph_->ConnectDirect(PinOf(tone.Get(), PINDIR_OUTPUT).Get(), PinOf(good.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
}

TEST_F(AudioRendererTest, CaptureFromTheDeviceGivesItsTone) {
    // Two seconds of 660 Hz, 2 × 88200 = 176400 bytes, become the device's capture input.
    const auto tone = MakeToneS16(22050, 2, 660.0, 2.0);
    alsa_->SetCaptureData(tone);
    ComPtr<IBaseFilter> capture = Add(CLSID_AudioRecord, u"Capture");
    ComPtr<IPin> out = PinOf(capture.Get(), PINDIR_OUTPUT);
    // The default format and the buffers the capture graphs ask for: 8 x 40 ms.
    AM_MEDIA_TYPE* pmt = nullptr;
    ASSERT_EQ(out.As<IAMStreamConfig>()->GetFormat(&pmt), S_OK);
    auto wfx = WaveFormatOf(*pmt);
    DeleteMediaType(pmt);
    ASSERT_TRUE(wfx);
    EXPECT_EQ(wfx->nSamplesPerSec, 22050u);
    EXPECT_EQ(wfx->nChannels, 2);
    EXPECT_EQ(wfx->wBitsPerSample, 16);
    ALLOCATOR_PROPERTIES suggest;
    suggest.cBuffers = 8;
    // 22050 Hz × 4 bytes a frame × 0.04 s = 3528 bytes. An alignment of 4 is one stereo 16-bit
    // frame.
    suggest.cbBuffer = 3528;
    suggest.cbAlign = 4;
    suggest.cbPrefix = 0;
    // The suggestion is made before connecting. The properties read after the connection show that
    // the pin kept it.
    ASSERT_EQ(out.As<IAMBufferNegotiation>()->SuggestAllocatorProperties(&suggest), S_OK);
    ComPtr<IBaseFilter> grabber = Add(CLSID_SampleGrabber, u"Grabber");
    ComPtr<IBaseFilter> sink = Add(CLSID_NullRenderer, u"Null");
    ASSERT_EQ(graph_->ConnectDirect(out.Get(), PinOf(grabber.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
    ASSERT_EQ(graph_->ConnectDirect(PinOf(grabber.Get(), PINDIR_OUTPUT).Get(), PinOf(sink.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(out.As<IAMBufferNegotiation>()->GetAllocatorProperties(&actual), S_OK);
    EXPECT_EQ(actual.cBuffers, 8);
    EXPECT_EQ(actual.cbBuffer, 3528);

    Collector collector;
    auto sg = grabber.As<ISampleGrabber>();
    ASSERT_TRUE(sg);
    sg->SetCallback(&collector, 1);
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    // 88200 bytes is the first second of the tone, compared byte for byte below.
    EXPECT_TRUE(collector.WaitFor(88200));
    control_->Stop();
    // Clearing the callback stops further calls into the collector. The lock then holds the bytes
    // still until the test ends.
    sg->SetCallback(nullptr, 1);
    std::lock_guard lock(collector.mutex);
    const auto& got = collector.bytes;
    ASSERT_GE(got.size(), 88200u);
    EXPECT_TRUE(std::equal(tone.begin(), tone.begin() + 88200, got.begin()));
    EXPECT_NEAR(MeasureFrequencyS16(got, 22050, 2), 660.0, 3.0);
}

TEST_F(AudioRendererTest, CaptureInTheFormatTheStreamConfigurationSets) {
    struct Case {
        unsigned rate, channels;
    } cases[] = {{8000, 1}, {44100, 2}};
    for (const Case& c : cases) {
        const auto tone = MakeToneS16(c.rate, c.channels, 500.0, 1.5);
        alsa_->SetCaptureData(tone);
        ComPtr<IBaseFilter> capture = Add(CLSID_AudioRecord, u"Capture");
        ComPtr<IPin> out = PinOf(capture.Get(), PINDIR_OUTPUT);
        CMediaType wanted = MakeAudioType(MakePcmWaveFormat(c.rate, static_cast<WORD>(c.channels), 16));
        // The format is set before connecting, and the pin then offers that format.
        ASSERT_EQ(out.As<IAMStreamConfig>()->SetFormat(&wanted), S_OK);
        ComPtr<IBaseFilter> grabber = Add(CLSID_SampleGrabber, u"Grabber");
        ComPtr<IBaseFilter> sink = Add(CLSID_NullRenderer, u"Null");
        ASSERT_EQ(graph_->ConnectDirect(out.Get(), PinOf(grabber.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
        ASSERT_EQ(graph_->ConnectDirect(PinOf(grabber.Get(), PINDIR_OUTPUT).Get(), PinOf(sink.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
        Collector collector;
        grabber.As<ISampleGrabber>()->SetCallback(&collector, 1);
        // One second of 16-bit data is 8000 × 1 × 2 = 16000 bytes in the first case and 44100 × 2
        // × 2 = 176400 in the second.
        const std::size_t second = c.rate * c.channels * 2;
        ASSERT_TRUE(SUCCEEDED(control_->Run()));
        EXPECT_TRUE(collector.WaitFor(second));
        control_->Stop();
        grabber.As<ISampleGrabber>()->SetCallback(nullptr, 1);
        {
            std::lock_guard lock(collector.mutex);
            ASSERT_GE(collector.bytes.size(), second) << c.rate;
            EXPECT_TRUE(std::equal(tone.begin(), tone.begin() + static_cast<long>(second), collector.bytes.begin())) << c.rate;
        }
        // Removing the three filters frees their names for the next case, which adds new ones
        // under the same names.
        for (const char16_t* name : {u"Capture", u"Grabber", u"Null"}) {
            ComPtr<IBaseFilter> f;
            graph_->FindFilterByName(name, f.ReleaseAndGetAddressOf());
            graph_->RemoveFilter(f.Get());
        }
    }
    // Formats the device layer cannot take are refused.
    ComPtr<IBaseFilter> capture = Create(CLSID_AudioRecord);
    CMediaType odd = MakeAudioType(MakePcmWaveFormat(22050, 2, 12));
    // 12 bits per sample is refused as soon as it is set, before any connection.
    EXPECT_EQ(PinOf(capture.Get(), PINDIR_OUTPUT).As<IAMStreamConfig>()->SetFormat(&odd), VFW_E_INVALIDMEDIATYPE);
}

WString NamesOf(REFCLSID category) {
    ComPtr<ICreateDevEnum> devEnum;
    EXPECT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, devEnum.ReleaseAndGetVoidAddress()), S_OK);
    ComPtr<IEnumMoniker> e;
    // Any result but S_OK, including an empty category, gives an empty string.
    if (devEnum->CreateClassEnumerator(category, e.ReleaseAndGetAddressOf(), 0) != S_OK) return {};
    WString names;
    IMoniker* m = nullptr;
    while (e->Next(1, &m, nullptr) == S_OK) {
        // Attach takes over the reference that Next returned, so each moniker is released as the
        // loop moves on.
        auto moniker = ComPtr<IMoniker>::Attach(m);
        ComPtr<IPropertyBag> bag;
        moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress());
        PropertyValue v;
        // Each friendly name is followed by ";", so two devices come out as "a;b;" and none as "".
        if (bag && bag->Read(u"FriendlyName", &v) == S_OK && v.Text()) names += *v.Text() + u";";
    }
    return names;
}

TEST_F(AudioRendererTest, DeviceCategoriesListTheConfiguredDevice) {
    EXPECT_NE(NamesOf(CLSID_AudioInputDeviceCategory).find(u"Default audio device;"), WString::npos);
    EXPECT_NE(NamesOf(CLSID_AudioRendererCategory).find(u"Default audio device;"), WString::npos);
    // Dropping the file device removes the test configuration, so ALSA falls back to its stock
    // one.
    alsa_.reset();
    // The stock configuration on a machine without a card offers nothing.
    int card = -1;
    // snd_card_next starting from -1 yields the first card's index, or -1 when there is none. A
    // real card would make the category non-empty.
    if (snd_card_next(&card) == 0 && card >= 0) GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(NamesOf(CLSID_AudioInputDeviceCategory), u"");
}

}  // namespace
