/*
 * Creates and releases the drawing objects that a device context selects: 32-bit bitmaps, fonts
 * translated from a logical font into a QFont, pens, solid brushes and regions built from
 * rectangles or polygons. It also converts colours and applies a region to a window as its mask.
 * Each object records whether it holds an object, through a null image or a created flag, and most
 * DeleteObject methods return FALSE when there is nothing to drop.
 */
#include "platform/gdi/GdiObjects.h"

#include <QPolygon>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

QColor ToQColor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

COLORREF FromQColor(const QColor& colour) { return RGB(colour.red(), colour.green(), colour.blue()); }

// The DC is ignored; every bitmap is the same 32-bit format whatever DC it is made for.
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) { return CreateBitmap(width, height); }

BOOL CBitmap::CreateBitmap(int width, int height) {
    if (width <= 0 || height <= 0) return FALSE;
    QImage image(width, height, QImage::Format_RGB32);
    // A size too large to allocate gives a null image; the old image is then kept and FALSE
    // returned.
    if (image.isNull()) return FALSE;
    image.fill(Qt::black);
    image_ = std::move(image);
    return TRUE;
}

BOOL CBitmap::Attach(const QImage& image) {
    if (image.isNull()) return FALSE;
    // If conversion fails, the previous image is already replaced by a null one, so the bitmap
    // ends up without an object.
    image_ = image.convertToFormat(QImage::Format_RGB32);
    return image_.isNull() ? FALSE : TRUE;
}

BOOL CBitmap::DeleteObject() {
    if (image_.isNull()) return FALSE;
    image_ = QImage();
    return TRUE;
}

QFont CFont::ToQFont(const LOGFONT& lf) {
    QFont font;
    const WString face = U16FromArray(lf.lfFaceName);
    if (!face.empty()) font.setFamily(QString::fromStdU16String(face));
    // Example: lfHeight 16 gives pixel size 16*7/8 = 14, lfHeight -16 gives 16, and lfHeight 1
    // gives 0, raised to 1. A zero height keeps the QFont default size.
    const int height = std::abs(lf.lfHeight);
    if (height > 0) {
        // A negative height is the character height; a positive one the cell
        // height, of which the characters take about seven eighths.
        font.setPixelSize(lf.lfHeight < 0 ? height : std::max(1, height * 7 / 8));
    }
    // Weight 0 keeps the default weight; any other value is clamped and passed through as the
    // QFont weight unchanged.
    if (lf.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // Example: width 8 at height 16 gives 8*200/16 = 100, the normal stretch; width 12 gives 150.
    if (lf.lfWidth > 0 && height > 0) {
        // The average character width of a face is about half its height.
        const int stretch = std::clamp<int>(lf.lfWidth * 200 / height, 1, 4000);
        font.setStretch(stretch);
    }
    // Non-antialiased quality draws the text in its own colour only.
    font.setStyleStrategy(lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::NoSubpixelAntialias);
    return font;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
    if (lf == nullptr) return FALSE;
    logFont_ = *lf;
    // Creating again overwrites the previous font without needing DeleteObject first.
    font_ = ToQFont(*lf);
    created_ = true;
    return TRUE;
}

BOOL CFont::CreatePointFont(int tenthsOfPoint, WStringView face) {
    LOGFONT lf;
    // Example: 90 tenths (9 points) gives 90*96/720 = 12, so lfHeight -12.
    lf.lfHeight = -std::max(1, tenthsOfPoint * 96 / 720);  // points at 96 pixels per inch
    lf.lfWeight = FW_NORMAL;
    CopyU16(lf.lfFaceName, face);
    return CreateFontIndirect(&lf);
}

BOOL CFont::DeleteObject() {
    if (!created_) return FALSE;
    created_ = false;
    font_ = QFont();
    logFont_ = LOGFONT();
    return TRUE;
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour) {
    style_ = style;
    // A negative width is stored as 0.
    width_ = std::max(width, 0);
    colour_ = colour;
    created_ = true;
    return TRUE;
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
    // Swapped corners are normalised: (10,10,0,0) becomes a 10x10 rectangle at (0,0).
    region_ = QRegion(QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                            QSize(std::abs(right - left), std::abs(bottom - top))));
    created_ = true;
    return TRUE;
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int mode) {
    if (points == nullptr || count < 1) return FALSE;
    QPolygon polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
    // Any mode other than WINDING fills odd-even.
    region_ = QRegion(polygon, mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    created_ = true;
    return TRUE;
}

int SetWindowRgn(QWidget* window, const CRgn* region, BOOL redraw) {
    if (window == nullptr) return 0;
    // A null region or one without an object removes the mask; only a null window returns 0.
    if (region == nullptr || !region->HasObject())
        window->clearMask();
    else
        window->setMask(region->Region());
    if (redraw) window->update();
    return 1;
}
