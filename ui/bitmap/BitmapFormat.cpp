/*
 * Converts the two BMP headers and palette entries between byte buffers and their structs, and
 * computes the padded row size. Parsing reads each field in file order through ByteReader and
 * fails only when the buffer is shorter than the header. The writers store the same fields at
 * fixed offsets into fixed-size spans, so no bounds check is needed there.
 */
#include "ui/bitmap/BitmapFormat.h"

#include "platform/base/Bytes.h"

namespace bmp {

std::optional<BITMAPFILEHEADER> ParseFileHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kFileHeaderSize) return std::nullopt;
    // Only the header's own bytes are read; anything after them is ignored.
    ByteReader r(bytes.first(kFileHeaderSize));
    BITMAPFILEHEADER h;
    h.bfType = r.U16();
    h.bfSize = r.U32();
    h.bfReserved1 = r.U16();
    h.bfReserved2 = r.U16();
    h.bfOffBits = r.U32();
    return h;
}

std::optional<BITMAPINFOHEADER> ParseInfoHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kInfoHeaderSize) return std::nullopt;
    ByteReader r(bytes.first(kInfoHeaderSize));
    BITMAPINFOHEADER h;
    h.biSize = r.U32();
    h.biWidth = r.I32();
    h.biHeight = r.I32();
    h.biPlanes = r.U16();
    h.biBitCount = r.U16();
    h.biCompression = r.U32();
    h.biSizeImage = r.U32();
    h.biXPelsPerMeter = r.I32();
    h.biYPelsPerMeter = r.I32();
    h.biClrUsed = r.U32();
    h.biClrImportant = r.U32();
    return h;
}

RGBQUAD ParseColor(std::span<const std::uint8_t, 4> bytes) {
    // Aggregate order follows RGBQUAD's fields, so the bytes are taken as blue, green, red and
    // reserved, the same order WriteColor stores.
    return RGBQUAD{bytes[0], bytes[1], bytes[2], bytes[3]};
}

void WriteFileHeader(std::span<std::uint8_t, kFileHeaderSize> out, const BITMAPFILEHEADER& h) {
    StoreU16(&out[0], h.bfType);
    StoreU32(&out[2], h.bfSize);
    StoreU16(&out[6], h.bfReserved1);
    StoreU16(&out[8], h.bfReserved2);
    StoreU32(&out[10], h.bfOffBits);
}

void WriteInfoHeader(std::span<std::uint8_t, kInfoHeaderSize> out, const BITMAPINFOHEADER& h) {
    StoreU32(&out[0], h.biSize);
    // Signed fields are stored as their 32-bit pattern, so a negative height, meaning a top-down
    // image, survives.
    StoreU32(&out[4], static_cast<std::uint32_t>(h.biWidth));
    StoreU32(&out[8], static_cast<std::uint32_t>(h.biHeight));
    StoreU16(&out[12], h.biPlanes);
    StoreU16(&out[14], h.biBitCount);
    StoreU32(&out[16], h.biCompression);
    StoreU32(&out[20], h.biSizeImage);
    StoreU32(&out[24], static_cast<std::uint32_t>(h.biXPelsPerMeter));
    StoreU32(&out[28], static_cast<std::uint32_t>(h.biYPelsPerMeter));
    StoreU32(&out[32], h.biClrUsed);
    StoreU32(&out[36], h.biClrImportant);
}

void WriteColor(std::span<std::uint8_t, 4> out, const RGBQUAD& c) {
    out[0] = c.rgbBlue;
    out[1] = c.rgbGreen;
    out[2] = c.rgbRed;
    out[3] = c.rgbReserved;
}

std::optional<std::size_t> RowBytes(std::int64_t width, int bitCount) {
    if (width <= 0 || bitCount <= 0) return std::nullopt;
    const std::int64_t bits = width * bitCount;  // width < 2^31, bitCount <= 65535: no overflow
    // Rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, and (72 + 31) / 32
    // gives 3 words, or 12 bytes.
    const std::int64_t bytes = (bits + 31) / 32 * 4;
    // Rows over 2^31 bytes are rejected, like nonpositive widths and bit counts above.
    if (bytes > (std::int64_t{1} << 31)) return std::nullopt;
    return static_cast<std::size_t>(bytes);
}

}  // namespace bmp
