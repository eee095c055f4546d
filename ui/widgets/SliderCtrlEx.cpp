/*
 * Paints a QSlider itself: a channel, an optional selection band and a thumb, bevelled with shades
 * of the thumb colour. The constructor seeds the three colours from the system colours, and
 * Recompute derives the thumb shades from the thumb colour. The constructor and every colour
 * setter call Recompute. paintEvent draws a stored picture of the parent's background, then the
 * channel, then the band scaled by SelectionBand, then the thumb outline chosen by the tick side.
 * The background picture is taken on the first paint and reused after that.
 */
#include "ui/widgets/SliderCtrlEx.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

#include "ui/widgets/Draw3d.h"
#include "ui/widgets/SysColors.h"

using draw3d::Fill;

CSliderCtrlEx::CSliderCtrlEx(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent),
      selection_(GetSysColor(COLOR_HIGHLIGHT)),
      channel_(GetSysColor(COLOR_WINDOW)),
      thumb_(GetSysColor(COLOR_BTNFACE)) {
    // shades_ starts all zero, so the shades must be derived here, before the first paint.
    Recompute();
}

COLORREF CSliderCtrlEx::Lighten(COLORREF c, int d) {
    // A channel that would pass 255 is left as it was instead of being clamped: with d 51, 220
    // stays 220 and 200 becomes 251.
    auto up = [d](int v) { return v + d < 256 ? v + d : v; };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

COLORREF CSliderCtrlEx::Darken(COLORREF c, int d) {
    // With d 51, 100 becomes 49, while 30 stays 30 because it is smaller than d.
    auto down = [d](int v) { return v < d ? v : v - d; };
    return RGB(down(GetRValue(c)), down(GetGValue(c)), down(GetBValue(c)));
}

CSliderCtrlEx::Shades CSliderCtrlEx::MakeShades(COLORREF base) {
    Shades s{};
    s.light1 = Lighten(base, 51);
    // Each second shade is built from the first, so it is two steps away from the base. For a base
    // channel of 100, light1 is 151 and light2 is 202. dark1 is 49, and dark2 stays 49 because 49
    // is smaller than 51.
    s.light2 = Lighten(s.light1, 51);
    s.dark1 = Darken(base, 51);
    s.dark2 = Darken(s.dark1, 51);
    // Moves each channel of a halfway towards b, giving the midpoint of the two colours.
    auto blend = [](COLORREF a, COLORREF b) {
        return RGB(GetRValue(a) + (GetRValue(b) - GetRValue(a)) / 2, GetGValue(a) + (GetGValue(b) - GetGValue(a)) / 2,
                   GetBValue(a) + (GetBValue(b) - GetBValue(a)) / 2);
    };
    s.shadowBlend = blend(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DDKSHADOW));
    s.faceBlend = blend(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW));
    s.highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    return s;
}

std::optional<std::pair<int, int>> CSliderCtrlEx::SelectionBand(int length, int min, int max, int start, int end) {
    // An empty range has no band (the division would be by zero).
    if (start >= end || max <= min) return std::nullopt;
    // The range and the products are computed in long long so that wide int ranges cannot
    // overflow. For length 100, min 0, max 10, start 2 and end 5, the band runs from 20 to 50.
    const long long span = static_cast<long long>(max) - min;
    const int from = static_cast<int>(length * (static_cast<long long>(start) - min) / span);
    const int to = static_cast<int>(length * (static_cast<long long>(end) - min) / span);
    return std::make_pair(from, to);
}

// Only the thumb colour feeds the shades. The channel and selection colours are drawn as they are,
// but the setters still recompute.
void CSliderCtrlEx::Recompute() { shades_ = MakeShades(thumb_); }

// Unlike the other setters this does not repaint, so the new colour appears only at the next
// paint.
void CSliderCtrlEx::SetChannelColor(COLORREF colour) {
    channel_ = colour;
    Recompute();
}

void CSliderCtrlEx::SetThumbColor(COLORREF colour) {
    thumb_ = colour;
    Recompute();
    repaint();
}

void CSliderCtrlEx::SetSelectionColor(COLORREF colour) {
    selection_ = colour;
    Recompute();
    repaint();
}

void CSliderCtrlEx::SetSelection(int start, int end) {
    selStart_ = start;
    selEnd_ = end;
    update();
}

QRect CSliderCtrlEx::ChannelRect() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    if (orientation() == Qt::Horizontal) {
        return QRect(groove.left() + 4, groove.center().y() - 2, groove.width() - 8, 4);
    }
    return QRect(groove.center().x() - 2, groove.top() + 4, 4, groove.height() - 8);
}

QRect CSliderCtrlEx::ThumbRect() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
}

