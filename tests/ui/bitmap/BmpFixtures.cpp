/*
 * Builds the bytes of uncompressed and run-length bitmap files in memory, each with the top-down
 * 32-bit picture it should read as. MakeBmp takes header, mask and colour-table bytes from
 * Headers, writes pixels in file row order while setting the expected pixel in image order, then
 * may cut pixel bytes and redo the expected rows they touched, and finally appends filler bytes.
 * The run-length makers reuse Headers and append hand-written run streams. Diff reports the first
 * mismatch, ignoring alpha.
 */
#include "BmpFixtures.h"

#include <cstring>
#include <sstream>

namespace bmptest {
namespace {

// Little-endian writes into bytes that must already exist; neither function grows the vector.
void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    v[at] = static_cast<std::uint8_t>(x);
    v[at + 1] = static_cast<std::uint8_t>(x >> 8);
}
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// Entries implied by the depth: 16, 24 and 32 bits get no table; at 8 bits a nonzero clrUsed sets
// the count and 0 means 256.
int ColourCount(const BmpLayout& s) {
    switch (s.depth) {
    case 1: return 2;
    case 4: return 16;
    case 8: return s.clrUsed ? static_cast<int>(s.clrUsed) : 256;
    default: return 0;
    }
}

// Bytes per row rounded up to a multiple of four: width 5 at 8 bits gives (40 + 31) / 32 * 4 = 8.
std::size_t RowBytes(int width, int depth) { return (static_cast<std::size_t>(width) * depth + 31) / 32 * 4; }

// Header, table and pixel bytes with room for nothing else.
std::vector<std::uint8_t> Headers(const BmpLayout& s, int entries, std::size_t masksBytes, std::size_t pixelBytes,
                                  std::uint32_t* offBitsOut) {
    const std::size_t tableAt = 14 + s.infoSize;
    // Without an explicit offBits the pixels start right after the table: 14 + 40 + 1024 = 1078
    // for the default 8-bit layout.
    const std::uint32_t off = s.offBits.value_or(static_cast<std::uint32_t>(tableAt + masksBytes + 4 * entries));
    *offBitsOut = off;
    // Sized to cover both the pixel offset and the end of the table, so an offBits inside the
    // table still leaves room to write it.
    std::vector<std::uint8_t> v(std::max<std::size_t>(off, tableAt + masksBytes + 4 * entries), 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, static_cast<std::uint32_t>(off + pixelBytes));
    Put32(v, 10, off);
    Put32(v, 14, s.infoSize);
    Put32(v, 18, static_cast<std::uint32_t>(s.width));
    Put32(v, 22, static_cast<std::uint32_t>(s.topDown ? -s.height : s.height));
    Put16(v, 26, 1);
    Put16(v, 28, static_cast<std::uint32_t>(s.depth));
    Put32(v, 30, s.compression);
    Put32(v, 34, static_cast<std::uint32_t>(pixelBytes));
    Put32(v, 46, s.clrUsed);
    if (s.compression == 3) {
        // Headers of 52 bytes or more hold the masks at offset 54; after a 40-byte header they use
        // the 12 bytes reserved before the table.
        const std::size_t at = s.infoSize >= 52 ? 54 : tableAt;
        for (int i = 0; i < 3; ++i) Put32(v, at + 4 * i, s.masks[i]);
    }
    for (int i = 0; i < entries; ++i) {
        const QRgb c = TableColour(i);
        v[tableAt + masksBytes + 4 * i] = static_cast<std::uint8_t>(qBlue(c));
        v[tableAt + masksBytes + 4 * i + 1] = static_cast<std::uint8_t>(qGreen(c));
        v[tableAt + masksBytes + 4 * i + 2] = static_cast<std::uint8_t>(qRed(c));
    }
    return v;
}

// Expands an n-bit channel to 0-255 with rounding: at 5 bits, 31 gives 255 and 16 gives (4080 +
// 15) / 31 = 132.
int Scale(std::uint32_t v, int bits) { return static_cast<int>((v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1)); }

}  // namespace

QRgb TableColour(int i) { return qRgb((i * 7 + 1) & 0xFF, (i * 13 + 2) & 0xFF, (i * 29 + 3) & 0xFF); }
int PixelIndex(int x, int y, int entries) { return entries > 0 ? (x + 3 * y) % entries : 0; }
QRgb TrueColour(int x, int y) { return qRgb((x * 10 + 5) & 0xFF, (y * 10 + 7) & 0xFF, (x * 3 + y * 5) & 0xFF); }

