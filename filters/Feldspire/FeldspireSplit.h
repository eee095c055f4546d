// How the audio multicast sender cuts one sample into datagram payloads.
#pragma once
#include <cstddef>
#include <cstdint>

struct FeldspireSplit {
    std::size_t chunk = 0;  // bytes per piece
    int pauseMs = 0;        // pause between two pieces of one sample
    friend bool operator==(const FeldspireSplit&, const FeldspireSplit&) = default;
};

// Split mode: 50 ms of audio (nAvgBytesPerSec / 20, whole blocks), at most
// the sample, 2 ms apart. Below 200 bytes a sample of up to 9216 bytes goes
// whole (rounded up to 16 bytes, no pause) and a longer one in fifths (up to
// 50000 bytes) or eighths, rounded up to 16 bytes, 2 ms apart. Split mode
// off: 4096-byte pieces without pauses. A block align of 0 rounds nothing.
FeldspireSplit ChooseFeldspireSplit(bool splitMode, std::uint32_t avgBytesPerSec, std::uint16_t blockAlign,
                                    std::size_t length);

// The next piece of the rest of a sample: min(chunk, rest), and a tail of at
// most 1024 bytes left behind it goes with it. rest shrinks by the piece.
std::size_t NextFeldspirePiece(std::size_t chunk, std::size_t& rest);
