// libFuzzer entry over the ".wfm" reader: the bytes as an envelope file,
// then mute points over what it gave, and the first 72 bytes as a play state.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>

#include "media/waveform/EnvelopeBlock.h"
#include "media/waveform/MutePoints.h"
#include "media/waveform/WavePlayState.h"
#include "media/waveform/WfmFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    // Allocated once and reused by every input; each run copies in only the parsed bytes and sets
    // the length to match.
    static auto block = std::make_unique<waveform::EnvelopeBlock>();
    // Any input of 8 bytes or more must parse; only shorter inputs may be rejected.
    if (auto wfm = waveform::ParseWfm(in, waveform::kEnvelopeCapacity)) {
        // The parsed bytes must be the input after its first 8 bytes, capped at the capacity: a
        // 20-byte input gives 12 bytes.
        if (wfm->bytes.size() > waveform::kEnvelopeCapacity || wfm->bytes.size() != std::min<std::size_t>(size - 8, waveform::kEnvelopeCapacity)) std::abort();
        std::copy(wfm->bytes.begin(), wfm->bytes.end(), block->bytes.begin());
        block->SetLength(static_cast<long long>(wfm->bytes.size()));
        // The header's mean modulo 16 picks the detection condition, so every condition is
        // exercised by some input.
        const int condition = static_cast<int>(wfm->header.mean % 16);
        const auto points = waveform::DetectMutePoints(block->Valid(), condition, 1000);
        // When points exist, the last one must be the length times 10: 12 bytes end at 120.
        if (!points.empty() && points.back() != static_cast<float>(block->length * 10)) std::abort();
        (void)waveform::NormaliseEnvelope(block->Valid(), wfm->header.mean);
    } else if (size >= 8) {
        std::abort();
    }
    if (size >= waveform::kWavePlayStateSize) {
        const std::span<const std::uint8_t, waveform::kWavePlayStateSize> state(data, waveform::kWavePlayStateSize);
        // Only inputs long enough for a play state are read this way; any state the reader accepts
        // must have at least one sample per pixel, a positive scale and an envelope within
        // capacity.
        if (auto s = waveform::WavePlayState::ReadFrom(state)) {
            if (s->samplesPerPixel < 1 || s->amplitudeScale <= 0 || s->envelopeLength > waveform::kEnvelopeCapacity)
                std::abort();
        }
    }
    return 0;
}
