/*
 * Decides how one audio sample is cut into datagram payloads and hands the pieces out one by one.
 */
#include "filters/Feldspire/FeldspireSplit.h"

#include <algorithm>

namespace {

constexpr std::size_t kSmallChunk = 200;
constexpr std::size_t kWholeSampleLimit = 9216;
constexpr std::size_t kFifthsLimit = 50000;
constexpr std::size_t kMergedTail = 1024;
constexpr std::size_t kUnsplitChunk = 4096;
constexpr int kPauseMs = 2;

// Example: 1000 rounds up to 1008.
std::size_t RoundUp16(std::size_t n) { return (n + 15) & ~std::size_t{15}; }

}  // namespace

FeldspireSplit ChooseFeldspireSplit(bool splitMode, std::uint32_t avgBytesPerSec, std::uint16_t blockAlign,
                                    std::size_t length) {
    if (!splitMode) return {kUnsplitChunk, 0};
    std::size_t chunk = avgBytesPerSec / 20u;
    if (blockAlign > 0) chunk -= chunk % blockAlign;
    chunk = std::min(chunk, length);
    if (chunk >= kSmallChunk) return {chunk, kPauseMs};
    // Example: with a format of 0 bytes/s and a 20000-byte sample, the cut is fifths of 4000 bytes
    // with a 2-ms pause.
    if (length <= kWholeSampleLimit) return {RoundUp16(length), 0};
    const std::size_t parts = length <= kFifthsLimit ? 5 : 8;
    return {RoundUp16(length / parts), kPauseMs};
}

std::size_t NextFeldspirePiece(std::size_t chunk, std::size_t& rest) {
    // Example: chunk 4096 and rest 5000 leave 904 bytes; that tail is at most 1024, so one
    // 5000-byte piece is sent.
    std::size_t n = chunk == 0 ? rest : std::min(chunk, rest);
    rest -= n;
    if (rest > 0 && rest <= kMergedTail) {
        n += rest;
        rest = 0;
    }
    return n;
}