void CSliderCtrlEx::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_.isNull()) {
        background_ = QPixmap(size());
        // The button face fills the pixmap first, so any part the parent leaves unpainted still
        // has a colour.
        background_.fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
        if (parentWidget() != nullptr) {
            parentWidget()->render(&background_, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        }
    }
    p.drawPixmap(0, 0, background_);

    // Channel.
    QRect channel = ChannelRect();
    // When the range is not empty, the channel loses one pixel across its width.
    if (maximum() != minimum()) {
        if (orientation() == Qt::Horizontal) {
            channel.setHeight(channel.height() - 1);
        } else {
            channel.setWidth(channel.width() - 1);
        }
    }
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? channel.width() : channel.height();
    // Rounded corners of radius 2 are drawn only on a channel long enough to hold them; a shorter
    // one is filled plainly.
    if (length > (horizontal ? 3 : 2)) {
        p.setPen(Qt::NoPen);
        p.setBrush(ToQColor(channel_));
        p.drawRoundedRect(channel, 2, 2);
    } else {
        Fill(p, channel, channel_);
    }
    draw3d::Rect3d(p, channel, shades_.dark2, shades_.shadowBlend);

    // Selection band.
    if (const auto band = SelectionBand(length, minimum(), maximum(), selStart_, selEnd_)) {
        QRect r = horizontal ? QRect(channel.left() + band->first, channel.top(), band->second - band->first, channel.height())
                             : QRect(channel.left(), channel.top() + band->first, channel.width(), band->second - band->first);
        // Insets the band so that it sits inside the channel's bevel.
        r = horizontal ? r.adjusted(2, 2, -2, -1) : r.adjusted(1, 2, -1, -2);
        Fill(p, r, selection_);
    }

    // Thumb: pressed darkens the base for this drawing only.
    const Shades shades = isSliderDown() ? MakeShades(Darken(thumb_, 51)) : shades_;
    const COLORREF base = isSliderDown() ? Darken(thumb_, 51) : thumb_;
    const QRect t = ThumbRect().adjusted(0, 0, -1, -1);
    QPainterPath path;
    // Both sides gives a rounded rectangle. Otherwise the thumb points towards the tick side with
    // a tip of at most 5 pixels, or half the thumb if that is less. On a vertical slider,
    // kTicksTop points it left.
    if (tickSide_ == kTicksBoth) {
        path.addRoundedRect(t, 2, 2);
    } else if (horizontal) {
        const bool top = tickSide_ == kTicksTop;
        const int tip = std::min(t.width() / 2, 5);
        if (top) {
            path.moveTo(t.center().x(), t.top());
            path.lineTo(t.right(), t.top() + tip);
            path.lineTo(t.right(), t.bottom());
            path.lineTo(t.left(), t.bottom());
            path.lineTo(t.left(), t.top() + tip);
        } else {
            path.moveTo(t.left(), t.top());
            path.lineTo(t.right(), t.top());
            path.lineTo(t.right(), t.bottom() - tip);
            path.lineTo(t.center().x(), t.bottom());
            path.lineTo(t.left(), t.bottom() - tip);
        }
        path.closeSubpath();
    } else {
        const bool left = tickSide_ == kTicksTop;
        const int tip = std::min(t.height() / 2, 5);
        if (left) {
            path.moveTo(t.left(), t.center().y());
            path.lineTo(t.left() + tip, t.top());
            path.lineTo(t.right(), t.top());
            path.lineTo(t.right(), t.bottom());
            path.lineTo(t.left() + tip, t.bottom());
        } else {
            path.moveTo(t.left(), t.top());
            path.lineTo(t.right() - tip, t.top());
            path.lineTo(t.right(), t.center().y());
            path.lineTo(t.right() - tip, t.bottom());
            path.lineTo(t.left(), t.bottom());
        }
        path.closeSubpath();
    }
    // Antialiasing is turned off so the outline and bevel lines fall on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(ToQColor(GetSysColor(COLOR_WINDOWFRAME)));
    p.setBrush(ToQColor(base));
    p.drawPath(path);
    // The bevel is drawn only on a thumb more than 5 pixels thick: light edges at top and left,
    // dark edges at right and bottom. The bottom line reaches one pixel past the right edge to
    // close the corner.
    if ((horizontal ? t.height() : t.width()) > 5) {
        const QRect inner = t.adjusted(1, 1, -1, -1);
        draw3d::Line(p, inner.left(), inner.top(), inner.right(), inner.top(), shades.light1);
        draw3d::Line(p, inner.left(), inner.top(), inner.left(), inner.bottom(), shades.light2);
        draw3d::Line(p, inner.right(), inner.top(), inner.right(), inner.bottom(), shades.dark1);
        draw3d::Line(p, inner.left(), inner.bottom(), inner.right() + 1, inner.bottom(), shades.dark2);
    }
}
