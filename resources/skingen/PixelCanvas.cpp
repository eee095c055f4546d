/*
 * Implements the palette builder, ramp lookup and integer rasteriser behind the skin art.
 * PaletteBuilder appends colours in order and hands back their indexes, which Ramp records as a
 * first index and a step count. Every drawing routine ends in Set, so clipping lives in one place.
 * Triangles and circles test pixel centres in doubled coordinates (2x + 1), which keeps them exact
 * in integers.
 */
#include "PixelCanvas.h"

#include <algorithm>
#include <cstdlib>

namespace skingen {

PaletteBuilder::PaletteBuilder() { Add({0, 0, 0}); }

std::uint8_t PaletteBuilder::Add(Rgb colour) {
    // Once all 256 slots are used, further colours are dropped and index 0 is returned instead.
    if (count_ >= 256) return 0;
    colours_[static_cast<std::size_t>(count_)] = colour;
    return static_cast<std::uint8_t>(count_++);
}

std::uint8_t PaletteBuilder::AddRamp(Rgb a, Rgb b, int steps) {
    std::uint8_t first = static_cast<std::uint8_t>(count_);
    for (int i = 0; i < steps; ++i) {
        // The divisor is steps - 1 so both ends are exact: 3 steps from 0 to 100 give 0, 50, 100.
        // max(1, ...) keeps a one-step ramp from dividing by zero.
        int d = std::max(1, steps - 1);
        auto mix = [&](int p, int q) { return static_cast<std::uint8_t>(p + (q - p) * i / d); };
        Add({mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)});
    }
    return first;
}

std::uint8_t Ramp::Pick(int i, int n) const {
    // Scales row i of n onto the ramp so the first row gets the first entry and the last row the
    // last: 24 steps over 46 rows gives row 23 the entry 23*23/45 = 11.
    if (n <= 1 || steps <= 1) return first;
    int k = std::clamp(i * (steps - 1) / (n - 1), 0, steps - 1);
    return static_cast<std::uint8_t>(first + k);
}

PixelCanvas::PixelCanvas(int width, int height, std::uint8_t fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), fill) {}

std::uint8_t PixelCanvas::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y * width_ + x)];
}

void PixelCanvas::Set(int x, int y, std::uint8_t c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y * width_ + x)] = c;
}

void PixelCanvas::FillRect(int left, int top, int right, int bottom, std::uint8_t c) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) Set(x, y, c);
}

void PixelCanvas::FrameRect(int left, int top, int right, int bottom, std::uint8_t c) {
    FillRect(left, top, right, top + 1, c);
    FillRect(left, bottom - 1, right, bottom, c);
    FillRect(left, top, left + 1, bottom, c);
    FillRect(right - 1, top, right, bottom, c);
}

void PixelCanvas::VerticalGradient(int left, int top, int right, int bottom, const Ramp& ramp) {
    for (int y = top; y < bottom; ++y) FillRect(left, y, right, y + 1, ramp.Pick(y - top, bottom - top));
}

// Corner masks: how many pixels of each of the first rows are cut away.
bool PixelCanvas::InRound(int x, int y, int left, int top, int right, int bottom, int radius) {
    static constexpr int kCut[4][3] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 1}};
    radius = std::clamp(radius, 0, 3);
    // dx and dy are distances to the nearest vertical and horizontal edge, so one table serves all
    // four corners. For example, radius 3 at the top row has dy 0 and cut 3, so x must be at least
    // left + 3.
    int dy = std::min(y - top, bottom - 1 - y);
    int dx = std::min(x - left, right - 1 - x);
    // Rows three or more from both edges are never trimmed; radius is clamped to 0..3 to stay
    // inside the table.
    if (dy >= 3 || radius == 0) return true;
    return dx >= kCut[radius][dy];
}

void PixelCanvas::FillRoundRect(int left, int top, int right, int bottom, int radius, std::uint8_t c) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (InRound(x, y, left, top, right, bottom, radius)) Set(x, y, c);
}

void PixelCanvas::RoundGradient(int left, int top, int right, int bottom, int radius, const Ramp& ramp) {
    for (int y = top; y < bottom; ++y) {
        std::uint8_t c = ramp.Pick(y - top, bottom - top);
        for (int x = left; x < right; ++x)
            if (InRound(x, y, left, top, right, bottom, radius)) Set(x, y, c);
    }
}

void PixelCanvas::FrameRoundRect(int left, int top, int right, int bottom, int radius, std::uint8_t c) {
    // A pixel of the shape that has a 4-neighbour outside the shape.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            // Neighbours beyond the bounding rectangle count as outside, so the border is one
            // pixel thick and follows the rounded corners.
            if (!InRound(x, y, left, top, right, bottom, radius)) continue;
            auto inside = [&](int px, int py) {
                return px >= left && px < right && py >= top && py < bottom &&
                       InRound(px, py, left, top, right, bottom, radius);
            };
            if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)) Set(x, y, c);
        }
}

void PixelCanvas::FillTriangle(int x0, int y0, int x1, int y1, int x2, int y2, std::uint8_t c) {
    // Work in doubled coordinates so that pixel centres are integers.
    auto edge = [](long ax, long ay, long bx, long by, long px, long py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    // The sign of the area picks which sign all three edge tests must share, so vertices may come
    // in either winding. A degenerate triangle draws nothing.
    long area = edge(x0, y0, x1, y1, x2, y2);
    if (area == 0) return;
    int minX = std::min({x0, x1, x2}), maxX = std::max({x0, x1, x2});
    int minY = std::min({y0, y1, y2}), maxY = std::max({y0, y1, y2});
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            // The doubled pixel centre, tested against doubled vertices. Centres lying exactly on
            // an edge are filled.
            long px = 2L * x + 1, py = 2L * y + 1;
            long e0 = edge(2L * x0, 2L * y0, 2L * x1, 2L * y1, px, py);
            long e1 = edge(2L * x1, 2L * y1, 2L * x2, 2L * y2, px, py);
            long e2 = edge(2L * x2, 2L * y2, 2L * x0, 2L * y0, px, py);
            bool in = area > 0 ? (e0 >= 0 && e1 >= 0 && e2 >= 0) : (e0 <= 0 && e1 <= 0 && e2 <= 0);
            if (in) Set(x, y, c);
        }
}

// An inner radius of -1 turns the ring test off, giving a full disc.
void PixelCanvas::FillCircle(int cx2, int cy2, int r2, std::uint8_t c) { RingCircle(cx2, cy2, r2, -1, c); }

void PixelCanvas::RingCircle(int cx2, int cy2, int outer2, int inner2, std::uint8_t c) {
    // The scan square reaches two pixels past the radius; Set clips it and the distance test
    // decides each pixel.
    int r = outer2 / 2 + 2;
    for (int y = cy2 / 2 - r; y <= cy2 / 2 + r; ++y)
        for (int x = cx2 / 2 - r; x <= cx2 / 2 + r; ++x) {
            long dx = 2L * x + 1 - cx2, dy = 2L * y + 1 - cy2;
            long d = dx * dx + dy * dy;
            // Distances are in half pixels, so outer2 = 7 is a radius of 3.5 pixels. A pixel
            // belongs when its centre is within outer2 and strictly beyond inner2.
            if (d <= 1L * outer2 * outer2 && (inner2 < 0 || d > 1L * inner2 * inner2)) Set(x, y, c);
        }
}

void PixelCanvas::Line(int x0, int y0, int x1, int y1, std::uint8_t c) {
    // Bresenham stepping with one combined error term: each step moves in x, y or both. Both end
    // points are plotted and the line is one pixel wide.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

}  // namespace skingen
