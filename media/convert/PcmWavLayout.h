// Where the samples of a PCM WAV file are: its "fmt " values and the place
// and length of its "data" chunk, found by walking the RIFF chunks (headers
// of 44, 58 or more bytes alike).
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>

struct PcmWavLayout {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t blockAlign = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;  // cut to what the file holds, whole blocks
};

// Reads the layout of an open file (position left anywhere). Refuses what is
// not RIFF/WAVE with integer PCM of 8 or 16 bits (plain or extensible).
std::optional<PcmWavLayout> ReadPcmWavLayout(std::FILE* file);
