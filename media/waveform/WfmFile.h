// The normalised envelope file ".wfm" (little-endian):
//   0  u32  mean of the raw bytes the normalisation used (the amplitude scale)
//   4  u32  audio offset in ms for the media type when the file was written
//   8  ...  envelope bytes scaled so that the mean maps to 150 (at most 255)
// The raw file the envelope writer leaves has no header: only the bytes.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace waveform {

constexpr std::size_t kWfmHeaderSize = 8;

struct WfmHeader {
    std::uint32_t mean = 0;
    std::uint32_t offsetMs = 0;
};

// The mean of the bytes above 12 among the first 48,000 (5 when none).
std::uint32_t RawEnvelopeMean(std::span<const std::uint8_t> raw);
// The raw bytes scaled so that the mean maps to 150, each at most 255.
std::vector<std::uint8_t> NormaliseEnvelope(std::span<const std::uint8_t> raw, std::uint32_t mean);

// The header and the bytes of a ".wfm" image; nothing when it is shorter
// than the header. At most maxBytes envelope bytes are taken.
struct WfmContent {
    WfmHeader header;
    std::vector<std::uint8_t> bytes;
};
std::optional<WfmContent> ParseWfm(std::span<const std::uint8_t> image, std::size_t maxBytes);
std::vector<std::uint8_t> BuildWfm(const WfmHeader& header, std::span<const std::uint8_t> bytes);

// Rewrites the raw envelope file at path as a ".wfm" with the offset: the
// new image goes to a temporary file beside it that then replaces it, so a
// crash never leaves a half-written envelope. At most maxBytes raw bytes
// are read. False (the file unchanged) when it cannot be read or replaced.
bool NormaliseEnvelopeFile(const std::string& path, std::uint32_t offsetMs, std::size_t maxBytes);

// Reads a ".wfm" file: nothing when it cannot be read or is too short.
std::optional<WfmContent> ReadWfmFile(const std::string& path, std::size_t maxBytes);

}  // namespace waveform
