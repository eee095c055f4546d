// One fuzz input through what a receiving pin does with a datagram: shared
// by the libFuzzer target and the replay test of the normal suite.
#pragma once
#include <cstdint>
#include <span>

namespace castfuzz {

// The first three bytes choose the pin (audio or video), the sample size and
// the pin's state (last sequence number, key frame seen); the rest is the
// received datagram. The sample buffer is allocated with exactly its size,
// so a write past it is caught by AddressSanitizer. Returns false when the
// delivery breaks a promise: a delivered length beyond the sample or the
// payload rule, a sample touched although nothing was delivered, or a
// changed state after a refused datagram.
bool RunOne(std::span<const std::uint8_t> data);

}  // namespace castfuzz
