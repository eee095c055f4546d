// Small drawing helpers the owner-drawn widgets share: the 3-D rectangle
// and edges of the classic look, on a QPainter with integer rectangles whose
// right and bottom are exclusive (as in CRect).
#pragma once
#include <QPainter>
#include <QRect>

#include "platform/gdi/GdiTypes.h"

namespace draw3d {
// A rectangle from left, top, right, bottom (right and bottom exclusive).
inline QRect Ltrb(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }
// Top and left lines in topLeft, bottom and right lines in bottomRight.
void Rect3d(QPainter& p, const QRect& r, COLORREF topLeft, COLORREF bottomRight);
// A one-pixel frame in one colour.
void Frame(QPainter& p, const QRect& r, COLORREF colour);
void Fill(QPainter& p, const QRect& r, COLORREF colour);
// Line from (x1, y1) to (x2, y2), the end point left out.
void Line(QPainter& p, int x1, int y1, int x2, int y2, COLORREF colour);
// Raised (or sunken) edge of two pixels.
void Edge(QPainter& p, const QRect& r, bool raised);
}  // namespace draw3d
