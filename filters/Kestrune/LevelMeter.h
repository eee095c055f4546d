// The loudness of PCM audio over intervals: the mean of the frames'
// magnitudes (8-bit: |x - 128|, 16-bit: |x|, stereo: the two halved; taken
// over the exact sum, since a running mean in integers stops moving once the
// count passes the magnitudes, after a few milliseconds of audio); once
// the frame count exceeds rate x interval, a level = mean x factor / 64
// (8-bit) or / 16384 (16-bit) is reported and the measure starts again. The
// interval runs on across samples.
#pragma once
#include <cstdint>
#include <functional>
#include <span>

class LevelMeter {
public:
    // Formats other than 8/16-bit mono/stereo measure nothing.
    void SetFormat(int channels, int bitsPerSample, int samplesPerSec);
    void SetInterval(float seconds) { m_fInterval = seconds; }
    float Interval() const { return m_fInterval; }
    // Adds the whole frames of data; report(level) for every finished interval.
    void Add(std::span<const std::uint8_t> data, int factor, const std::function<void(int)>& report);

private:
    int m_nChannels = 0;
    int m_nBits = 0;
    int m_nSampleRate = 0;
    float m_fInterval = 59.0f;
    long long m_nSum = 0;
    int m_nCount = 0;
};
