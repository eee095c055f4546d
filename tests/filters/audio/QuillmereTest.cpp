// The audio effect filter in a graph: tempo 2.0 and 0.5 give half and
// double the frames with the tone kept, pitch moves the tone with the length
// kept (both measured on the output), 1.0 and 8-bit audio pass unchanged,
// the ring buffer gets the incoming audio, and settings may change while
// samples stream.
#include <gtest/gtest.h>

#include <cmath>

#include <thread>

#include "AudioFilterTestSupport.h"
#include "filters/Quillmere/IQuillmere.h"
#include "filters/Quillmere/Quillmere.h"
#include "filters/Quillmere/TempoPitch.h"
#include "media/wave/CRingBuffer.h"
#include "support/AlsaFileDevice.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace {

using namespace audiotest;

class QuillmereTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugins_.Ok()) << plugins_.Error(); }

    struct Result {
        std::vector<std::uint8_t> in, out;
    };
    // tone -> grabber -> Quillmere -> grabber -> null renderer, without a
    // clock (as fast as it goes), to the end of the stream.
    Result Play(IBaseFilter* effect, DWORD rate, WORD channels, WORD bits, double hz, REFERENCE_TIME duration,
                const std::function<void()>& whileRunning = {}) {
        Graph g;
        ComPtr<IMediaFilter> mf = g.builder.As<IMediaFilter>();
        EXPECT_EQ(mf->SetSyncSource(nullptr), S_OK);
        ComPtr<IBaseFilter> tone = ToneSource(rate, channels, bits, hz, duration);
        ComPtr<IBaseFilter> before = Create(CLSID_SampleGrabber);
        ComPtr<SampleCollector> in(new SampleCollector), out(new SampleCollector);
        g.Add(tone.Get(), u"Tone");
        g.Add(before.Get(), u"Before");
        g.Add(effect, u"AudioEffect for MediaFile");
        EXPECT_EQ(Interface<ISampleGrabber>(before.Get(), IID_ISampleGrabber)->SetCallback(in.Get(), 0), S_OK);
        EXPECT_EQ(g.Connect(tone.Get(), before.Get()), S_OK);
        EXPECT_EQ(g.Connect(before.Get(), effect), S_OK);
        g.AddCollector(out.Get(), effect);
        EXPECT_EQ(g.control->Run(), S_OK);
        if (whileRunning) whileRunning();
        EXPECT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
        g.control->Stop();
        return {in->Bytes(), out->Bytes()};
    }

    ComPtr<IBaseFilter> Effect(float tempo, float pitch) {
        ComPtr<IBaseFilter> f = Create(CLSID_Quillmere);
        auto q = Interface<IQuillmere>(f.Get(), IID_IQuillmere);
        EXPECT_EQ(q->SetTempo(tempo), S_OK);
        EXPECT_EQ(q->SetPitch(pitch), S_OK);
        return f;
    }

    AudioPlugins plugins_{"Quillmere"};
};

// The tone's frequency in the middle of the output (away from the pipeline's
// start and end).
double MiddleFrequency(const std::vector<std::uint8_t>& pcm, int channels, int channel, double rate) {
    auto x = Channel16(pcm, channels, channel);
    const std::size_t cut = x.size() / 5;
    return ZeroCrossingFrequency(std::vector<double>(x.begin() + static_cast<long>(cut), x.end() - static_cast<long>(cut)),
                                 rate);
}

TEST_F(QuillmereTest, TempoChangesTheLengthAndKeepsTheTone) {
    struct Case {
        float tempo;
        double lengthRatio;
    };
    for (const Case c : {Case{2.0f, 0.5}, Case{0.5f, 2.0}, Case{1.5f, 1.0 / 1.5}}) {
        SCOPED_TRACE(c.tempo);
        ComPtr<IBaseFilter> effect = Effect(c.tempo, 1.0f);
        const Result r = Play(effect.Get(), 44100, 2, 16, 440, 3 * UNITS);
        ASSERT_EQ(r.in.size(), 44100u * 3 * 4);
        const double ratio = static_cast<double>(r.out.size()) / static_cast<double>(r.in.size());
        EXPECT_NEAR(ratio, c.lengthRatio, c.lengthRatio * 0.03);
        EXPECT_EQ(r.out.size() % 4, 0u);  // whole frames
        EXPECT_NEAR(MiddleFrequency(r.out, 2, 0, 44100), 440, 440 * 0.01);
        EXPECT_NEAR(MiddleFrequency(r.out, 2, 1, 44100), 440, 440 * 0.01);
    }
}

