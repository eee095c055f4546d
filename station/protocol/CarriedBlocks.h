// Blocks that the class-room packets carry whole but whose inner layout
// belongs to their feature: the 72-byte play state of a waveform view
// (WavePlayState) and the 3,040-byte STEP_RECORD of an exercise step.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace classroom {

constexpr std::size_t kWavePlayStateSize = 72;
constexpr std::size_t kStepRecordSize = 3040;
using WavePlayStateBytes = std::array<std::uint8_t, kWavePlayStateSize>;
using StepRecordBytes = std::array<std::uint8_t, kStepRecordSize>;

}  // namespace classroom
