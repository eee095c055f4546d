// The level meter in a graph: the format sent to a window when the type is
// set, levels posted to it per interval equal to the levels computed here
// from the PCM that passed, unchanged samples, and the settings' edge cases.
#include <gtest/gtest.h>

#include "AudioFilterTestSupport.h"
#include "filters/Kestrune/IKestrune.h"
#include "filters/Kestrune/LevelMeter.h"
#include "platform/win/Messages.h"

namespace {

using namespace audiotest;

// Levels as this test reads the rule: the mean magnitude over every run of
// (rate x interval, rounded down) + 1 frames, times factor / 16384.
std::vector<int> ReferenceLevels16(const std::vector<std::uint8_t>& pcm, int channels, int framesPerLevel, int factor) {
    // Builds levels independently of the filter so the window's values can be compared with them
    // exactly; the caller passes framesPerLevel already worked out, for example 4411 for 44100 Hz
    // at 0.1 s.
    std::vector<int> out;
    const auto left = Channel16(pcm, channels, 0);
    // Mono reuses the left channel so both vectors have the same length; the stereo branch below
    // never reads it then.
    const auto right = channels == 2 ? Channel16(pcm, channels, 1) : left;
    long long sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const int l = static_cast<int>(std::abs(left[i]));
        const int r = static_cast<int>(std::abs(right[i]));
        // A stereo frame adds the truncated mean of its two magnitudes: l = 100 and r = 51 add 75.
        sum += channels == 2 ? (l + r) / 2 : l;
        // A level comes only from a full run, so the frames left over at the end give none: 44100
        // frames in runs of 4411 give 9 levels, with 4401 frames unused.
        if (++count == framesPerLevel) {
            // The division by count happens before the scaling, and each step truncates: a mean of
            // 10430 gives 10430 x 70 / 16384 = 44.
            out.push_back(static_cast<int>(sum / count * factor / 16384));
            sum = count = 0;
        }
    }
    return out;
}

// Receives the filter's posts on this thread; the vectors fill only while messages are pumped.
struct Window {
    std::vector<int> levels;
    std::vector<WAVEFORMATEX> formats;
    win::FunctionTarget target{[this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // Only wParam 1 counts as a level, and lParam carries its value.
        if (msg == WM_GRAB_LEVEL && w == 1) levels.push_back(static_cast<int>(l));
        // A non-null lParam with wParam 0 is read as a format and copied while the message is
        // handled.
        if (msg == WM_GRAB_FORMAT && w == 0 && l) formats.push_back(*reinterpret_cast<const WAVEFORMATEX*>(l));
        return 0;
    }};
    // Initialised after target because members are set up in declaration order, so target must
    // stay declared first.
    HWND hwnd = target.Hwnd();

    bool WaitForLevels(std::size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (levels.size() < n && std::chrono::steady_clock::now() < end) win::WaitWithMessageLoop(5, 1);
        return levels.size() >= n;
    }
};

class KestruneTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugins_.Ok()) << plugins_.Error(); }
    void TearDown() override {
        // The interval divisor and the factor are shared by the process: back to the defaults.
        ComPtr<IBaseFilter> f = Create(CLSID_Kestrune);
        Interface<IKestrune>(f.Get(), IID_IKestrune)->SetRatio(5, 70);
    }

    struct Run {
        std::vector<std::uint8_t> passed;
        std::vector<std::uint8_t> source;
    };
    // tone -> grabber -> Kestrune -> grabber -> null renderer, to the end.
    Run Play(IBaseFilter* meter, DWORD rate, WORD channels, WORD bits, REFERENCE_TIME duration) {
        Graph g;
        ComPtr<IBaseFilter> tone = ToneSource(rate, channels, bits, 440, duration);
        ComPtr<IBaseFilter> before = Create(CLSID_SampleGrabber);
        // in records what reaches the meter and out what leaves it, which lets a test compare the
        // two byte for byte.
        ComPtr<SampleCollector> in(new SampleCollector), out(new SampleCollector);
        g.Add(tone.Get(), u"Tone");
        g.Add(before.Get(), u"Before");
        g.Add(meter, u"Kestrune");
        EXPECT_EQ(Interface<ISampleGrabber>(before.Get(), IID_ISampleGrabber)->SetCallback(in.Get(), 0), S_OK);
        EXPECT_EQ(g.Connect(tone.Get(), before.Get()), S_OK);
        EXPECT_EQ(g.Connect(before.Get(), meter), S_OK);
        g.AddCollector(out.Get(), meter);
        EXPECT_EQ(g.control->Run(), S_OK);
        EXPECT_EQ(g.WaitForCompletion(60s), EC_COMPLETE);
        g.control->Stop();
        // The order matches Run's fields: passed first, then source.
        return {out->Bytes(), in->Bytes()};
    }

    // Constructed before SetUp runs, so each test registers the plug-in in a fresh registry.
    AudioPlugins plugins_{"Kestrune"};
};

