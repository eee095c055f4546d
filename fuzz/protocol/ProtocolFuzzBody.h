// One fuzz input through the receiving side's filter and every body reader:
// shared by the libFuzzer target and the replay test of the normal suite.
#pragma once
#include <cstdint>
#include <span>

namespace protofuzz {

// Runs the input as a datagram through the delivery filter (every accepted
// packet goes through the readers of its type) and, with its first byte
// choosing the type, as a bare body through the readers. Aborts when a
// reader breaks one of its promises (count limits, bounds).
void RunOne(std::span<const std::uint8_t> data);

}  // namespace protofuzz
