// Drawing objects that are selected into a device context: bitmaps (a true
// colour image), fonts (from a logical font), pens, solid brushes and
// regions (window shapes, clip areas).
#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>

#include "platform/base/Text.h"
#include "platform/gdi/GdiTypes.h"

class CDC;
class QWidget;

// COLORREF <-> Qt colours; RECT <-> QRect (right and bottom are exclusive).
QColor ToQColor(COLORREF colour);
COLORREF FromQColor(const QColor& colour);
// 0x00BBGGRR <-> the 0xAARRGGBB pixel of a 32-bit image (alpha forced to 255).
constexpr QRgb ToPixel(COLORREF c) {
    return 0xFF000000u | (QRgb(GetRValue(c)) << 16) | (QRgb(GetGValue(c)) << 8) | QRgb(GetBValue(c));
}
constexpr COLORREF FromPixel(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }
inline QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
inline CRect FromQRect(const QRect& r) { return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

// A device bitmap: a 32-bit image (QImage::Format_RGB32) that a memory
// device context draws into once it is selected.
class CBitmap {
public:
    CBitmap() = default;
    virtual ~CBitmap() = default;
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // A width x height image filled with black; false for a size <= 0.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL CreateBitmap(int width, int height);
    // Takes a copy of image, converted to 32 bits.
    BOOL Attach(const QImage& image);
    BOOL DeleteObject();
    bool HasObject() const { return !image_.isNull(); }

    CSize GetSize() const { return {image_.width(), image_.height()}; }
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }

private:
    QImage image_;
};

// A font made from a logical font: height < 0 is the character height in
// pixels, > 0 the cell height; weight 100-900; an empty face name leaves the
// family to the platform.
class CFont {
public:
    CFont() = default;
    virtual ~CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    BOOL CreateFontIndirect(const LOGFONT* lf);
    BOOL CreatePointFont(int tenthsOfPoint, WStringView face);
    BOOL DeleteObject();
    bool HasObject() const { return created_; }
    const QFont& Font() const { return font_; }
    const LOGFONT& LogFont() const { return logFont_; }

    static QFont ToQFont(const LOGFONT& lf);

private:
    QFont font_;
    LOGFONT logFont_;
    bool created_ = false;
};

class CPen {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    BOOL CreatePen(int style, int width, COLORREF colour);
    BOOL DeleteObject() { created_ = false; return TRUE; }
    bool HasObject() const { return created_; }
    int Style() const { return style_; }
    int Width() const { return width_; }
    COLORREF Colour() const { return colour_; }

private:
    int style_ = PS_SOLID;
    int width_ = 1;
    COLORREF colour_ = 0;
    bool created_ = false;
};

class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    BOOL CreateSolidBrush(COLORREF colour) { colour_ = colour; created_ = true; return TRUE; }
    BOOL DeleteObject() { created_ = false; return TRUE; }
    bool HasObject() const { return created_; }
    COLORREF Colour() const { return colour_; }

private:
    COLORREF colour_ = 0;
    bool created_ = false;
};

// A region: rectangles or polygons (window shapes, clipping).
class CRgn {
public:
    CRgn() = default;
    virtual ~CRgn() = default;

    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    // A polygon of count points; mode ALTERNATE (odd-even) or WINDING.
    // False for count < 1 or no points.
    BOOL CreatePolygonRgn(const POINT* points, int count, int mode);
    BOOL DeleteObject() { region_ = QRegion(); created_ = false; return TRUE; }
    bool HasObject() const { return created_; }
    BOOL PtInRegion(int x, int y) const { return region_.contains(QPoint(x, y)) ? TRUE : FALSE; }
    const QRegion& Region() const { return region_; }

private:
    QRegion region_;
    bool created_ = false;
};

// Gives the window the shape of the region (the window keeps its own copy);
// a null region gives it back its whole rectangle. Repaints when redraw.
int SetWindowRgn(QWidget* window, const CRgn* region, BOOL redraw);
