/*
 * Implements two owner-drawn push buttons. CImageButton keeps its look in fields set by the
 * setters, which redraw only when asked. It tracks hover through enter, move, leave, focus and
 * activation events. On a click it toggles its check state, or else pops up its menu, or else
 * opens its address. paintEvent draws, in order: the frame, the background (or a cached picture of
 * the parent), the 3D edges or flat border, the image placed by PlaceImage, the caption and the
 * focus rectangle. CImageButtonOld is a four-colour variant painted the same way with fewer
 * states.
 */
#include "ui/widgets/ImageButton.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "ui/widgets/Draw3d.h"
#include "ui/widgets/SysColors.h"

using draw3d::Fill;

namespace {

// SetURL keeps at most this many characters; a longer address is cut, not refused.
constexpr int kMaxUrl = 260;

// Places an image of size s in the item rectangle and shrinks the caption
// rectangle as the alignment asks.
QRect PlaceImage(BYTE align, const QRect& item, QRect& caption, QSize s, bool hasText, bool shift) {
    // The image starts at the origin and each case moves it; cx and cy centre it in the item.
    // Example: a 16x16 image in a 100x30 item at (0,0) gives cx=42 and cy=7.
    QRect image(QPoint(0, 0), s);
    const int cx = item.left() + (item.width() - s.width()) / 2;
    const int cy = item.top() + (item.height() - s.height()) / 2;
    switch (align) {
    case 1:  // above the caption
        // With a caption the image sits 3 pixels below the top, and the caption's top moves down
        // by the image height so the text is centred in what remains.
        image.moveTo(cx, hasText ? item.top() + 3 : cy);
        if (hasText) caption.setTop(caption.top() + s.height());
        break;
    case 2:  // right of the caption
        if (hasText) {
            // item.right()+1 is the exclusive right edge. In the example the image spans x=81..96
            // and the caption ends at x=80.
            image.moveTo(item.right() + 1 - 3 - s.width(), cy);
            caption.setLeft(item.left() + 3);
            caption.setRight(image.left() - 1);
        } else {
            image.moveTo(cx, cy);
        }
        break;
    default:  // left of the caption
        if (hasText) {
            image.moveTo(item.left() + 3, cy);
            // In the example the image spans x=3..18 and the caption starts at x=22, three pixels
            // after it.
            caption.setLeft(image.right() + 1 + 3);
        } else {
            image.moveTo(cx, cy);
        }
        break;
    }
    // A pressed button nudges the image one pixel down and right, matching the caption shift in
    // paintEvent.
    if (shift) image.translate(1, 1);
    return image;
}

QPixmap Masked(const QImage& image, COLORREF transparent) {
    // A null image gives an empty pixmap, so SetBitmaps without a normal image keeps none.
    if (image.isNull()) return {};
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent));
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // Only RGB is compared, ignoring alpha; a matching pixel becomes 0, which is fully
            // transparent.
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
        }
    }
    return QPixmap::fromImage(argb);
}

}  // namespace

CImageButton::CImageButton(QWidget* parent, bool checkBox) : QPushButton(parent), checkBox_(checkBox) {
    SetDefaultColors(FALSE);
    setMouseTracking(true);
    // Every click goes through OnClicked, which handles the check toggle, the menu and the
    // address.
    connect(this, &QAbstractButton::clicked, this, [this] { OnClicked(); });
}

CImageButton::~CImageButton() = default;

void CImageButton::Repaint(BOOL repaint) {
    if (repaint) update();
}

DWORD CImageButton::SetIcon(const QPixmap& hover, const QPixmap& normal) {
    // Both images are cleared first, so a call with a null hover image leaves the button with no
    // image rather than the previous one.
    iconHover_ = QPixmap();
    iconNormal_ = QPixmap();
    if (hover.isNull()) {
        update();
        return 1;
    }
    iconHover_ = hover;
    iconNormal_ = normal;
    update();
    return 0;
}

DWORD CImageButton::SetBitmaps(const QImage& hover, COLORREF transparentHover, const QImage& normal,
                               COLORREF transparentNormal) {
    // Cleared first here too; on a null hover image it returns 1 without a redraw.
    iconHover_ = QPixmap();
    iconNormal_ = QPixmap();
    if (hover.isNull()) return 1;
    iconHover_ = Masked(hover, transparentHover);
    iconNormal_ = Masked(normal, transparentNormal);
    update();
    return 0;
}

