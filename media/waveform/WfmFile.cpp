/*
 * Turns the raw envelope file into a ".wfm" image and reads one back. NormaliseEnvelopeFile reads
 * up to maxBytes raw bytes and takes their mean with RawEnvelopeMean. It scales the bytes with
 * NormaliseEnvelope, puts the mean and offset in front with BuildWfm, and replaces the file
 * atomically. ReadWfmFile reads the header plus up to maxBytes and splits them with ParseWfm.
 * Integers are read and written byte by byte in little-endian order, so the layout does not depend
 * on the host.
 */
#include "media/waveform/WfmFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/ini/AtomicFile.h"

namespace waveform {
namespace {

constexpr std::size_t kMeanWindow = 48000;
constexpr int kQuietByte = 12;
constexpr std::uint32_t kMeanWhenQuiet = 5;
constexpr double kTargetMean = 150.0;

// Assembles four bytes low byte first, so bytes 10 00 00 00 give 16.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void WriteU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Up to maxBytes bytes of the file; nothing when it cannot be opened.
std::optional<std::vector<std::uint8_t>> ReadUpTo(const std::string& path, std::size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened is the only case that returns nothing before reading. A short
    // file still returns its bytes.
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> out(maxBytes);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(maxBytes));
    if (in.bad()) return std::nullopt;
    // Reaching the end early sets eof and fail but not bad, so a file shorter than maxBytes keeps
    // just the bytes gcount reports.
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

}  // namespace

std::uint32_t RawEnvelopeMean(std::span<const std::uint8_t> raw) {
    std::uint64_t sum = 0, count = 0;
    // Only bytes above the quiet level count. For example, raw {0, 20, 40} counts 20 and 40 and
    // gives a mean of 30. Bytes past the window are ignored.
    for (std::uint8_t b : raw.first(std::min(raw.size(), kMeanWindow))) {
        if (b > kQuietByte) {
            sum += b;
            ++count;
        }
    }
    return count ? static_cast<std::uint32_t>(sum / count) : kMeanWhenQuiet;
}

std::vector<std::uint8_t> NormaliseEnvelope(std::span<const std::uint8_t> raw, std::uint32_t mean) {
    // With mean 30 the scale is 0.2, so byte 40 becomes 200 and byte 60 becomes 300, which is
    // capped to 255. A mean of 0 would give scale 0, so it falls back to 1.0 and leaves the bytes
    // unchanged.
    double scale = mean / kTargetMean;
    if (scale <= 0) scale = 1.0;
    std::vector<std::uint8_t> out(raw.size());
    std::transform(raw.begin(), raw.end(), out.begin(), [scale](std::uint8_t b) {
        const double v = b / scale;
        return static_cast<std::uint8_t>(v >= 255 ? 255 : std::trunc(v));
    });
    return out;
}

std::optional<WfmContent> ParseWfm(std::span<const std::uint8_t> image, std::size_t maxBytes) {
    if (image.size() < kWfmHeaderSize) return std::nullopt;
    WfmContent c;
    c.header.mean = ReadU32(image.data());
    c.header.offsetMs = ReadU32(image.data() + 4);
    const auto body = image.subspan(kWfmHeaderSize);
    // Envelope bytes beyond maxBytes are dropped, so a file written with a larger limit still
    // parses.
    c.bytes.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(std::min(body.size(), maxBytes)));
    return c;
}

std::vector<std::uint8_t> BuildWfm(const WfmHeader& header, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out(kWfmHeaderSize + bytes.size());
    WriteU32(out.data(), header.mean);
    WriteU32(out.data() + 4, header.offsetMs);
    std::copy(bytes.begin(), bytes.end(), out.begin() + kWfmHeaderSize);
    return out;
}

bool NormaliseEnvelopeFile(const std::string& path, std::uint32_t offsetMs, std::size_t maxBytes) {
    const auto raw = ReadUpTo(path, maxBytes);
    if (!raw) return false;
    const std::uint32_t mean = RawEnvelopeMean(*raw);
    const auto image = BuildWfm({mean, offsetMs}, NormaliseEnvelope(*raw, mean));
    return ini::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

std::optional<WfmContent> ReadWfmFile(const std::string& path, std::size_t maxBytes) {
    // The header size is added to the limit so that a full maxBytes of envelope bytes can follow
    // the eight header bytes.
    const auto image = ReadUpTo(path, kWfmHeaderSize + maxBytes);
    if (!image) return std::nullopt;
    return ParseWfm(*image, maxBytes);
}

}  // namespace waveform
