/*
 * Converts the bottom-up pixel rows of a bitmap into a top-down 32-bit QImage covering a chosen
 * rectangle. PixelsToImage visits each requested row, finds where that row sits in the bottom-up
 * data, and decodes each pixel by its depth. Indexed depths (1, 4 and 8 bits) look up the
 * 256-entry colour table. 24-bit pixels are read as blue, green, red bytes. For 16 and 32 bits,
 * ShapeOf measures the position and width of each mask once, and Channel scales each masked field
 * to 0-255.
 */
#include "ui/bitmap/DibPixels.h"

#include <algorithm>

#include "platform/base/Bytes.h"

namespace bmp {
namespace {

// The bit position and width of a colour mask.
struct MaskShape {
    DWORD mask = 0;
    int shift = 0;
    int bits = 0;
};

// The shift counts the zero bits below the mask, and the width counts the run of ones above them.
// For the 5-6-5 green mask 0x07E0 this gives shift 5 and width 6. Only the lowest run of ones is
// counted. A zero mask keeps width 0, so Channel returns 0 for it.
MaskShape ShapeOf(DWORD mask) {
    MaskShape s;
    s.mask = mask;
    if (mask == 0) return s;
    while (!(mask & 1u)) { mask >>= 1; ++s.shift; }
    while (mask & 1u) { mask >>= 1; ++s.bits; }
    return s;
}

// A masked channel scaled to 0-255.
int Channel(DWORD pixel, const MaskShape& s) {
    if (s.bits == 0) return 0;
    const std::uint64_t v = (pixel & s.mask) >> s.shift;
    // max is the largest value the field can hold, 2^bits - 1, and adding max/2 rounds to the
    // nearest step. For a 5-bit field, 31 gives 255 and 16 gives (4080 + 15) / 31 = 132.
    const std::uint64_t max = (std::uint64_t{1} << std::min(s.bits, 32)) - 1;
    return static_cast<int>((v * 255 + max / 2) / max);
}

}  // namespace

QImage PixelsToImage(const BITMAPINFOHEADER& header, std::span<const RGBQUAD, kMaxColorEntries> colours,
                     std::span<const DWORD, 3> masks, std::span<const std::uint8_t> bits, const CRect& src) {
    if (src.Width() <= 0 || src.Height() <= 0) return QImage();
    QImage image(src.Width(), src.Height(), QImage::Format_RGB32);
    if (image.isNull()) return image;
    // Pixels outside the bitmap, and rows that bits does not reach, are never written, so they
    // keep this black.
    image.fill(Qt::black);
    const int width = header.biWidth, height = header.biHeight, depth = header.biBitCount;
    const std::optional<std::size_t> rowBytes = RowBytes(width, depth);
    if (!rowBytes || height <= 0) return image;
    const std::size_t row = *rowBytes;
    // The rectangle is clipped to the bitmap. Pixels are still written at x - src.left, so each
    // one keeps its place in the rectangle.
    const int x0 = std::max<int>(src.left, 0), x1 = std::min<int>(src.right, width);
    const int y0 = std::max<int>(src.top, 0), y1 = std::min<int>(src.bottom, height);
    const MaskShape rs = ShapeOf(masks[0]), gs = ShapeOf(masks[1]), bs = ShapeOf(masks[2]);
    auto colour = [&](int index) {
        const RGBQUAD& c = colours[static_cast<std::size_t>(index & 0xFF)];
        return qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    };
    for (int y = y0; y < y1; ++y) {
        // Rows are stored bottom row first, so top-down row y is stored row height - 1 - y. With
        // height 10, y 0 reads stored row 9.
        const std::size_t offset = static_cast<std::size_t>(height - 1 - y) * row;
        if (offset + row > bits.size()) continue;  // rows the bitmap lacks stay black
        const std::uint8_t* p = bits.data() + offset;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y - src.top));
        for (int x = x0; x < x1; ++x) {
            QRgb v = 0;
            switch (depth) {
            // At 1 bit, the most significant bit is the leftmost pixel. At 4 bits, even x takes
            // the high nibble.
            case 1: v = colour((p[x / 8] >> (7 - x % 8)) & 1); break;
            case 4: v = colour((x % 2 == 0) ? p[x / 2] >> 4 : p[x / 2] & 0x0F); break;
            case 8: v = colour(p[x]); break;
            case 16: {
                const DWORD px = LoadU16(p + 2 * static_cast<std::size_t>(x));
                v = qRgb(Channel(px, rs), Channel(px, gs), Channel(px, bs));
                break;
            }
            case 24: {
                const std::size_t i = 3 * static_cast<std::size_t>(x);
                v = qRgb(p[i + 2], p[i + 1], p[i]);
                break;
            }
            case 32: {
                const DWORD px = LoadU32(p + 4 * static_cast<std::size_t>(x));
                v = qRgb(Channel(px, rs), Channel(px, gs), Channel(px, bs));
                break;
            }
            default: break;
            }
            out[x - src.left] = v;
        }
    }
    return image;
}

}  // namespace bmp