BmpFile MakeBmp(const BmpLayout& s) {
    const int colours = ColourCount(s);
    // Pixel indices still come from the depth's colour count, so tableEntries only changes how
    // many entries are written.
    const int entries = s.tableEntries >= 0 ? s.tableEntries : colours;
    const std::size_t masksBytes = (s.compression == 3 && s.infoSize < 52) ? 12 : 0;
    const std::size_t row = RowBytes(s.width, s.depth);
    const std::size_t pixels = row * static_cast<std::size_t>(s.height);
    std::uint32_t off = 0;
    std::vector<std::uint8_t> v = Headers(s, entries, masksBytes, pixels, &off);
    // Pixel bytes start zeroed, which the OR-packing at 1 and 4 bits needs.
    v.resize(off + pixels, 0);

    BmpFile f;
    f.expected = QImage(s.width, s.height, QImage::Format_RGB32);
    f.expected.fill(Qt::black);
    const int indexEntries = std::min(colours, 256);
    for (int y = 0; y < s.height; ++y) {
        // Bottom-up files store the last image row first: with height 3, image row 0 is file row
        // 2.
        const int fileRow = s.topDown ? y : s.height - 1 - y;
        std::uint8_t* p = v.data() + off + static_cast<std::size_t>(fileRow) * row;
        for (int x = 0; x < s.width; ++x) {
            QRgb expected = 0;
            switch (s.depth) {
            case 1: case 4: case 8: {
                const int i = PixelIndex(x, y, indexEntries);
                // At 1 bit the leftmost pixel takes bit 7; at 4 bits even columns take the high
                // nibble.
                if (s.depth == 1) p[x / 8] |= static_cast<std::uint8_t>(i << (7 - x % 8));
                if (s.depth == 4) p[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? i << 4 : i);
                if (s.depth == 8) p[x] = static_cast<std::uint8_t>(i);
                expected = TableColour(i);
                break;
            }
            case 16: {
                const QRgb c = TrueColour(x, y);
                // Five bits per channel, red at bits 10-14, green 5-9, blue 0-4; red 133 becomes
                // 16 and is expected back as 132.
                const std::uint32_t r = qRed(c) >> 3, g = qGreen(c) >> 3, b = qBlue(c) >> 3;
                Put16(v, off + static_cast<std::size_t>(fileRow) * row + 2 * x, r << 10 | g << 5 | b);
                expected = qRgb(Scale(r, 5), Scale(g, 5), Scale(b, 5));
                break;
            }
            case 24: {
                const QRgb c = TrueColour(x, y);
                p[3 * x] = static_cast<std::uint8_t>(qBlue(c));
                p[3 * x + 1] = static_cast<std::uint8_t>(qGreen(c));
                p[3 * x + 2] = static_cast<std::uint8_t>(qRed(c));
                expected = c;
                break;
            }
            case 32: {
                const QRgb c = TrueColour(x, y);
                std::uint32_t value = 0;
                if (s.compression == 3) {
                    // Masks given as the file's own layout: here red in the
                    // low byte, blue in the third (an order plain files never use).
                    value = static_cast<std::uint32_t>(qRed(c)) | static_cast<std::uint32_t>(qGreen(c)) << 8 |
                            static_cast<std::uint32_t>(qBlue(c)) << 16;
                } else {
                    // Blue, green, red from the low byte up, with 0xAA in the top byte that the
                    // expected colour does not carry.
                    value = static_cast<std::uint32_t>(qBlue(c)) | static_cast<std::uint32_t>(qGreen(c)) << 8 |
                            static_cast<std::uint32_t>(qRed(c)) << 16 | 0xAA000000u;
                }
                Put32(v, off + static_cast<std::size_t>(fileRow) * row + 4 * x, value);
                expected = c;
                break;
            }
            default: break;
            }
            f.expected.setPixel(x, y, expected);
        }
    }
    // Missing pixel bytes read as 0: the rows they held change.
    if (s.cutPixels > 0) {
        // Cutting more than the pixel data is clamped, leaving no pixel bytes at all.
        const std::size_t keep = pixels - std::min(pixels, s.cutPixels);
        v.resize(off + keep);
        // The zero-padded copy only serves to recompute expectations; the file bytes keep the
        // short length.
        std::vector<std::uint8_t> full(v);
        full.resize(off + pixels, 0);
        // Re-read the expected picture from the zero-filled bytes.
        for (int y = 0; y < s.height; ++y) {
            const int fileRow = s.topDown ? y : s.height - 1 - y;
            const std::size_t rowAt = static_cast<std::size_t>(fileRow) * row;
            // Only rows reaching past the kept bytes are redone: 5 x 3 at 8 bits with 5 bytes cut
            // keeps 19, so image row 0 (file bytes 16-23) changes from column 3 on.
            if (rowAt + row <= keep) continue;
            for (int x = 0; x < s.width; ++x) {
                const std::uint8_t* p = full.data() + off + rowAt;
                QRgb c = 0;
                // At 16 and 32 bits c stays 0, so a redone row expects black throughout.
                if (s.depth == 8) c = TableColour(p[x]);
                else if (s.depth == 24) c = qRgb(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
                else if (s.depth == 4) c = TableColour(x % 2 == 0 ? p[x / 2] >> 4 : p[x / 2] & 15);
                else if (s.depth == 1) c = TableColour((p[x / 8] >> (7 - x % 8)) & 1);
                f.expected.setPixel(x, y, c);
            }
        }
    }
    v.insert(v.end(), s.trailing, 0x5A);
    f.bytes = std::move(v);
    return f;
}

// 8 x 3 pixels, 8 bits: runs, an absolute run, a delta, end of bitmap.
BmpFile MakeRle8() {
    BmpLayout s;
    s.width = 8;
    s.height = 3;
    s.depth = 8;
    s.compression = 1;
    const std::vector<std::uint8_t> runs = {
        3, 1, 0, 4, 2, 3, 4, 5, 1, 6, 0, 0,  // bottom row: 1 1 1 2 3 4 5 6
        0, 2, 2, 0, 6, 7, 0, 0,              // middle row: 0 0 7 7 7 7 7 7
        0, 3, 1, 2, 3, 0, 0, 1};             // top row: 1 2 3 (padded), then the end
    std::uint32_t off = 0;
    // A full 256-entry table precedes the runs, and the size field counts only the run bytes.
    std::vector<std::uint8_t> v = Headers(s, 256, 0, runs.size(), &off);
    v.resize(off);
    v.insert(v.end(), runs.begin(), runs.end());
    // Rows are listed top-down, so the file's first row comes last; pixels skipped by the delta or
    // padding read as index 0.
    const int rows[3][8] = {{1, 2, 3, 0, 0, 0, 0, 0}, {0, 0, 7, 7, 7, 7, 7, 7}, {1, 1, 1, 2, 3, 4, 5, 6}};
    BmpFile f;
    f.expected = QImage(8, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) f.expected.setPixel(x, y, TableColour(rows[y][x]));
    f.bytes = std::move(v);
    return f;
}

// 6 x 2 pixels, 4 bits.
BmpFile MakeRle4() {
    BmpLayout s;
    s.width = 6;
    s.height = 2;
    s.depth = 4;
    // Compression 2: a count byte is followed by a byte of two alternating nibbles, so 5, 0x12
    // gives 1 2 1 2 1.
    s.compression = 2;
    const std::vector<std::uint8_t> runs = {
        5, 0x12, 1, 0x30, 0, 0,  // bottom row: 1 2 1 2 1 3
        0, 3, 0x45, 0x60,        // top row: 4 5 6, then the end
        0, 1};
    std::uint32_t off = 0;
    std::vector<std::uint8_t> v = Headers(s, 16, 0, runs.size(), &off);
    v.resize(off);
    v.insert(v.end(), runs.begin(), runs.end());
    const int rows[2][6] = {{4, 5, 6, 0, 0, 0}, {1, 2, 1, 2, 1, 3}};
    BmpFile f;
    f.expected = QImage(6, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) f.expected.setPixel(x, y, TableColour(rows[y][x]));
    f.bytes = std::move(v);
    return f;
}

std::string ToString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Sizes are compared first; then pixels are scanned row by row with the alpha byte masked off, and
// the first difference is reported in hex.
std::string Diff(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        std::ostringstream s;
        s << "size " << a.width() << "x" << a.height() << " vs " << b.width() << "x" << b.height();
        return s.str();
    }
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
                std::ostringstream s;
                s << "pixel (" << x << "," << y << ") " << std::hex << (a.pixel(x, y) & 0xFFFFFF) << " vs "
                  << (b.pixel(x, y) & 0xFFFFFF);
                return s.str();
            }
    return {};
}

}  // namespace bmptest