DWORD CImageButton::SetStyleFlag(BOOL flat, BOOL repaint) {
    flat_ = flat;
    // Leaving flat mode drops any hover, so a later return to flat mode does not start lit.
    if (!flat_) hover_ = FALSE;
    Repaint(repaint);
    return 0;
}

DWORD CImageButton::SetCheck(int check, BOOL repaint) {
    // Ignored unless the button was built as a check box; any non-zero value is stored as 1.
    if (checkBox_) {
        check_ = check != 0 ? 1 : 0;
        Repaint(repaint);
    }
    return 0;
}

DWORD CImageButton::SetColor(BYTE index, COLORREF colour, BOOL repaint) {
    // Valid indexes are 0..5, matching ColorIndex.
    if (index > 5) return 3;
    colors_[index] = colour;
    Repaint(repaint);
    return 0;
}

DWORD CImageButton::GetColor(BYTE index, COLORREF* out) const {
    if (index > 5) return 3;
    if (out != nullptr) *out = colors_[index];
    return 0;
}

DWORD CImageButton::SetDefaultColors(BOOL repaint) {
    // The order follows ColorIndex: background and text pairs for hover, normal and focus, all
    // taken from the button face and button text colours.
    colors_ = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE),
               GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT)};
    Repaint(repaint);
    return 0;
}

void CImageButton::SetTooltipText(const QString& text, BOOL activate) {
    // A null string is ignored, but an empty one is stored and, when activated, clears the tool
    // tip.
    if (text.isNull()) return;
    tooltip_ = text;
    ActivateTooltip(activate);
}

// Deactivating hides the tip but keeps tooltip_ for a later activation.
void CImageButton::ActivateTooltip(BOOL activate) { setToolTip(activate ? tooltip_ : QString()); }

DWORD CImageButton::SetAlign(BYTE align, BOOL repaint) {
    if (align > 2) return 4;
    align_ = align;
    Repaint(repaint);
    return 0;
}

DWORD CImageButton::SetDrawBorder(BOOL draw, BOOL repaint) {
    drawBorder_ = draw;
    Repaint(repaint);
    return 0;
}

DWORD CImageButton::SetFlatFocus(BOOL flatFocus, BOOL repaint) {
    flatFocus_ = flatFocus;
    Repaint(repaint);
    return 0;
}

DWORD CImageButton::SetURL(const QString& url) {
    url_ = url.left(kMaxUrl);
    return 0;
}

DWORD CImageButton::SetMenu(QMenu* menu, BOOL repaint) {
    // Takes ownership; the previous menu, if any, is deleted.
    menu_.reset(menu);
    Repaint(repaint);
    return 0;
}

void CImageButton::SetDefault(bool isDefault) {
    default_ = isDefault;
    update();
}

void CImageButton::SetTransparent(BOOL repaint) {
    // Dropping the cached picture makes the next paint capture the parent again.
    transparent_ = TRUE;
    background_ = QPixmap();
    Repaint(repaint);
}

void CImageButton::OnClicked() {
    if (checkBox_) {
        check_ = check_ != 0 ? 0 : 1;
        update();
        return;
    }
    // Without a menu, a non-empty address is opened; a click with neither does nothing.
    if (!menu_) {
        if (!url_.isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(url_));
        return;
    }
    // menuShown_ keeps the button drawn pressed while the menu runs; repaint() draws it at once,
    // before exec blocks in its own event loop.
    menuShown_ = TRUE;
    repaint();
    menu_->exec(mapToGlobal(rect().bottomLeft()));
    menuShown_ = FALSE;
    update();
}

// Every point of the button's rectangle counts as a hit.
bool CImageButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void CImageButton::TrackHover(bool under) {
    if (!flat_) return;
    // While the left button is held, hover may end but not begin, so dragging onto the button does
    // not light it.
    if ((QApplication::mouseButtons() & Qt::LeftButton) && !hover_) return;
    // Hover starts only while some application window is active, unless SetAlwaysTrack asked to
    // track always.
    if (under && (alwaysTrack_ || QApplication::activeWindow() != nullptr)) {
        if (!hover_) {
            hover_ = TRUE;
            update();
        }
    } else {
        CancelHover();
    }
}

