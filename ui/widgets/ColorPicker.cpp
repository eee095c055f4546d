/*
 * Implements a button that shows the selected colour as a swatch and opens a colour pop-up below
 * itself when clicked. The selection mode picks which of two stored colours, background or text,
 * GetColor and SetColor use. The pop-up reports back through OnSelChange, OnSelEndOk and
 * OnSelEndCancel, and each step is passed to the notify window with the colour as wParam and the
 * control id as lParam.
 */
#include "ui/widgets/ColorPicker.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "ui/widgets/ColorPickerPopup.h"
#include "ui/widgets/Draw3d.h"
#include "ui/widgets/SysColors.h"

using draw3d::Fill;

namespace {
constexpr int kEdge = 2;    // SM_CXEDGE
constexpr int kThumb = 16;  // SM_CXHTHUMB
int ArrowSize() { return std::max(5 * kEdge, kThumb); }
}  // namespace

CColorPicker::CColorPicker(QWidget* parent, int controlId)
    : QPushButton(parent),
      bkColour_(GetSysColor(COLOR_BTNFACE)),
      textColour_(GetSysColor(COLOR_BTNTEXT)),
      controlId_(controlId) {
    connect(this, &QAbstractButton::clicked, this, [this] { DropDown(); });
    // The arrow width comes out as 16, so the button is at least 2*2 + 2*16 = 36 wide and exactly
    // 16 + 2*2 = 20 high.
    setMinimumWidth(2 * kEdge + 2 * ArrowSize());
    setFixedHeight(ArrowSize() + 2 * kEdge);
}

CColorPicker::~CColorPicker() {
    if (popup_) popup_->deleteLater();
}

QSize CColorPicker::sizeHint() const { return QSize(std::max(60, 2 * kEdge + 2 * ArrowSize()), ArrowSize() + 2 * kEdge); }

void CColorPicker::SetNotify(HWND notify, int controlId) {
    notify_ = notify;
    controlId_ = controlId;
}

COLORREF CColorPicker::GetColor() const { return selectionMode_ == kModeText ? textColour_ : bkColour_; }

void CColorPicker::SetColor(COLORREF colour) {
    if (selectionMode_ == kModeText) {
        textColour_ = colour;
    } else {
        bkColour_ = colour;
    }
    update();
}

void CColorPicker::SetBkColour(COLORREF colour) {
    bkColour_ = colour;
    update();
}

void CColorPicker::SetTextColour(COLORREF colour) {
    textColour_ = colour;
    update();
}

void CColorPicker::Notify(UINT msg, COLORREF colour) {
    // Nothing is sent until SetNotify gives a window.
    if (notify_ != 0) win::SendMessage(notify_, msg, colour, controlId_);
}

void CColorPicker::DropDown() {
    // A click while the pop-up is open does nothing; once the pop-up is destroyed the flag alone
    // doesn't block a new one.
    if (popupOpen_ && popup_) return;
    popupOpen_ = true;
    const QRect r(mapToGlobal(QPoint(0, 0)), size());
    // The pop-up opens at the button's bottom-left on the screen; r.bottom() is the last row
    // inside, hence + 1.
    popup_ = new CColorPickerPopup(QPoint(r.left(), r.bottom() + 1), GetColor(), this, defaultText_, customText_);
    update();
    Notify(WM_PICKER_DROPDOWN, GetColor());
}

void CColorPicker::OnSelEndOk(COLORREF colour) {
    popupOpen_ = false;
    SetColor(colour);
    // Close-up is reported before the final choice, in both endings.
    Notify(WM_PICKER_CLOSEUP, colour);
    Notify(WM_PICKER_SELENDOK, colour);
}

void CColorPicker::OnSelEndCancel(COLORREF colour) {
    popupOpen_ = false;
    SetColor(colour);
    Notify(WM_PICKER_CLOSEUP, colour);
    Notify(WM_PICKER_SELENDCANCEL, colour);
}

void CColorPicker::OnSelChange(COLORREF colour) {
    // Without tracking the swatch keeps its colour while the pop-up moves over cells; the owner is
    // told either way.
    if (trackSelection_) SetColor(colour);
    Notify(WM_PICKER_SELCHANGE, colour);
}

void CColorPicker::DDX_ColorPicker(bool save, CColorPicker& picker, COLORREF& value) {
    if (save) {
        value = picker.GetColor();
    } else {
        picker.SetColor(value);
    }
}

void CColorPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool pressed = isDown() || popupOpen_;
    const bool disabled = !isEnabled();
    const QRect item = rect();
    Fill(p, item, GetSysColor(COLOR_BTNFACE));

    // The flat drop-down arrow at the right.
    QRect arrow(item.right() + 1 - kThumb, item.top(), kThumb, item.height());
    arrow.adjust(kEdge, kEdge, -kEdge, -kEdge);
    // When pressed or open, arrow and swatch shift one pixel down and right for a pushed look.
    if (pressed) arrow.translate(1, 1);
    {
        const QColor ink = ToQColor(GetSysColor(disabled ? COLOR_BTNSHADOW : COLOR_BTNTEXT));
        const int cx = arrow.center().x(), cy = arrow.center().y();
        // Rows of 7, 5, 3 and 1 pixels, each centred one pixel lower, make a downward triangle.
        for (int i = 0; i < 4; ++i) p.fillRect(cx - 3 + i, cy - 1 + i, 7 - 2 * i, 1, ink);
    }
    // Separator left of the arrow.
    const int sx = item.right() + 1 - kThumb;
    draw3d::Line(p, sx - 1, item.top() + 2 + kEdge, sx - 1, item.bottom() - 1 - kEdge, GetSysColor(COLOR_BTNSHADOW));
    draw3d::Line(p, sx, item.top() + 2 + kEdge, sx, item.bottom() - 1 - kEdge, GetSysColor(COLOR_BTNHIGHLIGHT));

    draw3d::Edge(p, item, !pressed);
    QRect inner = item.adjusted(2, 2, -2, -2);
    draw3d::Frame(p, inner, GetSysColor(COLOR_BTNFACE));
    if (hasFocus()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(inner.adjusted(0, 0, -1, -1));
    }
    QRect swatch = inner.adjusted(2, 2, -2, -2);
    // The swatch ends four pixels left of the separator.
    swatch.setRight(sx - 1 - 4);
    if (pressed) swatch.translate(1, 1);
    // CLR_DEFAULT shows as the button face colour.
    const COLORREF fill = (disabled || bkColour_ == CLR_DEFAULT) ? GetSysColor(COLOR_BTNFACE) : bkColour_;
    Fill(p, swatch, fill);
    draw3d::Frame(p, swatch, disabled ? RGB(255, 255, 255) : RGB(0, 0, 0));

    if (!text().isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextSingleLine;
        // Disabled text is embossed: a highlight copy one pixel down-right, then shadow-coloured
        // text on top.
        if (disabled) {
            p.setPen(ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
            p.drawText(swatch.translated(1, 1), flags, text());
            p.setPen(ToQColor(GetSysColor(COLOR_BTNSHADOW)));
        } else {
            p.setPen(ToQColor(textColour_ == CLR_DEFAULT ? RGB(0, 0, 0) : textColour_));
        }
        p.drawText(swatch, flags, text());
    }
}
