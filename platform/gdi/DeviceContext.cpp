/*
 * Emulates GDI-style device-context drawing on a QImage. A CDC draws into either the image given
 * at construction or the bitmap selected into it. Like a GDI DC, it remembers the selected pen,
 * brush, font and palette, its colours and modes, its clip region and its current position. Shapes
 * and text go through Painter, a QPainter preset with the clip and without antialiasing. Blits
 * build a source image at the destination's size and combine it pixel by pixel in BlitPart through
 * a raster operation. Drawing calls report the area they may have changed through the virtual
 * Touched, which CClientDC overrides so it can invalidate those areas on its RetainedSurface when
 * it is destroyed.
 */
#include "platform/gdi/DeviceContext.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdint>

#include "platform/gdi/RetainedSurface.h"

namespace {

// The explicit length means the text needs no terminator.
QString ToQString(WStringView text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// One pixel through a raster operation (the alpha byte stays 0xFF).
inline QRgb ApplyRop(DWORD rop, QRgb src, QRgb dst) {
    // The bitwise operations act on the whole 32-bit value, so every channel is treated alike
    // before alpha is forced back to opaque. Example: NOTSRCCOPY on opaque red 0xFFFF0000 gives
    // 0x0000FFFF, which becomes 0xFF00FFFF.
    QRgb out;
    switch (rop) {
    case SRCPAINT: out = src | dst; break;
    case SRCAND: out = src & dst; break;
    case SRCINVERT: out = src ^ dst; break;
    case NOTSRCCOPY: out = ~src; break;
    case DSTINVERT: out = ~dst; break;
    case BLACKNESS: out = 0; break;
    case WHITENESS: out = 0xFFFFFFu; break;
    default: out = src; break;  // SRCCOPY and anything unknown
    }
    return out | 0xFF000000u;
}

// These three operations ignore the source, so blits that use them never read a source image or
// DC.
bool RopNeedsSource(DWORD rop) { return rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS; }

}  // namespace

// A QPainter on the DC's target with the DC's clip region, no antialiasing
// for shapes (pixels land where the integer coordinates say).
class CDC::Painter : public QPainter {
public:
    // Callers check that Target() is non-null before making one.
    explicit Painter(CDC& dc) : QPainter(dc.Target()) {
        setRenderHint(QPainter::Antialiasing, false);
        if (dc.hasClip_) setClipRegion(dc.clip_);
    }
};

CDC::CDC() = default;
CDC::CDC(QImage* image) : explicitTarget_(image) {}
CDC::~CDC() = default;

// The argument is ignored. The DC is detached from any target, so it draws nowhere until a bitmap
// is selected.
BOOL CDC::CreateCompatibleDC(CDC*) {
    explicitTarget_ = nullptr;
    bitmap_ = nullptr;
    return TRUE;
}

// The DC only forgets the selected objects; it does not delete any of them.
BOOL CDC::DeleteDC() {
    explicitTarget_ = nullptr;
    bitmap_ = nullptr;
    font_ = nullptr;
    pen_ = nullptr;
    brush_ = nullptr;
    palette_ = nullptr;
    return TRUE;
}

// An explicit image takes priority over the selected bitmap. A null QImage counts as having no
// target, so drawing calls then return early.
QImage* CDC::Target() const {
    QImage* image = explicitTarget_ ? explicitTarget_ : (bitmap_ ? &bitmap_->Image() : nullptr);
    return (image && !image->isNull()) ? image : nullptr;
}

CSize CDC::GetTargetSize() const {
    const QImage* image = Target();
    return image ? CSize(image->width(), image->height()) : CSize();
}

// Each SelectObject returns the previously selected object so the caller can select it back.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    CBitmap* old = bitmap_;
    bitmap_ = bitmap;
    return old;
}
CFont* CDC::SelectObject(CFont* font) { return std::exchange(font_, font); }
CPen* CDC::SelectObject(CPen* pen) { return std::exchange(pen_, pen); }
CBrush* CDC::SelectObject(CBrush* brush) { return std::exchange(brush_, brush); }
CPalette* CDC::SelectPalette(CPalette* palette, BOOL) { return std::exchange(palette_, palette); }
// The palette is only stored; realizing it maps no entries.
UINT CDC::RealizePalette() { return 0; }

// Reports a 32-bit true-colour device whose resolution is the target's size, or 0×0 with no
// target. Unknown indices give 0.
int CDC::GetDeviceCaps(int index) const {
    const CSize size = GetTargetSize();
    switch (index) {
    case HORZRES: return size.cx;
    case VERTRES: return size.cy;
    case BITSPIXEL: return 32;
    case RASTERCAPS: return 0;  // true colour: no palette device
    case SIZEPALETTE: return 0;
    default: return 0;
    }
}

