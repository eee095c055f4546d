// The envelope writer: for every rate, width and channel count the file
// equals an envelope computed here from the PCM the filter received; the
// end of the stream closes the file and sets the event once; the cases of a
// full-scale negative mean and a part frame.
#include <gtest/gtest.h>

#include <fstream>

#include "AudioFilterTestSupport.h"
#include "filters/Ondrilla/Envelope.h"
#include "filters/Ondrilla/IOndrilla.h"
#include "support/TempDir.h"

namespace {

using namespace audiotest;

// The envelope as this test reads the rule: per frame the mean magnitude of
// its channels (halved sum, truncated), and a byte of the step's mean
// whenever the frame count passes a hundredth of the rate.
std::vector<std::uint8_t> ReferenceEnvelope(const std::vector<std::uint8_t>& pcm, int rate, int channels, int bits) {
    std::vector<std::uint8_t> out;
    const int width = bits / 8;
    long long sum = 0, count = 0;
    for (std::size_t at = 0; at + static_cast<std::size_t>(channels * width) <= pcm.size(); at += channels * width) {
        int magnitude[2] = {0, 0};
        for (int c = 0; c < channels; ++c) {
            const std::uint8_t* p = &pcm[at + c * width];
            magnitude[c] = width == 1 ? std::abs(p[0] - 128) : std::abs(static_cast<std::int16_t>(p[0] | (p[1] << 8)));
        }
        const long long v = channels == 2 ? (magnitude[0] + magnitude[1]) / 2 : magnitude[0];
        ++count;
        sum += v;
        if (count * 100 > rate) {
            const long long mean = sum / count;
            out.push_back(static_cast<std::uint8_t>(width == 1 ? mean : std::min<long long>(mean * 256 / 32768, 255)));
            sum = count = 0;
        }
    }
    return out;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OndrillaTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugins_.Ok()) << plugins_.Error(); }
    AudioPlugins plugins_{"Ondrilla"};
    TempDir dir_;
};

TEST_F(OndrillaTest, FileEqualsTheEnvelopeOfTheReceivedPcmForEveryFormat) {
    for (int rate : {8000, 11025, 22050, 44100}) {
        for (int bits : {8, 16}) {
            for (int channels : {1, 2}) {
                SCOPED_TRACE(::testing::Message() << rate << " Hz " << bits << " bit " << channels << " ch");
                Graph g;
                // 1.3 s of tone in 30-ms samples: the steps run across sample boundaries.
                ComPtr<IBaseFilter> tone = ToneSource(rate, channels, bits, 300, 1300 * MILLISECONDS, 30 * MILLISECONDS);
                ComPtr<IBaseFilter> scope = Create(CLSID_Ondrilla);
                ComPtr<SampleCollector> seen(new SampleCollector);
                g.Add(tone.Get(), u"Tone");
                ComPtr<IBaseFilter> grabber = Create(CLSID_SampleGrabber);
                g.Add(grabber.Get(), u"Grabber");
                g.Add(scope.Get(), u"Waveshow");
                ASSERT_EQ(Interface<ISampleGrabber>(grabber.Get(), IID_ISampleGrabber)->SetCallback(seen.Get(), 0), S_OK);
                ASSERT_EQ(g.Connect(tone.Get(), grabber.Get()), S_OK);
                ASSERT_EQ(g.Connect(grabber.Get(), scope.Get()), S_OK);

                const std::string path = dir_.File("env.raw");
                Event done(true, false);
                auto out = Interface<IOndrilla>(scope.Get(), IID_IOndrilla);
                ASSERT_EQ(out->OpenOutput(FromUtf8(path).c_str(), &done), S_OK);
                ASSERT_EQ(g.control->Run(), S_OK);
                ASSERT_TRUE(done.Wait(Milliseconds(60000)));
                EXPECT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
                g.control->Stop();

                const auto pcm = seen->Bytes();
                const std::size_t frames = pcm.size() / (channels * bits / 8);
                ASSERT_NEAR(static_cast<double>(frames), rate * 1.3, 1.0);
                const auto expected = ReferenceEnvelope(pcm, rate, channels, bits);
                ASSERT_EQ(expected.size(), frames / (rate / 100 + 1));
                EXPECT_EQ(ReadAll(path), expected);
                // A half-scale tone: mean magnitude 2/pi of half scale (8-bit: 127 x 0.5,
                // 16-bit: 256 x 0.5 after scaling), within the truncations and
                // the part periods of a step.
                const double level = (bits == 8 ? 127 : 256) * 0.5 * 2 / std::numbers::pi;
                for (std::uint8_t b : expected) EXPECT_NEAR(b, level, level * 0.1);
            }
        }
    }
}

