// The fields of the 72-byte WavePlayState that the controller reads.
#pragma once
#include <bit>
#include <cstdint>

#include "platform/base/Bytes.h"
#include "station/protocol/CarriedBlocks.h"

namespace playstate {

// Takes the 32-bit value LoadU32 reads at the byte offset and reinterprets it as signed, so offset
// plus four must stay within the 72-byte block.
inline std::int32_t I32(const classroom::WavePlayStateBytes& s, std::size_t offset) {
    return static_cast<std::int32_t>(LoadU32(s.data() + offset));
}
// std::bit_cast keeps the same four bytes as a float, so no numeric conversion takes place.
inline float F32(const classroom::WavePlayStateBytes& s, std::size_t offset) {
    return std::bit_cast<float>(LoadU32(s.data() + offset));
}
// The marks are whole numbers at byte offsets 0, 4 and 12.
inline std::int32_t CurrentMark(const classroom::WavePlayStateBytes& s) { return I32(s, 0); }
inline std::int32_t LastMark(const classroom::WavePlayStateBytes& s) { return I32(s, 4); }
inline std::int32_t SelectedMark(const classroom::WavePlayStateBytes& s) { return I32(s, 12); }
// The times are floats in milliseconds, four bytes apart from offset 24 to offset 36.
inline float LengthMs(const classroom::WavePlayStateBytes& s) { return F32(s, 24); }
inline float CursorMs(const classroom::WavePlayStateBytes& s) { return F32(s, 28); }
inline float SelectionStartMs(const classroom::WavePlayStateBytes& s) { return F32(s, 32); }
inline float SelectionEndMs(const classroom::WavePlayStateBytes& s) { return F32(s, 36); }

}  // namespace playstate