COLORREF CDC::SetTextColor(COLORREF colour) { return std::exchange(textColour_, colour); }
COLORREF CDC::SetBkColor(COLORREF colour) { return std::exchange(bkColour_, colour); }
int CDC::SetBkMode(int mode) { return std::exchange(bkMode_, mode); }
int CDC::SetStretchBltMode(int mode) { return std::exchange(stretchMode_, mode); }

// A null or empty CRgn turns clipping off and returns 1.
int CDC::SelectClipRgn(const CRgn* region) {
    if (region == nullptr || !region->HasObject()) {
        hasClip_ = false;
        clip_ = QRegion();
        return 1;
    }
    return SelectClipRgn(region->Region());
}

// An empty region still turns clipping on, so blits and SetPixel change nothing until the clip is
// reset.
int CDC::SelectClipRgn(const QRegion& region) {
    hasClip_ = true;
    clip_ = region;
    return region.isEmpty() ? 1 : 2;
}

// The base DC tracks nothing; subclasses override this to collect changed areas.
void CDC::Touched(const QRect&) {}

// Every blit ends here: part is the source already at the destination's
// size; it goes through rop onto dest, leaving out pixels of the key colour
// when one is given, inside the target and the clip region.
static void BlitPart(QImage& target, const QRect& dest, const QImage* part, DWORD rop, const QRegion* clip,
                     const QRgb* key) {
    // The area is limited to the target and then to the clip. Part rows and columns are indexed
    // relative to dest's origin, so part must be exactly dest's size; a null part reads as opaque
    // black. The key is compared after alpha is forced, so the key must be an opaque pixel.
    // Example: with dest (-5,0,10,10) on a 100×100 target, target columns 0..4 read part columns
    // 5..9.
    QRect area = dest.intersected(target.rect());
    if (area.isEmpty()) return;
    QRegion region(area);
    if (clip) region &= *clip;
    for (const QRect& r : region) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
            const QRgb* in = part ? reinterpret_cast<const QRgb*>(part->constScanLine(y - dest.top())) : nullptr;
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb s = in ? (in[x - dest.left()] | 0xFF000000u) : 0xFF000000u;
                // Key-coloured source pixels leave the destination pixel unchanged.
                if (key && s == *key) continue;
                out[x] = ApplyRop(rop, s, out[x]);
            }
        }
    }
}

// A source-less operation ignores the image. Otherwise the src rectangle is copied into a black
// RGB32 part, scaled by nearest neighbour to dest's size and blitted. Example: src (-2,0,4,4) on a
// 10×10 image draws image columns 0..1 at part columns 2..3, and part columns 0..1 stay black.
BOOL CDC::DrawImage(const QRect& dest, const QImage& image, const QRect& src, DWORD rop) {
    QImage* target = Target();
    if (!target || dest.width() <= 0 || dest.height() <= 0) return FALSE;
    if (!RopNeedsSource(rop)) {
        BlitPart(*target, dest, nullptr, rop, hasClip_ ? &clip_ : nullptr, nullptr);
        Touched(dest.intersected(target->rect()));
        return TRUE;
    }
    if (image.isNull() || src.width() <= 0 || src.height() <= 0) return FALSE;
    // Source pixels outside the image read as black.
    QImage part(src.size(), QImage::Format_RGB32);
    part.fill(Qt::black);
    {
        const QRect inside = src.intersected(image.rect());
        if (!inside.isEmpty()) {
            QPainter p(&part);
            // Source mode makes the image's pixels replace the black fill instead of blending with
            // it.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(inside.topLeft() - src.topLeft(), image.convertToFormat(QImage::Format_RGB32), inside);
        }
    }
    if (part.size() != dest.size()) part = part.scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    BlitPart(*target, dest, &part, rop, hasClip_ ? &clip_ : nullptr, nullptr);
    Touched(dest.intersected(target->rect()));
    return TRUE;
}

