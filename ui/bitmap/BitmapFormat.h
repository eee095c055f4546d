// The layout of ".bmp" files: the 14-byte file header, the 40-byte
// information header and the colour table, read and written field by field
// (little-endian).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/base/WinTypes.h"
#include "platform/gdi/GdiTypes.h"

constexpr WORD kBitmapFileType = 0x4D42;  // "BM"
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kMaxColorEntries = 256;
// Header block of a bitmap: information header and room for 256 colours.
constexpr std::size_t kInfoBlockSize = kInfoHeaderSize + 4 * kMaxColorEntries;  // 1064
static_assert(kInfoBlockSize == 1064);

constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAPFILEHEADER {
    WORD bfType = 0;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    DWORD bfOffBits = 0;
};

// Information header with a full colour table.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[kMaxColorEntries];
};

namespace bmp {

// Parsing from untrusted bytes: nullopt when fewer bytes than the record.
std::optional<BITMAPFILEHEADER> ParseFileHeader(std::span<const std::uint8_t> bytes);
std::optional<BITMAPINFOHEADER> ParseInfoHeader(std::span<const std::uint8_t> bytes);
RGBQUAD ParseColor(std::span<const std::uint8_t, 4> bytes);

// Serialising into exactly sized spans.
void WriteFileHeader(std::span<std::uint8_t, kFileHeaderSize> out, const BITMAPFILEHEADER& h);
void WriteInfoHeader(std::span<std::uint8_t, kInfoHeaderSize> out, const BITMAPINFOHEADER& h);
void WriteColor(std::span<std::uint8_t, 4> out, const RGBQUAD& c);

// Row size in bytes: width x bitCount bits rounded up to whole 32-bit words;
// nullopt for a width or depth <= 0 or a row above 2^31 bytes.
std::optional<std::size_t> RowBytes(std::int64_t width, int bitCount);

}  // namespace bmp
