/*
 * Walks the RIFF chunks of a WAV file for its "fmt " and "data" chunks. It accepts only PCM, plain
 * or extensible, at 8 or 16 bits with a consistent block size. The "fmt " chunk must come before
 * "data", and the result gives where the samples start and how many whole-frame bytes there are.
 * Any malformed or unsupported file gives nullopt.
 */
#include "media/convert/PcmWavLayout.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Little-endian reads; the top byte is widened first, so shifting it by 24 cannot overflow an int.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::optional<PcmWavLayout> ReadPcmWavLayout(std::FILE* file) {
    if (!file || std::fseek(file, 0, SEEK_END) != 0) return std::nullopt;
    const long end = std::ftell(file);
    // The RIFF size field is never used; the walk is bounded by the real file size.
    if (end < 12 || std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(end);

    std::array<std::uint8_t, 12> riff{};
    if (std::fread(riff.data(), 1, riff.size(), file) != riff.size()) return std::nullopt;
    if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) return std::nullopt;

    PcmWavLayout layout;
    bool haveFormat = false;
    std::uint64_t pos = 12;
    while (pos + 8 <= fileSize) {
        std::array<std::uint8_t, 8> head{};
        if (std::fseek(file, static_cast<long>(pos), SEEK_SET) != 0 ||
            std::fread(head.data(), 1, head.size(), file) != head.size())
            return std::nullopt;
        const std::uint64_t size = U32(head.data() + 4);
        const std::uint64_t body = pos + 8;
        if (std::memcmp(head.data(), "fmt ", 4) == 0) {
            std::array<std::uint8_t, 40> fmt{};
            // At most 40 bytes are read, and a format body under 16 bytes is refused.
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, fmt.size()));
            if (want < 16 || std::fread(fmt.data(), 1, want, file) != want) return std::nullopt;
            std::uint16_t tag = U16(fmt.data());
            // Extensible: the sub-format's first two bytes are the plain tag.
            if (tag == kFormatExtensible) tag = want >= 26 ? U16(fmt.data() + 24) : 0;
            if (tag != kFormatPcm) return std::nullopt;
            layout.channels = U16(fmt.data() + 2);
            layout.sampleRate = U32(fmt.data() + 4);
            layout.blockAlign = U16(fmt.data() + 12);
            layout.bitsPerSample = U16(fmt.data() + 14);
            // The block size must be channels times bytes per sample, for example 4 for 16-bit
            // stereo.
            if (layout.channels == 0 || (layout.bitsPerSample != 8 && layout.bitsPerSample != 16) ||
                layout.blockAlign != layout.channels * layout.bitsPerSample / 8)
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(head.data(), "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            layout.dataOffset = body;
            // Clipped to what the file actually holds, then rounded down to whole frames. For
            // example, a declared 1,000 bytes with 998 present and 4-byte frames gives 996.
            const std::uint64_t held = std::min<std::uint64_t>(size, fileSize - body);
            layout.dataBytes = held - held % layout.blockAlign;
            return layout;
        }
        // An odd-sized chunk is followed by one pad byte.
        pos = body + size + (size & 1);  // chunks are word-aligned
    }
    return std::nullopt;
}
