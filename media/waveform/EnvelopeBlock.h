// The amplitude envelope of one media file: one byte per 10 ms of audio,
// index = ms / 10. The capacity covers three hours; every length that
// reaches the block (from a file, a recording or the network) is held to it.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "platform/base/Text.h"

namespace waveform {

constexpr int kEnvelopeCapacity = 1080000;
constexpr int kMsPerEnvelopeByte = 10;

// Envelope bytes for a length in ms, held to 0 .. capacity (NaN gives 0).
inline int MsToEnvelopeLength(double ms) {
    if (!(ms > 0)) return 0;
    return static_cast<int>(std::min(ms / kMsPerEnvelopeByte, static_cast<double>(kEnvelopeCapacity)));
}

struct EnvelopeBlock {
    std::uint32_t mediaSize = 0;
    std::int32_t length = 0;  // valid bytes, 0 .. kEnvelopeCapacity
    WString mediaPath;
    std::array<std::uint8_t, kEnvelopeCapacity> bytes{};

    static int ClampLength(long long n) {
        return static_cast<int>(std::clamp<long long>(n, 0, kEnvelopeCapacity));
    }
    void SetLength(long long n) { length = ClampLength(n); }
    // Zeroes the bytes and takes the file's size, path and length.
    void Reset(std::uint32_t size, WStringView path, long long newLength) {
        mediaSize = size;
        mediaPath = WString(path);
        SetLength(newLength);
        bytes.fill(0);
    }
    std::span<const std::uint8_t> Valid() const { return {bytes.data(), static_cast<std::size_t>(length)}; }
};

}  // namespace waveform
