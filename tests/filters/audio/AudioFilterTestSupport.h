// What the audio filter tests share: the plug-ins under test registered in a
// temporary registry, tone sources, and the graph helpers of the cast tests.
#pragma once
#include <cmath>
#include <numbers>

#include "tests/filters/cast/CastTestSupport.h"

namespace audiotest {

using namespace casttest;

// The named plug-ins from the program folder, registered in a registry of their own.
class AudioPlugins {
public:
    explicit AudioPlugins(std::initializer_list<const char*> names) {
        dshow::RegisterPlatformClasses();
        for (const char* name : names) {
            DynamicLibrary lib;
            if (!lib.Load(ProgramDir() + "/" + name + ".so")) {
                error_ = lib.Error();
                return;
            }
            auto reg = lib.ResolveAs<PFN_DllRegisterServer>("DllRegisterServer");
            if (!reg || reg() != S_OK) {
                error_ = std::string("cannot register ") + name;
                return;
            }
        }
        ok_ = true;
    }
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }

private:
    ScopedRegistry registry_;
    bool ok_ = false;
    std::string error_;
};

// A tone source of the format, frequency and length.
inline ComPtr<IBaseFilter> ToneSource(DWORD rate, WORD channels, WORD bits, double hz, REFERENCE_TIME duration,
                                REFERENCE_TIME sampleDuration = 20 * MILLISECONDS) {
    ComPtr<IBaseFilter> f = Create(CLSID_TestToneSource);
    auto src = Interface<ITestSource>(f.Get(), IID_ITestSource);
    EXPECT_EQ(src->SetToneFormat(rate, channels, bits, hz), S_OK);
    EXPECT_EQ(src->SetDuration(duration), S_OK);
    EXPECT_EQ(src->SetSampleDuration(sampleDuration), S_OK);
    return f;
}

// 16-bit little-endian samples of one channel of interleaved PCM.
inline std::vector<double> Channel16(const std::vector<std::uint8_t>& pcm, int channels, int channel) {
    std::vector<double> out;
    const std::size_t frame = static_cast<std::size_t>(channels) * 2;
    for (std::size_t i = 0; i + frame <= pcm.size(); i += frame) {
        const std::size_t at = i + static_cast<std::size_t>(channel) * 2;
        out.push_back(static_cast<std::int16_t>(pcm[at] | pcm[at + 1] << 8));
    }
    return out;
}

// Frequency of a tone measured from its rising zero crossings (interpolated).
inline double ZeroCrossingFrequency(const std::vector<double>& x, double rate) {
    double first = -1, last = -1;
    int count = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = static_cast<double>(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++count;
        }
    }
    if (count < 2) return 0;
    return (count - 1) * rate / (last - first);
}

// Power of one frequency in a signal (Goertzel), normalised by length.
inline double Goertzel(const std::vector<double>& x, double hz, double rate) {
    const double w = 2 * std::numbers::pi * hz / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return power / (static_cast<double>(x.size()) * static_cast<double>(x.size()));
}

}  // namespace audiotest
