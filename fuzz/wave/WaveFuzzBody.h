// One fuzz input as a WAV file through CWaveFile: shared by the libFuzzer
// target and the replay test of the normal suite.
#pragma once
#include <cstdint>
#include <span>

namespace wavefuzz {

// Opens the bytes as a WAV file (held in memory), reads all its data in odd
// pieces, seeks by every origin and closes it. Returns false when a promise
// is broken: data reported outside the file, a read returning more than asked
// or past the data, a seek before the data start, or a file changed by reading.
bool RunOne(std::span<const std::uint8_t> data);

}  // namespace wavefuzz