void CImageButton::CancelHover() {
    if (!flat_ || !hover_) return;
    hover_ = FALSE;
    update();
}

void CImageButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    TrackHover(true);
}
void CImageButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    TrackHover(rect().contains(event->position().toPoint()));
}
void CImageButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    CancelHover();
}
void CImageButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    CancelHover();
}
void CImageButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // Losing activation or being disabled ends hover, since no leave event need follow.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) CancelHover();
    if (event->type() == QEvent::EnabledChange && !isEnabled()) CancelHover();
}

void CImageButton::OnDrawBackground(QPainter& p, const QRect& r) {
    COLORREF colour = colors_[kBkNormal];
    // Hover and pressed share the hover background; the focus colour is used only when neither
    // applies.
    if (hover_ || pressed_) {
        colour = colors_[kBkHover];
    } else if (hasFocus()) {
        colour = colors_[kBkFocus];
    }
    Fill(p, r, colour);
}

void CImageButton::OnDrawBorder(QPainter& p, const QRect& r) {
    if (pressed_) {
        draw3d::Rect3d(p, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    } else {
        draw3d::Rect3d(p, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
}

void CImageButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool focused = hasFocus();
    const bool disabled = !isEnabled();
    // pressed_ is worked out again on each paint: a check box looks pressed while checked, other
    // buttons while their menu is shown.
    pressed_ = checkBox_ ? (isDown() || check_ != 0) : (isDown() || menuShown_);
    QRect item = rect();

    // A focused or default non-flat button gets a black outer frame, and everything after it is
    // drawn one pixel inside.
    if (!flat_ && (focused || default_)) {
        draw3d::Frame(p, item, RGB(0, 0, 0));
        item.adjust(1, 1, -1, -1);
    }
    if (transparent_ && parentWidget() != nullptr) {
        if (background_.isNull()) {
            // Cache the parent's picture under the button once.
            background_ = QPixmap(size());
            background_.fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
            parentWidget()->render(&background_, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        }
        p.drawPixmap(0, 0, background_);
    } else {
        OnDrawBackground(p, item);
    }

    // r and b are exclusive edges, hence the -1 and -2 offsets below.
    const int l = item.left(), t = item.top(), r = item.right() + 1, b = item.bottom() + 1;
    if (pressed_) {
        if (!flat_) {
            draw3d::Frame(p, item, GetSysColor(COLOR_BTNSHADOW));
        } else if (drawBorder_) {
            OnDrawBorder(p, item);
        }
    } else if (!flat_) {
        // The raised edge is two pixels deep: highlight and light on the top and left, dark shadow
        // and shadow on the bottom and right.
        draw3d::Line(p, l, b - 1, l, t, GetSysColor(COLOR_BTNHIGHLIGHT));
        draw3d::Line(p, l, t, r, t, GetSysColor(COLOR_BTNHIGHLIGHT));
        draw3d::Line(p, l + 1, b - 1, l + 1, t + 1, GetSysColor(COLOR_3DLIGHT));
        draw3d::Line(p, l + 1, t + 1, r, t + 1, GetSysColor(COLOR_3DLIGHT));
        draw3d::Line(p, l, b - 1, r - 1, b - 1, GetSysColor(COLOR_3DDKSHADOW));
        draw3d::Line(p, r - 1, b - 1, r - 1, t - 1, GetSysColor(COLOR_3DDKSHADOW));
        draw3d::Line(p, l + 1, b - 2, r - 2, b - 2, GetSysColor(COLOR_BTNSHADOW));
        draw3d::Line(p, r - 2, b - 2, r - 2, t, GetSysColor(COLOR_BTNSHADOW));
    } else if (hover_ && drawBorder_) {
        OnDrawBorder(p, item);
    }

    const QString caption = text();
    QRect captionRect = item;
    if (!iconHover_.isNull()) {
        // A check box lights its image while pressed or checked, ignoring hover; other buttons
        // light it while hovered or pressed.
        const bool lit = checkBox_ ? (pressed_ || check_ != 0) : (hover_ || pressed_);
        // Falls back to the hover image when no normal image is set.
        const QPixmap& image = lit ? iconHover_ : (!iconNormal_.isNull() ? iconNormal_ : iconHover_);
        // A check box never shifts its image or caption when pressed.
        const QRect place = PlaceImage(align_, item, captionRect, image.size(), !caption.isEmpty(),
                                       pressed_ && !checkBox_);
        if (disabled) {
            // The disabled look comes from QIcon's Disabled mode of the same pixmap.
            QIcon icon(image);
            p.drawPixmap(place.topLeft(), icon.pixmap(image.size(), QIcon::Disabled));
        } else {
            p.drawPixmap(place.topLeft(), image);
        }
    }

    if (!caption.isEmpty()) {
        if (pressed_ && !checkBox_) captionRect.translate(1, 1);
        p.setFont(font());
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        if (disabled) {
            // A disabled caption is embossed: a highlight copy one pixel down and right, under a
            // shadow copy.
            p.setPen(ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
            p.drawText(captionRect.translated(1, 1), flags, caption);
            p.setPen(ToQColor(GetSysColor(COLOR_BTNSHADOW)));
            p.drawText(captionRect, flags, caption);
        } else {
            p.setPen(ToQColor((hover_ || pressed_) ? colors_[kFgHover] : colors_[kFgNormal]));
            p.drawText(captionRect, flags, caption);
        }
    }

    // A flat button draws the focus rectangle only after SetFlatFocus asked for it.
    if (focused && (!flat_ || flatFocus_)) {
        QPen pen(ToQColor(RGB(0, 0, 0)), 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(item.adjusted(3, 3, -4, -4));
    }
}

// ---- the older button

CImageButtonOld::CImageButtonOld(QWidget* parent) : QPushButton(parent) {
    colors_ = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE),
               GetSysColor(COLOR_BTNTEXT)};
    setMouseTracking(true);
}

void CImageButtonOld::SetIcon(const QPixmap& hover, const QPixmap& normal) {
    iconHover_ = hover;
    // A null normal image falls back to the hover image.
    iconNormal_ = normal.isNull() ? hover : normal;
    update();
}
void CImageButtonOld::SetAlign(int align) {
    // An alignment out of range is ignored, but the button still redraws.
    if (align >= 0 && align <= 2) align_ = align;
    update();
}
void CImageButtonOld::SetActiveBgColor(COLORREF c, BOOL repaint) { colors_[kBkHover] = c; if (repaint) update(); }
void CImageButtonOld::SetActiveFgColor(COLORREF c, BOOL repaint) { colors_[kFgHover] = c; if (repaint) update(); }
void CImageButtonOld::SetInactiveBgColor(COLORREF c, BOOL repaint) { colors_[kBkNormal] = c; if (repaint) update(); }
void CImageButtonOld::SetInactiveFgColor(COLORREF c, BOOL repaint) { colors_[kFgNormal] = c; if (repaint) update(); }

void CImageButtonOld::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    // Hover begins on movement only when the button is flat, and it ends on leave or loss of
    // focus.
    if (flat_ && !hover_ && rect().contains(event->position().toPoint())) {
        hover_ = true;
        update();
    }
}
void CImageButtonOld::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    if (hover_) {
        hover_ = false;
        update();
    }
}
void CImageButtonOld::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    if (hover_) {
        hover_ = false;
        update();
    }
}

void CImageButtonOld::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool pressed = isDown();
    QRect item = rect();
    Fill(p, item, (hover_ || pressed) ? colors_[kBkHover] : colors_[kBkNormal]);
    // The edge is raised when not pressed and sunken when pressed; a flat button shows it only
    // while hovered or pressed.
    if (!flat_ || hover_ || pressed) draw3d::Edge(p, item, !pressed);
    QRect caption = item;
    const QPixmap& image = (hover_ || pressed) ? iconHover_ : iconNormal_;
    if (!image.isNull()) {
        const QRect place = PlaceImage(static_cast<BYTE>(align_), item, caption, image.size(), !text().isEmpty(), pressed);
        p.drawPixmap(place.topLeft(), image);
    }
    p.setPen(ToQColor((hover_ || pressed) ? colors_[kFgHover] : colors_[kFgNormal]));
    // The caption shifts one pixel when pressed, like the image.
    p.drawText(pressed ? caption.translated(1, 1) : caption, Qt::AlignCenter | Qt::TextWordWrap, text());
}
