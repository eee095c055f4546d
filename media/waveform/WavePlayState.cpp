/*
 * Serialises the play state to a fixed little-endian byte block and back. The 32-bit fields sit at
 * 4-byte offsets from 0 to 56, bytes 60 to 63 stay zero, and the 64-bit position is split over 64
 * (low half) and 68 (high half). Byte order is set by shifts, so the block is the same on any
 * host.
 */
#include "media/waveform/WavePlayState.h"

#include <bit>
#include <cmath>

#include "media/waveform/EnvelopeBlock.h"

namespace waveform {
namespace {

void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

void WavePlayState::WriteTo(std::span<std::uint8_t, kWavePlayStateSize> out) const {
    // Zero-filling first keeps the gap at 60 and any unused bytes at zero.
    std::fill(out.begin(), out.end(), 0);
    std::uint8_t* p = out.data();
    auto i32 = [&](std::size_t at, std::int32_t v) { PutU32(p + at, static_cast<std::uint32_t>(v)); };
    // Floats travel as their bit pattern through bit_cast and are not converted to integers.
    auto f32 = [&](std::size_t at, float v) { PutU32(p + at, std::bit_cast<std::uint32_t>(v)); };
    i32(0, currentMark);
    i32(4, lastMark);
    i32(8, caretPixel);
    i32(12, hoverMark);
    i32(16, envelopeLength);
    f32(20, viewStart);
    f32(24, lengthMs);
    f32(28, caret);
    f32(32, selStart);
    f32(36, selEnd);
    i32(40, samplesPerPixel);
    i32(44, amplitudeScale);
    i32(48, offset);
    i32(52, secondOffset);
    i32(56, lead);
    PutU32(p + 64, static_cast<std::uint32_t>(static_cast<std::uint64_t>(position)));
    PutU32(p + 68, static_cast<std::uint32_t>(static_cast<std::uint64_t>(position) >> 32));
}

std::optional<WavePlayState> WavePlayState::ReadFrom(std::span<const std::uint8_t, kWavePlayStateSize> in) {
    const std::uint8_t* p = in.data();
    auto i32 = [&](std::size_t at) { return static_cast<std::int32_t>(GetU32(p + at)); };
    auto f32 = [&](std::size_t at) { return std::bit_cast<float>(GetU32(p + at)); };
    WavePlayState s;
    s.currentMark = i32(0);
    s.lastMark = i32(4);
    s.caretPixel = i32(8);
    s.hoverMark = i32(12);
    s.envelopeLength = i32(16);
    s.viewStart = f32(20);
    s.lengthMs = f32(24);
    s.caret = f32(28);
    s.selStart = f32(32);
    s.selEnd = f32(36);
    s.samplesPerPixel = i32(40);
    s.amplitudeScale = i32(44);
    s.offset = i32(48);
    s.secondOffset = i32(52);
    s.lead = i32(56);
    s.position = static_cast<std::int64_t>(static_cast<std::uint64_t>(GetU32(p + 64)) | static_cast<std::uint64_t>(GetU32(p + 68)) << 32);
    // A block that decodes to a pixel step below 1, a non-positive scale, an envelope length
    // outside 0..capacity, or a non-finite time gives nullopt instead of a state.
    if (s.samplesPerPixel < 1 || s.amplitudeScale <= 0) return std::nullopt;
    if (s.envelopeLength < 0 || s.envelopeLength > kEnvelopeCapacity) return std::nullopt;
    for (float t : {s.viewStart, s.lengthMs, s.caret, s.selStart, s.selEnd})
        if (!std::isfinite(t)) return std::nullopt;
    return s;
}

}  // namespace waveform
