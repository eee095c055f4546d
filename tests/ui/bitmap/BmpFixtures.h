// Builds ".bmp" files for the bitmap tests: any depth, orientation, colour
// count, header size, trailing or missing pixel bytes, with the picture the
// file should read as.
#pragma once
#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bmptest {

struct BmpLayout {
    int width = 5;
    int height = 3;
    int depth = 8;
    bool topDown = false;
    std::uint32_t clrUsed = 0;
    // Colour entries written into the table (-1: the count the depth and
    // clrUsed give).
    int tableEntries = -1;
    std::uint32_t compression = 0;
    std::uint32_t infoSize = 40;  // 40, or 108/124 for larger headers
    std::optional<std::uint32_t> offBits;
    std::size_t trailing = 0;  // bytes after the pixels
    std::size_t cutPixels = 0; // bytes cut from the end of the pixels
    // Bit-field masks (compression 3): red, green, blue.
    std::uint32_t masks[3] = {0, 0, 0};
};

struct BmpFile {
    std::vector<std::uint8_t> bytes;
    QImage expected;  // top-down 32-bit picture the file reads as
};

// The colour of table entry i and the index of pixel (x, y) (top-down).
QRgb TableColour(int i);
int PixelIndex(int x, int y, int entries);
// The colour of a true-colour pixel (x, y) before any reduction.
QRgb TrueColour(int x, int y);

BmpFile MakeBmp(const BmpLayout& layout);

// Hand-made run-length files (the expected pictures follow the encoding).
BmpFile MakeRle8();
BmpFile MakeRle4();

std::string ToString(const std::vector<std::uint8_t>& bytes);
// The first pixel that differs, as text; empty when equal.
std::string Diff(const QImage& a, const QImage& b);

}  // namespace bmptest