TEST_F(KestruneTest, LevelsOfAKnownAmplitudeReachTheWindow) {
    Window window;
    ComPtr<IBaseFilter> meter = Create(CLSID_Kestrune);
    auto k = Interface<IKestrune>(meter.Get(), IID_IKestrune);
    ASSERT_EQ(k->SetNotifyWindow(&window.hwnd), S_OK);
    ASSERT_EQ(k->SetRatio(2950, 70), S_OK);  // a level every 0.1 s

    // One second of 16-bit stereo at 44100 Hz is 176400 bytes.
    const Run run = Play(meter.Get(), 44100, 2, 16, 1 * UNITS);
    EXPECT_EQ(run.passed, run.source);  // the samples pass unchanged
    ASSERT_FALSE(window.formats.empty());
    // The last format is used in case the type was set more than once.
    const WAVEFORMATEX wfx = window.formats.back();
    EXPECT_EQ(DWORD{wfx.nSamplesPerSec}, 44100u);
    EXPECT_EQ(int{wfx.nChannels}, 2);
    EXPECT_EQ(int{wfx.wBitsPerSample}, 16);

    // 44100 x 0.1 = 4410 frames, plus one, per the rule of ReferenceLevels16.
    const auto expected = ReferenceLevels16(run.source, 2, 4411, 70);
    ASSERT_EQ(expected.size(), 9u);  // 44100 frames, a level after every 4411
    ASSERT_TRUE(window.WaitForLevels(expected.size()));
    EXPECT_EQ(window.levels, expected);
    // A half-scale tone: mean magnitude 32767 x 0.5 x 2 / pi, times 70 / 16384.
    for (int level : window.levels) EXPECT_NEAR(level, 32767 * 0.5 * 2 / std::numbers::pi * 70 / 16384, 1.0);
}

TEST_F(KestruneTest, LevelsAbove127ArrivePositive) {
    Window window;
    ComPtr<IBaseFilter> meter = Create(CLSID_Kestrune);
    auto k = Interface<IKestrune>(meter.Get(), IID_IKestrune);
    ASSERT_EQ(k->SetNotifyWindow(&window.hwnd), S_OK);
    // Factor 250 lifts a half-scale tone to about 10430 x 250 / 16384 = 159, which does not fit in
    // a signed byte.
    ASSERT_EQ(k->SetRatio(2950, 250), S_OK);
    const Run run = Play(meter.Get(), 22050, 1, 16, UNITS / 2);
    // 22050 x 0.1 = 2205, plus one; half a second is 11025 frames, which holds four full runs.
    const auto expected = ReferenceLevels16(run.source, 1, 2206, 250);
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_TRUE(window.WaitForLevels(expected.size()));
    EXPECT_EQ(window.levels, expected);
    for (int level : window.levels) EXPECT_GT(level, 127);
}