// Works like DrawImage, but the part is filled with the key colour so that source area outside the
// image is left out. Nearest-neighbour scaling keeps key pixels exact rather than blending edge
// colours into near-key values.
BOOL CDC::DrawImageTransparent(const QRect& dest, const QImage& image, const QRect& src, COLORREF key) {
    QImage* target = Target();
    if (!target || image.isNull() || dest.width() <= 0 || dest.height() <= 0 || src.width() <= 0 ||
        src.height() <= 0)
        return FALSE;
    const QRgb keyPixel = ToPixel(key);
    QImage part(src.size(), QImage::Format_RGB32);
    part.fill(keyPixel);  // outside the image: left out
    {
        const QRect inside = src.intersected(image.rect());
        if (!inside.isEmpty()) {
            QPainter p(&part);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(inside.topLeft() - src.topLeft(), image.convertToFormat(QImage::Format_RGB32), inside);
        }
    }
    if (part.size() != dest.size()) part = part.scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    BlitPart(*target, dest, &part, SRCCOPY, hasClip_ ? &clip_ : nullptr, &keyPixel);
    Touched(dest.intersected(target->rect()));
    return TRUE;
}

// Equal source and destination sizes mean DrawImage does no scaling.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop) {
    return StretchBlt(x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, DWORD rop) {
    // A source-less operation needs no source DC, so src may be null here.
    if (!RopNeedsSource(rop)) return DrawImage(QRect(x, y, width, height), QImage(), QRect(), rop);
    const QImage* source = src ? src->Target() : nullptr;
    if (!source) return FALSE;
    // Copy first: source and target may be the same image.
    return DrawImage(QRect(x, y, width, height), source->copy(QRect(xSrc, ySrc, srcWidth, srcHeight)),
                     QRect(0, 0, srcWidth, srcHeight), rop);
}

// The source is passed without a copy, because DrawImageTransparent finishes reading it into part
// before it writes the target.
BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, COLORREF key) {
    const QImage* source = src ? src->Target() : nullptr;
    if (!source) return FALSE;
    return DrawImageTransparent(QRect(x, y, width, height), *source, QRect(xSrc, ySrc, srcWidth, srcHeight), key);
}

void CDC::FillSolidRect(const RECT& rect, COLORREF colour) {
    FillSolidRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, colour);
}

// The background colour is updated even when nothing gets drawn, whether from no target or an
// empty size.
void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour) {
    SetBkColor(colour);  // as the system's FillSolidRect does
    QImage* target = Target();
    if (!target || width <= 0 || height <= 0) return;
    Painter p(*this);
    const QRect r(x, y, width, height);
    p.fillRect(r, ToQColor(colour));
    Touched(r.intersected(target->rect()));
}

// A missing or empty brush fills black, and an empty rectangle draws nothing.
void CDC::FillRect(const RECT& rect, const CBrush* brush) {
    QImage* target = Target();
    if (!target) return;
    const QRect r = ToQRect(rect);
    if (r.isEmpty()) return;
    Painter p(*this);
    p.fillRect(r, ToQColor(brush && brush->HasObject() ? brush->Colour() : RGB(0, 0, 0)));
    Touched(r.intersected(target->rect()));
}

// Draws a one-pixel border from four strips. r.right() and r.bottom() are QRect's inclusive edges,
// so every strip lies inside r.
void CDC::FrameRect(const RECT& rect, const CBrush* brush) {
    QImage* target = Target();
    if (!target) return;
    const QRect r = ToQRect(rect);
    if (r.isEmpty()) return;
    const QColor c = ToQColor(brush && brush->HasObject() ? brush->Colour() : RGB(0, 0, 0));
    Painter p(*this);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
    Touched(r.intersected(target->rect()));
}

// DT_CENTER takes priority over DT_RIGHT. Vertical alignment applies only to single-line text;
// multi-line text is always top-aligned and wraps only with DT_WORDBREAK. Example:
// DT_CENTER|DT_VCENTER|DT_SINGLELINE gives AlignHCenter|AlignVCenter.
static int QtFlags(UINT format) {
    int flags = 0;
    if (format & DT_CENTER) flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT) flags |= Qt::AlignRight;
    else flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM) flags |= Qt::AlignBottom;
        else flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    }
    return flags;
}

// y is the top of the text cell and the baseline sits at y plus the ascent. In OPAQUE mode the
// cell (advance width × font height) is filled with the background colour first.
BOOL CDC::TextOut(int x, int y, WStringView text) {
    QImage* target = Target();
    if (!target) return FALSE;
    const QFont font = font_ && font_->HasObject() ? font_->Font() : QFont();
    const QString s = ToQString(text);
    const QFontMetrics fm(font);
    const QRect cell(x, y, fm.horizontalAdvance(s), fm.height());
    Painter p(*this);
    p.setFont(font);
    if (bkMode_ == OPAQUE) p.fillRect(cell, ToQColor(bkColour_));
    p.setPen(ToQColor(textColour_));
    p.drawText(QPoint(x, y + fm.ascent()), s);
    Touched(cell.intersected(target->rect()));
    return TRUE;
}