TEST_F(QuillmereTest, PitchChangesTheToneAndKeepsTheLength) {
    for (const float pitch : {1.5f, 0.75f}) {
        SCOPED_TRACE(pitch);
        ComPtr<IBaseFilter> effect = Effect(1.0f, pitch);
        const Result r = Play(effect.Get(), 22050, 1, 16, 400, 3 * UNITS);
        const double ratio = static_cast<double>(r.out.size()) / static_cast<double>(r.in.size());
        EXPECT_NEAR(ratio, 1.0, 0.03);
        const double hz = 400 * pitch;
        EXPECT_NEAR(MiddleFrequency(r.out, 1, 0, 22050), hz, hz * 0.01);
        // The energy moved from the old tone to the new one.
        const auto x = Channel16(r.out, 1, 0);
        const std::vector<double> middle(x.begin() + static_cast<long>(x.size() / 5), x.end() - static_cast<long>(x.size() / 5));
        EXPECT_GT(Goertzel(middle, hz, 22050), 100 * Goertzel(middle, 400, 22050));
    }
}

TEST_F(QuillmereTest, UnchangedAtOneAndForEightBitAudio) {
    ComPtr<IBaseFilter> neutral = Effect(1.0f, 1.0f);
    Result r = Play(neutral.Get(), 44100, 2, 16, 440, UNITS);
    EXPECT_EQ(r.out, r.in);

    ComPtr<IBaseFilter> eightBit = Effect(2.0f, 1.5f);
    r = Play(eightBit.Get(), 11025, 1, 8, 440, UNITS);
    EXPECT_NEAR(static_cast<double>(r.in.size()), 11025, 2);
    EXPECT_EQ(r.out, r.in);
}

TEST_F(QuillmereTest, SamplesLargerThanTheUsualOutputBufferPassWhole) {
    // One-second samples of 44,100 Hz stereo: 176,400 bytes each.
    ComPtr<IBaseFilter> neutral = Effect(1.0f, 1.0f);
    Graph g;
    ASSERT_EQ(g.builder.As<IMediaFilter>()->SetSyncSource(nullptr), S_OK);
    ComPtr<IBaseFilter> tone = ToneSource(44100, 2, 16, 440, 3 * UNITS, UNITS);
    ComPtr<SampleCollector> out(new SampleCollector);
    g.Add(tone.Get(), u"Tone");
    g.Add(neutral.Get(), u"Effect");
    ASSERT_EQ(g.Connect(tone.Get(), neutral.Get()), S_OK);
    g.AddCollector(out.Get(), neutral.Get());
    ASSERT_EQ(g.control->Run(), S_OK);
    EXPECT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
    g.control->Stop();
    ASSERT_EQ(out->Count(), 3u);
    for (const auto& s : out->Samples()) EXPECT_EQ(s.bytes.size(), 176400u);
}

