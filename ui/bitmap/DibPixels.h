// Turning the pixel rows of a bitmap (bottom row first) into a 32-bit image.
#pragma once
#include <cstdint>
#include <span>

#include <QImage>

#include "platform/gdi/GdiTypes.h"
#include "ui/bitmap/BitmapFormat.h"

namespace bmp {

// The src rectangle (top-down) of the bitmap described by header, with a
// colour table of 256 entries and, for 16 and 32 bits, the red, green and
// blue masks. Pixels outside the bitmap, or beyond the rows that bits
// holds, are black. A null image for an empty rectangle.
QImage PixelsToImage(const BITMAPINFOHEADER& header, std::span<const RGBQUAD, kMaxColorEntries> colours,
                     std::span<const DWORD, 3> masks, std::span<const std::uint8_t> bits, const CRect& src);

}  // namespace bmp