TEST_F(OndrillaTest, OneSecondOfCdAudioGivesNinetyNineBytesAndSilenceGivesZeros) {
    Envelope env;
    env.SetFormat(2, 16, 44100);
    std::vector<std::uint8_t> pcm(44100 * 4, 0);
    std::vector<std::uint8_t> out;
    env.Add(pcm, out);
    EXPECT_EQ(out, std::vector<std::uint8_t>(99, 0));

    Envelope silent8;
    silent8.SetFormat(1, 8, 8000);
    out.clear();
    silent8.Add(std::vector<std::uint8_t>(8000, 128), out);
    EXPECT_EQ(out, std::vector<std::uint8_t>(98, 0));  // 8000 / 81 frames per byte
}

TEST_F(OndrillaTest, FullScaleNegativeMeanStaysAtTheTopAndPartFramesAreNotRead) {
    Envelope env;
    env.SetFormat(2, 16, 8000);
    // 81 frames of -32768 on both channels, then half a frame more: an exact
    // buffer, so AddressSanitizer would see a read past it.
    const std::size_t n = 81 * 4 + 2;
    auto pcm = std::make_unique<std::uint8_t[]>(n);
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        pcm[i] = 0x00;
        pcm[i + 1] = 0x80;
    }
    std::vector<std::uint8_t> out;
    env.Add(std::span<const std::uint8_t>(pcm.get(), n), out);
    EXPECT_EQ(out, std::vector<std::uint8_t>{255});

    Envelope odd;
    odd.SetFormat(1, 16, 8000);
    out.clear();
    std::vector<std::uint8_t> one(81 * 2 + 1, 0x40);
    odd.Add(one, out);
    EXPECT_EQ(out.size(), 1u);

    Envelope unsupported;
    unsupported.SetFormat(6, 16, 8000);
    out.clear();
    unsupported.Add(std::vector<std::uint8_t>(48000, 0x40), out);
    EXPECT_TRUE(out.empty());
}

TEST_F(OndrillaTest, EndOfStreamSignalsOnceAndLaterSamplesAreIgnored) {
    Graph g;
    ComPtr<IBaseFilter> tone = ToneSource(8000, 1, 8, 440, 200 * MILLISECONDS);
    ComPtr<IBaseFilter> scope = Create(CLSID_Ondrilla);
    g.Add(tone.Get(), u"Tone");
    g.Add(scope.Get(), u"Waveshow");
    ASSERT_EQ(g.Connect(tone.Get(), scope.Get()), S_OK);
    const std::string path = dir_.File("short.raw");
    Event done(false, false);  // auto-reset: a second signal would show
    auto out = Interface<IOndrilla>(scope.Get(), IID_IOndrilla);
    EXPECT_EQ(out->Reserved(1, 2), S_OK);
    ASSERT_EQ(out->OpenOutput(FromUtf8(path).c_str(), &done), S_OK);
    ASSERT_EQ(g.control->Run(), S_OK);
    ASSERT_TRUE(done.Wait(Milliseconds(60000)));
    EXPECT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
    EXPECT_EQ(ReadAll(path).size(), 200u / 10 - 1 + (1600 % 81 == 0));  // 1600 frames / 81

    // The same stream again: the filter has ended, the file stays as it was.
    g.control->Stop();
    ASSERT_EQ(g.control->Run(), S_OK);
    EXPECT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
    EXPECT_FALSE(done.IsSet());
    EXPECT_EQ(ReadAll(path).size(), 19u);
}

TEST_F(OndrillaTest, RefusesVideoAndReportsAFileThatCannotBeMade) {
    ComPtr<IBaseFilter> scope = Create(CLSID_Ondrilla);
    auto out = Interface<IOndrilla>(scope.Get(), IID_IOndrilla);
    Event done(true, false);
    const HRESULT hr = out->OpenOutput(FromUtf8(dir_.File("no/such/dir/x.raw")).c_str(), &done);
    EXPECT_TRUE(FAILED(hr)) << hr;
    EXPECT_TRUE(FAILED(out->OpenOutput(nullptr, &done)));

    Graph g;
    ComPtr<IBaseFilter> pattern = Create(CLSID_TestPatternSource);
    g.Add(pattern.Get(), u"Pattern");
    g.Add(scope.Get(), u"Waveshow");
    EXPECT_TRUE(FAILED(g.Connect(pattern.Get(), scope.Get())));
    EXPECT_EQ(PinCount(scope.Get()), 1);
    PIN_INFO info{};
    ASSERT_EQ(PinOf(scope.Get(), PINDIR_INPUT)->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.achName), u"Scope Input Pin");
    if (info.pFilter) info.pFilter->Release();
}

}  // namespace
