// Fuzz bodies of the transfer's parsers, shared by the libFuzzer targets and
// the replay test of the normal suite.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ftfuzz {

// First byte: 11 or 12 (other values alternate), the rest a body. Runs the
// parsers and a student's receiver in a scratch folder; aborts when a file
// appears anywhere but directly in that folder.
void DistributionInput(const std::uint8_t* data, std::size_t size);
// A 1024-byte block (shorter input zero-filled): the parser and the path
// rule of the collecting teacher; aborts when a path leaves its root.
void CollectionInput(const std::uint8_t* data, std::size_t size);

}  // namespace ftfuzz
