/*
 * Turns captured PCM into envelope bytes one 10 ms step at a time. The running sum and count
 * survive between calls to Add, so a step may span blocks; Reset starts a fresh step.
 */
#include "media/waveform/LiveEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace waveform {

void LiveEnvelope::Reset() {
    sum_ = 0;
    count_ = 0;
}

long long LiveEnvelope::Add(const WAVEFORMATEX& format, std::span<const std::uint8_t> pcm, std::int64_t& position,
                            double divisor, int wipeOff, EnvelopeBlock& block) {
    const int layout = format.wBitsPerSample + format.nChannels;
    // The accepted sums are those of 8- or 16-bit mono or stereo: 9, 10, 17 and 18.
    if (layout != 9 && layout != 10 && layout != 17 && layout != 18) return -1;
    if (format.nSamplesPerSec == 0) return -1;
    const bool wide = format.wBitsPerSample == 16;
    const std::size_t width = wide ? 2 : 1;
    const std::size_t frame = width * format.nChannels;
    if (divisor <= 0) divisor = 1;

    auto magnitude = [&](const std::uint8_t* p) -> int {
        // 8-bit samples are unsigned around 128, so 100 and 156 both give 28.
        if (!wide) return p[0] <= 128 ? 128 - p[0] : p[0] - 128;
        return std::abs(static_cast<int>(static_cast<std::int16_t>(p[0] | p[1] << 8)));
    };

    long long last = -1;
    for (std::size_t at = 0; at + frame <= pcm.size(); at += frame) {
        const std::uint8_t* p = pcm.data() + at;
        // A stereo frame counts as the integer mean of its two channel magnitudes.
        const int m = format.nChannels == 2 ? (magnitude(p) + magnitude(p + width)) / 2 : magnitude(p);
        sum_ += m;
        ++count_;
        // A byte is emitted at the first frame past rate / 100 frames, which at 44100 Hz is the
        // 442nd.
        if (static_cast<long long>(count_) * 1000 <= static_cast<long long>(format.nSamplesPerSec) * 10) continue;
        const long long average = sum_ / count_;
        // 16-bit means are scaled to 0..255: 16384 gives 128, and 32768 is capped at 255.
        const long long v = wide ? std::min<long long>((average * 256) >> 15, 255) : (average & 0xFF);
        const double scaled = std::min(static_cast<double>(v) / divisor, 255.0);
        // position is in 100-ns units, so each byte covers 100000 of them.
        const long long index = position / 10000 / 10;
        if (index >= 0 && index < kEnvelopeCapacity) {
            block.bytes[static_cast<std::size_t>(index)] =
                scaled - wipeOff > 0 ? static_cast<std::uint8_t>(std::trunc(scaled)) : 0;
            last = index;
        }
        // position advances even when the index falls outside the block, so later steps keep their
        // timing.
        position += 100000;
        sum_ = 0;
        count_ = 0;
    }
    return last;
}

}  // namespace waveform