TEST(TempoPitchTest, ClearDropsThePipelineAndFlushEmptiesIt) {
    TempoPitch tp;
    tp.SetFormat(22050, 1);
    tp.SetTempo(0.5f);
    std::vector<std::uint8_t> in(22050 * 2);
    for (std::size_t i = 0; i < in.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
        in[i] = static_cast<std::uint8_t>(v & 0xFF);
        in[i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    std::vector<std::uint8_t> out(1 << 20);
    tp.Put(in);
    tp.Clear();
    EXPECT_EQ(tp.Receive(out), 0u);  // nothing of the dropped audio comes out
    tp.Flush();
    EXPECT_EQ(tp.Receive(out), 0u);
    // Put, take, flush, take: about double the input at tempo 0.5.
    tp.Put(in);
    std::size_t total = tp.Receive(out);
    tp.Flush();
    total += tp.Receive(std::span<std::uint8_t>(out).subspan(total));
    EXPECT_NEAR(static_cast<double>(total), 2.0 * in.size(), 0.05 * 2.0 * in.size());
    EXPECT_EQ(total % 2, 0u);
}

TEST_F(QuillmereTest, RingBufferGetsTheIncomingAudio) {
    ComPtr<IBaseFilter> effect = Effect(2.0f, 1.0f);
    CRingBuffer ring;
    ASSERT_TRUE(ring.Alloc(705600));
    ASSERT_EQ(Interface<IQuillmere>(effect.Get(), IID_IQuillmere)->SetSink(&ring), S_OK);
    const Result r = Play(effect.Get(), 22050, 2, 16, 440, 2 * UNITS);
    std::vector<std::uint8_t> copied(ring.DataSize());
    ASSERT_EQ(ring.Read(copied.data(), static_cast<std::uint32_t>(copied.size())), copied.size());
    EXPECT_EQ(copied, r.in);  // before tempo
    EXPECT_LT(r.out.size(), r.in.size());
    EXPECT_EQ(Interface<IQuillmere>(effect.Get(), IID_IQuillmere)->SetSink(nullptr), S_OK);
}

TEST_F(QuillmereTest, SettingsChangeWhileSamplesStream) {
    ComPtr<IBaseFilter> effect = Effect(1.0f, 1.0f);
    auto q = Interface<IQuillmere>(effect.Get(), IID_IQuillmere);
    // Small samples, so that many pass while the settings change.
    const Result r = Play(effect.Get(), 44100, 2, 16, 440, 2 * UNITS, [&] {
        for (int i = 0; i < 200; ++i) {
            q->SetTempo(i % 2 ? 1.5f : 0.8f);
            q->SetPitch(i % 3 ? 1.0f : 1.2f);
            int delay = -1;
            q->GetDelay(&delay);
            EXPECT_GE(delay, 0);
            std::this_thread::yield();
        }
    });
    EXPECT_GT(r.out.size(), 0u);
    EXPECT_EQ(q->SetTempo(0.0f), E_INVALIDARG);
    EXPECT_EQ(q->SetPitch(-1.0f), E_INVALIDARG);
}

TEST_F(QuillmereTest, MediaTypeAndAllocatorRules) {
    HRESULT hr = S_OK;
    ComPtr<CQuillmere> filter(new CQuillmere(nullptr, &hr));
    CMediaType mt;
    EXPECT_EQ(filter->GetMediaType(0, &mt), E_UNEXPECTED);  // input not connected
    EXPECT_EQ(filter->DecideBufferSize(nullptr, nullptr), E_UNEXPECTED);
    const CMediaType pcm = MakeAudioType(MakePcmWaveFormat(22050, 2, 16));
    const CMediaType other = MakeAudioType(MakePcmWaveFormat(44100, 2, 16));
    EXPECT_EQ(filter->CheckInputType(&pcm), S_OK);
    const CMediaType pcm24 = MakeAudioType(MakePcmWaveFormat(22050, 2, 24));
    EXPECT_EQ(filter->CheckInputType(&pcm24), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(filter->CheckTransform(&pcm, &pcm), S_OK);
    EXPECT_EQ(filter->CheckTransform(&pcm, &other), E_FAIL);
    EXPECT_EQ(filter->CheckTransform(nullptr, &pcm), E_POINTER);
    PIN_INFO info{};
    ASSERT_EQ(filter->GetPin(0)->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.achName), u"Input");
    if (info.pFilter) info.pFilter->Release();
    ASSERT_EQ(filter->GetPin(1)->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.achName), u"Output");
    if (info.pFilter) info.pFilter->Release();

    // Connected: one type, the input's.
    Graph g;
    ComPtr<IBaseFilter> tone = ToneSource(22050, 2, 16, 440, UNITS);
    g.Add(tone.Get(), u"Tone");
    g.Add(filter.Get(), u"Effect");
    ASSERT_EQ(g.Connect(tone.Get(), filter.Get()), S_OK);
    EXPECT_EQ(filter->GetMediaType(0, &mt), S_OK);
    EXPECT_TRUE(mt == pcm);
    EXPECT_EQ(filter->GetMediaType(1, &mt), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(filter->GetMediaType(-1, &mt), E_INVALIDARG);
    EXPECT_EQ(filter->GetMediaType(0, nullptr), E_POINTER);
}

}  // namespace

namespace {

using namespace audiotest;

// Monitoring on real ALSA whose default device writes into a file: the
// device hears the result (pitch raised), downstream still gets it too, and
// GetDelay reports the player's queue.
TEST_F(QuillmereTest, MonitorPlaysTheResult) {
#if defined(__SANITIZE_THREAD__)
    // Monitoring is a real-time path: the effect under ThreadSanitizer runs many
    // times slower than the device plays, so what the device hears says nothing.
    GTEST_SKIP() << "real-time monitoring is not measurable under ThreadSanitizer";
#endif
    TempDir tmp;
    AlsaFileDevice alsa(tmp.Path().string());
    ComPtr<IBaseFilter> effect = Effect(1.0f, 1.5f);
    auto q = Interface<IQuillmere>(effect.Get(), IID_IQuillmere);
    ASSERT_EQ(q->SetPlayback(TRUE, TRUE), S_OK);
    ASSERT_EQ(q->SetBufferMs(4000), S_OK);
    ASSERT_EQ(q->SetLowDelay(FALSE), S_OK);
    ASSERT_EQ(q->SetVolume(0), S_OK);
    // A slow machine lets the player fill gaps with silence: only the sound counts.
    auto sound = [](const std::vector<std::uint8_t>& pcm) {
        const auto x = Channel16(pcm, 1, 0);
        std::vector<double> kept;
        std::size_t quiet = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            quiet = std::abs(x[i]) < 64 ? quiet + 1 : 0;
            if (quiet < 16) kept.push_back(x[i]);
        }
        return kept;
    };
    std::vector<double> heard;
    const Result r = Play(effect.Get(), 22050, 1, 16, 400, 2 * UNITS, [&] {
        testwait::WaitUntil([&] {
            heard = sound(alsa.Played());
            return heard.size() > 22050 * 3 / 2;  // 1.5 s of the 2 s
        });
    });
    EXPECT_GT(r.out.size(), 22050u * 2);
    ASSERT_GT(heard.size(), 22050u * 3 / 2);
    // From 0.25 s (past the pipeline's start) to 1.25 s of what was heard.
    const std::vector<double> middle(heard.begin() + 5512, heard.begin() + 27562);
    EXPECT_NEAR(ZeroCrossingFrequency(middle, 22050), 600, 6);
}

}  // namespace
