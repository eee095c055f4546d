// The envelope of a recording, computed from the PCM blocks drained from
// the ring buffer: the mean frame magnitude of each step (the exact mean,
// as the envelope writer takes it, so quiet 8-bit audio is not lost to
// integer rounding), one byte per 10 ms
// written at the index of the block's position. Not thread-safe: the owner
// serialises calls with its own lock.
#pragma once
#include <cstdint>
#include <span>

#include "media/waveform/EnvelopeBlock.h"
#include "platform/dshow/MediaFormats.h"

namespace waveform {

class LiveEnvelope {
public:
    // Centre follow on, running mean cleared.
    void Reset();
    // divisor: 1 / CaptureWaveMultiple, or scale / 150 for a view fed from
    // the network (1 when not above 0). wipeOff: bytes at or below it give 0.
    // Adds the frames of pcm (a trailing part frame is ignored) and advances
    // position (100-ns units) 10 ms per byte. Returns the last index emitted,
    // -1 when none.
    long long Add(const WAVEFORMATEX& format, std::span<const std::uint8_t> pcm, std::int64_t& position,
                  double divisor, int wipeOff, EnvelopeBlock& block);

private:
    long long sum_ = 0;  // magnitudes of the step so far
    int count_ = 0;
};

}  // namespace waveform
