// A small pixel font of the project's own design (cap height 7, descenders 2)
// for the captions of the default skin. Drawn pixel by pixel, it looks the
// same on every machine, whatever fonts are installed.
#pragma once
#include <cstdint>
#include <string_view>

#include "PixelCanvas.h"

namespace skingen {

struct TextStyle {
    int scale = 1;      // each font pixel becomes scale x scale pixels
    bool bold = false;  // each stroke one pixel (times scale) wider
};

class PixelFont {
public:
    static constexpr int kCellHeight = 9;  // rows of a glyph cell, descenders included
    static constexpr int kCapHeight = 7;

    // Width in pixels of one line of text (no line breaks).
    static int LineWidth(std::string_view line, TextStyle style);
    // Height of n lines.
    static int BlockHeight(int lines, TextStyle style);
    // Draws one line with its top-left corner at (x, y).
    static void DrawLine(PixelCanvas& canvas, int x, int y, std::string_view line, TextStyle style,
                         std::uint8_t colour);
    // Draws text (lines split at '\n') centred in the rectangle.
    static void DrawCentred(PixelCanvas& canvas, int left, int top, int right, int bottom, std::string_view text,
                            TextStyle style, std::uint8_t colour);
    static int LineCount(std::string_view text);
    static int WidestLine(std::string_view text, TextStyle style);
    static bool HasDescender(std::string_view text);
};

}  // namespace skingen