// Measuring happens before the target check, so DT_CALCRECT works on a DC with no target. The
// bounds come from a 1<<20-pixel-tall box with vertical alignment removed, so their height is the
// text's own. With DT_CALCRECT and word break, the width never shrinks. Example: a rectangle 100
// wide with text measuring 80 keeps right = left + 100, and without DT_WORDBREAK right becomes
// left + 80.
int CDC::DrawText(WStringView text, RECT* rect, UINT format) {
    if (rect == nullptr) return 0;
    const QFont font = font_ && font_->HasObject() ? font_->Font() : QFont();
    QString s = ToQString(text);
    if (format & DT_SINGLELINE) s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QFontMetrics fm(font);
    const QRect r = ToQRect(*rect);
    const int flags = QtFlags(format);
    if (format & DT_END_ELLIPSIS) s = fm.elidedText(s, Qt::ElideRight, std::max(0, r.width()));
    const QRect bounds = fm.boundingRect(QRect(r.left(), r.top(), std::max(0, r.width()), 1 << 20),
                                         flags & ~(Qt::AlignVCenter | Qt::AlignBottom), s);
    if (format & DT_CALCRECT) {
        rect->right = rect->left + ((format & DT_WORDBREAK) ? std::max(r.width(), bounds.width()) : bounds.width());
        rect->bottom = rect->top + bounds.height();
        return bounds.height();
    }
    QImage* target = Target();
    if (!target) return 0;
    Painter p(*this);
    // Unless DT_NOCLIP is set, drawing is limited to the rectangle, intersected with any DC clip.
    if (!(format & DT_NOCLIP)) {
        if (hasClip_)
            p.setClipRegion(clip_ & QRegion(r));
        else
            p.setClipRect(r);
    }
    p.setFont(font);
    QRect drawn;
    if (bkMode_ == OPAQUE) {
        const QRect cell = fm.boundingRect(r, flags, s);
        p.fillRect(cell, ToQColor(bkColour_));
    }
    p.setPen(ToQColor(textColour_));
    p.drawText(r, flags, s, &drawn);
    // Reports the area drawText actually covered, limited to the rectangle unless DT_NOCLIP is
    // set.
    Touched(((format & DT_NOCLIP) ? drawn : drawn.intersected(r)).intersected(target->rect()));
    return bounds.height();
}

CSize CDC::GetTextExtent(WStringView text) const {
    const QFont font = font_ && font_->HasObject() ? font_->Font() : QFont();
    const QFontMetrics fm(font);
    return CSize(fm.horizontalAdvance(ToQString(text)), fm.height());
}

// Returns the previous position.
CPoint CDC::MoveTo(int x, int y) { return std::exchange(position_, CPoint(x, y)); }

// No pen, or an empty one, gives a 1-pixel solid black pen. Styles other than dash, dot and null
// draw solid, and the width is at least 1.
static QPen ToQPen(const CPen* pen) {
    if (!pen || !pen->HasObject()) return QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    Qt::PenStyle style = Qt::SolidLine;
    switch (pen->Style()) {
    case PS_DASH: style = Qt::DashLine; break;
    case PS_DOT: style = Qt::DotLine; break;
    case PS_NULL: style = Qt::NoPen; break;
    default: break;
    }
    return QPen(ToQColor(pen->Colour()), std::max(1, pen->Width()), style, Qt::FlatCap, Qt::MiterJoin);
}

// The current position moves even when nothing is drawn: with no target, with a null pen, or for a
// zero-length line. The reported area is widened by the pen width on every side.
BOOL CDC::LineTo(int x, int y) {
    QImage* target = Target();
    const CPoint from = position_;
    position_ = CPoint(x, y);
    if (!target) return FALSE;
    const QPen pen = ToQPen(pen_);
    if (pen.style() == Qt::NoPen) return TRUE;
    const int w = pen.width();
    {
        // A flat cap stops short of the end point, as the system's lines do.
        Painter p(*this);
        p.setPen(pen);
        if (from.x != x || from.y != y) p.drawLine(QPoint(from.x, from.y), QPoint(x, y));
    }
    Touched(QRect(QPoint(std::min(from.x, x), std::min(from.y, y)), QPoint(std::max(from.x, x), std::max(from.y, y)))
                .adjusted(-w, -w, w, w)
                .intersected(target->rect()));
    return TRUE;
}

