/*
 * Draws the classic 3-D look with QPainter, using only one-pixel fills: Rect3d puts one colour on
 * the top and left lines and another on the bottom and right lines, and Frame, Edge and the
 * straight cases of Line are built on it or on Fill.
 */
#include "ui/widgets/Draw3d.h"

#include "ui/widgets/SysColors.h"

namespace draw3d {

void Fill(QPainter& p, const QRect& r, COLORREF colour) {
    // Empty or inverted rectangles draw nothing, which the callers rely on when they shrink
    // rectangles.
    if (r.width() > 0 && r.height() > 0) p.fillRect(r, ToQColor(colour));
}

void Rect3d(QPainter& p, const QRect& r, COLORREF topLeft, COLORREF bottomRight) {
    if (r.width() <= 0 || r.height() <= 0) return;
    const int l = r.left(), t = r.top(), w = r.width(), h = r.height();
    // The top and left lines stop one pixel short, so the bottom-right colour owns both far
    // corners.
    Fill(p, QRect(l, t, w - 1, 1), topLeft);
    Fill(p, QRect(l, t, 1, h - 1), topLeft);
    Fill(p, QRect(l + w - 1, t, 1, h), bottomRight);
    Fill(p, QRect(l, t + h - 1, w, 1), bottomRight);
}

void Frame(QPainter& p, const QRect& r, COLORREF colour) { Rect3d(p, r, colour, colour); }

void Line(QPainter& p, int x1, int y1, int x2, int y2, COLORREF colour) {
    if (x1 == x2 && y1 == y2) return;
    if (y1 == y2) {
        // The end point is left out in either direction. For example, Line(10, 5, 4, 5) fills x =
        // 5 to 10, keeping the start pixel 10 and dropping the end pixel 4.
        const int a = std::min(x1, x2 + (x2 < x1 ? 1 : 0)), b = std::max(x1 + (x2 < x1 ? 1 : 0), x2);
        Fill(p, QRect(a, y1, b - a, 1), colour);
    } else if (x1 == x2) {
        const int a = std::min(y1, y2 + (y2 < y1 ? 1 : 0)), b = std::max(y1 + (y2 < y1 ? 1 : 0), y2);
        Fill(p, QRect(x1, a, 1, b - a), colour);
    } else {
        // Diagonal lines fall back to QPainter's pen, without the end-point rule.
        p.setPen(ToQColor(colour));
        p.drawLine(x1, y1, x2, y2);
    }
}

void Edge(QPainter& p, const QRect& r, bool raised) {
    if (raised) {
        Rect3d(p, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        // A raised edge is two nested Rect3d rings: the outer ring is light over a dark shadow,
        // the inner one highlight over shadow. The sunken edge reverses the colours.
        Rect3d(p, r.adjusted(1, 1, -1, -1), GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    } else {
        Rect3d(p, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        Rect3d(p, r.adjusted(1, 1, -1, -1), GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    }
}

}  // namespace draw3d
