// Silence points of an envelope: after a stretch of at least
// MutePointCount ms of quiet 100-ms windows that follows sound, a point
// 100 ms before the next sound begins. The list starts with 0 and ends with
// the envelope's length in ms; silence that runs to the end gives no point.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace waveform {

// A window (eleven bytes from f) is loud when its sum exceeds condition x 10.
// Only the bytes of the envelope are read: a window at the end is summed
// over the bytes that exist. Empty when the envelope is empty.
std::vector<float> DetectMutePoints(std::span<const std::uint8_t> envelope, int mutePointCondition,
                                    int mutePointCountMs);

}  // namespace waveform