// The outline is drawn as four filled strips inside the rectangle, with the pen width limited to
// the rectangle's size. Example: on a 10×10 rectangle, a 3-pixel pen's bottom strip covers rows
// top+7 to top+9.
BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    QImage* target = Target();
    if (!target || right <= left || bottom <= top) return FALSE;
    const QRect r(left, top, right - left, bottom - top);
    Painter p(*this);
    if (brush_ && brush_->HasObject()) p.fillRect(r, ToQColor(brush_->Colour()));
    const QPen pen = ToQPen(pen_);
    if (pen.style() != Qt::NoPen) {
        // The outline lies inside the rectangle, pen width thick.
        const int w = std::min({pen.width(), r.width(), r.height()});
        const QColor c = pen.color();
        p.fillRect(QRect(r.left(), r.top(), r.width(), w), c);
        p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), c);
        p.fillRect(QRect(r.left(), r.top(), w, r.height()), c);
        p.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), c);
    }
    Touched(r.intersected(target->rect()));
    return TRUE;
}

// The QRect is one pixel smaller than right-left and bottom-top, so the outline does not reach the
// right and bottom coordinates.
BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
    QImage* target = Target();
    if (!target || right <= left || bottom <= top) return FALSE;
    const QRect r(left, top, right - left - 1, bottom - top - 1);
    Painter p(*this);
    p.setPen(ToQPen(pen_));
    p.setBrush(brush_ && brush_->HasObject() ? QBrush(ToQColor(brush_->Colour())) : QBrush(Qt::NoBrush));
    p.drawEllipse(r);
    Touched(r.adjusted(-2, -2, 2, 2).intersected(target->rect()));
    return TRUE;
}

static QPolygon ToQPolygon(const POINT* points, int count) {
    QPolygon polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
    return polygon;
}

// Odd-even filling leaves overlapping areas unfilled. The polygon closes itself, and the reported
// margin is the pen width plus 1, or 2 with no pen.
BOOL CDC::Polygon(const POINT* points, int count) {
    QImage* target = Target();
    if (!target || points == nullptr || count < 2) return FALSE;
    const QPolygon polygon = ToQPolygon(points, count);
    Painter p(*this);
    p.setPen(ToQPen(pen_));
    p.setBrush(brush_ && brush_->HasObject() ? QBrush(ToQColor(brush_->Colour())) : QBrush(Qt::NoBrush));
    p.drawPolygon(polygon, Qt::OddEvenFill);
    const int w = pen_ ? pen_->Width() + 1 : 2;
    Touched(polygon.boundingRect().adjusted(-w, -w, w, w).intersected(target->rect()));
    return TRUE;
}

// Draws open, without fill.
BOOL CDC::Polyline(const POINT* points, int count) {
    QImage* target = Target();
    if (!target || points == nullptr || count < 2) return FALSE;
    const QPolygon polygon = ToQPolygon(points, count);
    Painter p(*this);
    p.setPen(ToQPen(pen_));
    p.drawPolyline(polygon);
    const int w = pen_ ? pen_->Width() + 1 : 2;
    Touched(polygon.boundingRect().adjusted(-w, -w, w, w).intersected(target->rect()));
    return TRUE;
}

// Outside the target, or with no target, returns 0xFFFFFFFF.
COLORREF CDC::GetPixel(int x, int y) const {
    const QImage* target = Target();
    if (!target || !target->rect().contains(x, y)) return 0xFFFFFFFFu;
    return FromPixel(target->pixel(x, y));
}

// Respects the clip region. On success returns the colour that was asked for, and on failure
// returns 0xFFFFFFFF.
COLORREF CDC::SetPixel(int x, int y, COLORREF colour) {
    QImage* target = Target();
    if (!target || !target->rect().contains(x, y)) return 0xFFFFFFFFu;
    if (hasClip_ && !clip_.contains(QPoint(x, y))) return 0xFFFFFFFFu;
    target->setPixel(x, y, ToPixel(colour));
    Touched(QRect(x, y, 1, 1));
    return colour;
}

// Draws straight into the surface's image and records the changed areas for it.
CClientDC::CClientDC(RetainedSurface& surface) : CDC(&surface.Image()), surface_(surface) {}

// Sends the collected area to the surface once, at destruction, and only if something was drawn.
CClientDC::~CClientDC() {
    if (!dirty_.isEmpty()) surface_.Invalidate(dirty_);
}

// Areas accumulate here; nothing reaches the surface before the destructor runs.
void CClientDC::Touched(const QRect& area) { dirty_ = dirty_.united(area); }

// Draws into the surface's image without tracking changes or keeping the surface.
CPaintDC::CPaintDC(RetainedSurface& surface) : CDC(&surface.Image()) {}
