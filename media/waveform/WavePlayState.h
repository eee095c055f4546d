// The 72-byte play state of a waveform view (little-endian), as it travels
// to the students and inside the late-join record:
//    0 i32 current mark       4 i32 mark count - 1    8 i32 caret pixel
//   12 i32 hover mark        16 i32 envelope length  20 f32 view start (ms)
//   24 f32 length (ms)       28 f32 caret (ms)       32 f32 selection start
//   36 f32 selection end     40 i32 samples/pixel    44 i32 amplitude scale
//   48 i32 offset (ms)       52 i32 second offset    56 i32 lead (the media window's)
//   60 zero                  64 i64 position (the media window's, 100-ns units)
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace waveform {

constexpr std::size_t kWavePlayStateSize = 72;

struct WavePlayState {
    std::int32_t currentMark = 0;
    std::int32_t lastMark = 0;
    std::int32_t caretPixel = 0;
    std::int32_t hoverMark = 0;
    std::int32_t envelopeLength = 0;
    float viewStart = 0;
    float lengthMs = 0;
    float caret = 0;
    float selStart = 0;
    float selEnd = 0;
    std::int32_t samplesPerPixel = 3;
    std::int32_t amplitudeScale = 150;
    std::int32_t offset = 0;
    std::int32_t secondOffset = 0;
    std::int32_t lead = 0;
    std::int64_t position = 0;

    void WriteTo(std::span<std::uint8_t, kWavePlayStateSize> out) const;
    // Nothing when a field a view would apply is out of range: samples per
    // pixel below 1, an envelope length outside the envelope's capacity, a
    // scale not above 0, or a time that is not finite.
    static std::optional<WavePlayState> ReadFrom(std::span<const std::uint8_t, kWavePlayStateSize> in);
};

}  // namespace waveform
