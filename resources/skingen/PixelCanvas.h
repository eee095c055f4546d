// An 8-bit indexed picture with its 256-colour palette, and the few drawing
// operations the skin art needs. Everything is integer arithmetic on pixel
// indexes, so the same code gives the same bytes on every machine.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace skingen {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// A palette filled from the start: single colours and ramps between two colours.
class PaletteBuilder {
public:
    // Index 0 is pure black: the transparent colour of slider thumbs.
    PaletteBuilder();
    std::uint8_t Add(Rgb colour);
    // steps colours from a to b (both included); returns the first index.
    std::uint8_t AddRamp(Rgb a, Rgb b, int steps);
    int Count() const { return count_; }
    const std::array<Rgb, 256>& Colours() const { return colours_; }

private:
    std::array<Rgb, 256> colours_{};
    int count_ = 0;
};

// A ramp of palette indexes: Pick(i, n) spreads n rows over the ramp.
struct Ramp {
    std::uint8_t first = 0;
    int steps = 1;
    std::uint8_t Pick(int i, int n) const;
};

class PixelCanvas {
public:
    PixelCanvas(int width, int height, std::uint8_t fill);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::span<const std::uint8_t> Pixels() const { return pixels_; }
    std::uint8_t Get(int x, int y) const;

    // Every operation clips to the canvas; right and bottom are exclusive.
    void Set(int x, int y, std::uint8_t c);
    void FillRect(int left, int top, int right, int bottom, std::uint8_t c);
    void FrameRect(int left, int top, int right, int bottom, std::uint8_t c);
    // Rows top..bottom coloured from the ramp, top to bottom.
    void VerticalGradient(int left, int top, int right, int bottom, const Ramp& ramp);
    // A rectangle with its corners rounded by radius pixels (0 to 3).
    void FillRoundRect(int left, int top, int right, int bottom, int radius, std::uint8_t c);
    void RoundGradient(int left, int top, int right, int bottom, int radius, const Ramp& ramp);
    void FrameRoundRect(int left, int top, int right, int bottom, int radius, std::uint8_t c);
    // Pixels whose centres lie inside the triangle or the circle.
    void FillTriangle(int x0, int y0, int x1, int y1, int x2, int y2, std::uint8_t c);
    void FillCircle(int cx2, int cy2, int r2, std::uint8_t c);  // centre and radius in half pixels
    void RingCircle(int cx2, int cy2, int outer2, int inner2, std::uint8_t c);
    // A line of the given thickness between two pixel centres.
    void Line(int x0, int y0, int x1, int y1, std::uint8_t c);

private:
    static bool InRound(int x, int y, int left, int top, int right, int bottom, int radius);
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace skingen