TEST_F(KestruneTest, WithoutAWindowTheFilterOnlyPasses) {
    ComPtr<IBaseFilter> meter = Create(CLSID_Kestrune);
    ASSERT_EQ(Interface<IKestrune>(meter.Get(), IID_IKestrune)->SetRatio(2950, 70), S_OK);
    // Half a second of 8000 Hz 8-bit mono is 4000 bytes, one byte per frame; no window is set, so
    // nothing is posted.
    const Run run = Play(meter.Get(), 8000, 1, 8, UNITS / 2);
    EXPECT_EQ(run.passed.size(), 4000u);
    EXPECT_EQ(run.passed, run.source);
}

TEST_F(KestruneTest, SettingsAndRefusedTypes) {
    ComPtr<IBaseFilter> meter = Create(CLSID_Kestrune);
    auto k = Interface<IKestrune>(meter.Get(), IID_IKestrune);
    int v = 0;
    // The value starts at 10, and ResetValue brings it back there.
    EXPECT_EQ(k->GetValue(&v), S_OK);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(k->SetValue(33), S_OK);
    EXPECT_EQ(k->GetValue(&v), S_OK);
    EXPECT_EQ(v, 33);
    EXPECT_EQ(k->ResetValue(), S_OK);
    EXPECT_EQ(k->GetValue(&v), S_OK);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(k->SetSwitch(1), S_OK);
    // A rejected switch value leaves the earlier setting in place.
    EXPECT_EQ(k->SetSwitch(2), E_INVALIDARG);
    EXPECT_EQ(k->GetSwitch(&v), S_OK);
    EXPECT_EQ(v, 1);
    // The divisor must be positive; zero and negative values are both refused.
    EXPECT_EQ(k->SetRatio(0, 70), E_INVALIDARG);
    EXPECT_EQ(k->SetRatio(-3, 70), E_INVALIDARG);
    EXPECT_EQ(k->SetParam1(5), S_OK);
    EXPECT_EQ(k->SetParam2(6), S_OK);

    Graph g;
    ComPtr<IBaseFilter> pattern = Create(CLSID_TestPatternSource);
    ComPtr<IBaseFilter> tone32 = ToneSource(44100, 2, 32, 440, UNITS);
    g.Add(pattern.Get(), u"Pattern");
    g.Add(tone32.Get(), u"Tone32");
    g.Add(meter.Get(), u"Kestrune");
    // Video and 32-bit PCM are both refused at connection.
    EXPECT_TRUE(FAILED(g.Connect(pattern.Get(), meter.Get())));
    EXPECT_TRUE(FAILED(g.Connect(tone32.Get(), meter.Get())));
}

TEST(LevelMeterTest, DefaultIntervalReportsAfterFiftyNineSeconds) {
    LevelMeter meter;
    meter.SetFormat(1, 8, 44100);
    ASSERT_FLOAT_EQ(meter.Interval(), 59.0f);
    std::vector<int> levels;
    const auto report = [&](int level) { levels.push_back(level); };
    // 44100 x 59 = 2601900 frames of 8-bit mono, each 64 above the midpoint 128; this is exactly
    // one interval, and a level needs one frame more.
    std::vector<std::uint8_t> audio(2'601'900, 128 + 64);
    meter.Add(audio, 70, report);
    EXPECT_TRUE(levels.empty());
    // This single frame completes the run of 2601901 frames, so the first level comes out here.
    meter.Add(std::vector<std::uint8_t>{128 + 64}, 70, report);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0], 64 * 70 / 64);
    // A part frame of 16-bit stereo is not read.
    meter.SetFormat(2, 16, 100);
    // 100 Hz x 0.5 s = 50 frames, so a level needs 51 frames.
    meter.SetInterval(0.5f);
    levels.clear();
    // 51 four-byte frames and 3 spare bytes make exactly one level; the 3 bytes never form a
    // frame.
    meter.Add(std::vector<std::uint8_t>(51 * 4 + 3, 0x10), 70, report);
    EXPECT_EQ(levels.size(), 1u);
}

}  // namespace
