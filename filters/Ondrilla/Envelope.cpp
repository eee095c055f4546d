/*
 * Reduces PCM bytes to envelope bytes. SetFormat fixes the layout and empties the running step.
 * Each Add call then carries that step's sum and count over from the previous call and appends a
 * byte whenever the step is full.
 */
#include "filters/Ondrilla/Envelope.h"

#include <algorithm>
#include <cstdlib>

void Envelope::SetFormat(int channels, int bitsPerSample, int samplesPerSec) {
    m_nChannels = channels;
    m_nBits = bitsPerSample;
    m_nSampleRate = samplesPerSec;
    // A format change drops the unfinished step, so its frames never give a byte.
    m_nSum = 0;
    m_nCount = 0;
}

void Envelope::Add(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
    const bool wide = m_nBits == 16;
    if ((m_nBits != 8 && !wide) || (m_nChannels != 1 && m_nChannels != 2) || m_nSampleRate <= 0) return;
    const std::size_t frameBytes = static_cast<std::size_t>(m_nChannels) * (wide ? 2 : 1);
    const std::size_t frames = data.size() / frameBytes;
    const auto sample = [&](std::size_t frame, int channel) {
        const std::uint8_t* p = data.data() + frame * frameBytes + channel * (wide ? 2 : 1);
        if (!wide) return std::abs(int{p[0]} - 128);
        return std::abs(int{static_cast<std::int16_t>(p[0] | p[1] << 8)});
    };
    for (std::size_t f = 0; f < frames; ++f) {
        const int v = m_nChannels == 2 ? (sample(f, 0) + sample(f, 1)) / 2 : sample(f, 0);
        ++m_nCount;
        m_nSum += v;
        // The product avoids a truncating division: at 11025 Hz the test is count*1000 > 110250,
        // first true at frame 111.
        if (static_cast<long long>(m_nCount) * 1000 > static_cast<long long>(m_nSampleRate) * 10) {
            const long long mean = m_nSum / m_nCount;
            // A 16-bit mean of 32768 (full-scale negative samples) is 256: kept at 255, not wrapped to 0.
            const long long value = wide ? std::min<long long>(mean * 256 / 32768, 255) : mean;
            out.push_back(static_cast<std::uint8_t>(value));
            m_nSum = 0;
            m_nCount = 0;
        }
    }
}
