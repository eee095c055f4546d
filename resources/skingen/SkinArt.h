// Draws the two pictures of the default skin from its control table: the
// normal look (bitmap resource 130: background, panels, raised controls,
// the seeking-bar track) and the pressed look (131: every button and switch
// pressed, the slider thumb on pure black). Both 800 x 600, 8 bits per pixel
// with one shared palette.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "PixelCanvas.h"

namespace skingen {

struct SkinArt {
    std::array<Rgb, 256> palette{};
    int paletteCount = 0;
    PixelCanvas normal{1, 1, 0};
    PixelCanvas pressed{1, 1, 0};
};

SkinArt DrawDefaultSkinArt();

// The picture as an uncompressed 8-bit ".bmp" file (bottom row first,
// 256-entry colour table).
std::vector<std::uint8_t> EncodeBmp8(const PixelCanvas& canvas, const std::array<Rgb, 256>& palette);

}  // namespace skingen
