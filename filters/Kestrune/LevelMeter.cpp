/*
 * Add walks the data frame by frame, summing magnitudes until the interval's frame count is
 * passed, then reports a level and starts again; the sum and count carry across calls.
 */
#include "filters/Kestrune/LevelMeter.h"

#include <cstdlib>

void LevelMeter::SetFormat(int channels, int bitsPerSample, int samplesPerSec) {
    m_nChannels = channels;
    m_nBits = bitsPerSample;
    m_nSampleRate = samplesPerSec;
}

void LevelMeter::Add(std::span<const std::uint8_t> data, int factor, const std::function<void(int)>& report) {
    const bool wide = m_nBits == 16;
    // This also measures nothing before SetFormat, since channels and bits start at 0.
    if ((m_nBits != 8 && !wide) || (m_nChannels != 1 && m_nChannels != 2)) return;
    const std::size_t frameBytes = static_cast<std::size_t>(m_nChannels) * (wide ? 2 : 1);
    // A trailing partial frame is dropped, not carried into the next call.
    const std::size_t frames = data.size() / frameBytes;
    const auto sample = [&](std::size_t frame, int channel) {
        const std::uint8_t* p = data.data() + frame * frameBytes + channel * (wide ? 2 : 1);
        if (!wide) return std::abs(int{p[0]} - 128);
        // 16-bit samples are read as little-endian signed; |-32768| = 32768 still fits in an int.
        return std::abs(int{static_cast<std::int16_t>(p[0] | p[1] << 8)});
    };
    const double threshold = static_cast<double>(m_nSampleRate) * m_fInterval;
    for (std::size_t f = 0; f < frames; ++f) {
        const int v = m_nChannels == 2 ? (sample(f, 0) + sample(f, 1)) / 2 : sample(f, 0);
        ++m_nCount;
        m_nSum += v;
        // Strictly greater: at 44100 Hz with a 59 s interval, the report comes on frame 2,601,901.
        if (static_cast<double>(m_nCount) > threshold) {
            const long long mean = m_nSum / m_nCount;
            // Example: a full-scale 16-bit signal with mean 32767 and factor 70 gives 32767 * 70 /
            // 16384 = 139; 8-bit with mean 127 gives 127 * 70 / 64 = 138.
            const long long level = mean * factor / (wide ? 16384 : 64);
            if (report) report(static_cast<int>(level));
            m_nSum = 0;
            m_nCount = 0;
        }
    }
}
