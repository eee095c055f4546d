/*
 * Runs the drop-down of a colour picker: the constructor lays out a grid of the named colours with
 * an optional default cell above and an optional custom cell below, places the window on the
 * primary screen, then grabs mouse and keyboard. Mouse moves and arrow keys go through
 * ChangeSelection, which repaints the two affected cells and sends a preview colour to the picker.
 * A release, a key, closing or the application losing focus all end in EndSelection or closeEvent.
 * The flag ended_ makes sure the picker gets exactly one final OK or cancel report.
 */
#include "ui/widgets/ColorPickerPopup.h"

#include <QColorDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <array>

#include "ui/widgets/ColorPicker.h"
#include "ui/widgets/Draw3d.h"
#include "ui/widgets/SysColors.h"

using draw3d::Fill;

namespace {

// Indexes 0 to kColorCount - 1 of the grid, in row order, ten per row; FindChosen, DrawCell and
// the tooltip all read this table by cell index.
const std::array<CColorPickerPopup::NamedColor, CColorPickerPopup::kColorCount> kColors = {{
    {RGB(0, 0, 0), "Black"},
    {RGB(165, 42, 0), "Brown"},
    {RGB(0, 64, 64), "Dark Olive Green"},
    {RGB(0, 85, 0), "Dark Green"},
    {RGB(0, 0, 94), "Dark Teal"},
    {RGB(0, 0, 139), "Dark blue"},
    {RGB(75, 0, 130), "Indigo"},
    {RGB(40, 40, 40), "Dark grey"},
    {RGB(139, 0, 0), "Dark red"},
    {RGB(255, 104, 32), "Orange"},
    {RGB(139, 139, 0), "Dark yellow"},
    {RGB(0, 147, 0), "Green"},
    {RGB(56, 142, 142), "Teal"},
    {RGB(0, 0, 255), "Blue"},
    {RGB(123, 123, 192), "Blue-grey"},
    {RGB(102, 102, 102), "Grey - 40"},
    {RGB(255, 0, 0), "Red"},
    {RGB(255, 173, 91), "Light orange"},
    {RGB(50, 205, 50), "Lime"},
    {RGB(60, 179, 113), "Sea green"},
    {RGB(127, 255, 212), "Aqua"},
    {RGB(125, 158, 192), "Light blue"},
    {RGB(128, 0, 128), "Violet"},
    {RGB(127, 127, 127), "Grey - 50"},
    {RGB(255, 192, 203), "Pink"},
    {RGB(255, 215, 0), "Gold"},
    {RGB(255, 255, 0), "Yellow"},
    {RGB(0, 255, 0), "Bright green"},
    {RGB(64, 224, 208), "Turquoise"},
    {RGB(192, 255, 255), "Skyblue"},
    {RGB(72, 0, 72), "Plum"},
    {RGB(192, 192, 192), "Light grey"},
    {RGB(255, 228, 225), "Rose"},
    {RGB(210, 180, 140), "Tan"},
    {RGB(255, 255, 224), "Light yellow"},
    {RGB(152, 251, 152), "Pale green "},
    {RGB(175, 238, 238), "Pale turquoise"},
    {RGB(104, 131, 139), "Pale blue"},
    {RGB(230, 230, 250), "Lavender"},
    {RGB(255, 255, 255), "White"},
}};

// Holds the active colour dialog in a function-local static, so a dialog set for tests lasts until
// it is replaced; the default returns nothing when QColorDialog gives an invalid colour, which it
// does on cancel.
CColorPickerPopup::ColorDialog& Dialog() {
    static CColorPickerPopup::ColorDialog dialog = [](COLORREF initial, QWidget* owner) -> std::optional<COLORREF> {
        const QColor c = QColorDialog::getColor(ToQColor(initial), owner);
        if (!c.isValid()) return std::nullopt;
        return FromQColor(c);
    };
    return dialog;
}

}  // namespace

// at() throws std::out_of_range for a negative index or one past the table, so the special cell
// values are not valid here.
const CColorPickerPopup::NamedColor& CColorPickerPopup::ColorAt(int index) { return kColors.at(static_cast<std::size_t>(index)); }

void CColorPickerPopup::SetColorDialog(ColorDialog dialog) {
    // Initialised on the first call, before any assignment, so it keeps the QColorDialog default;
    // passing an empty function puts that default back.
    static const ColorDialog original = Dialog();
    Dialog() = dialog ? std::move(dialog) : original;
}

CColorPickerPopup::CColorPickerPopup(QPoint topLeft, COLORREF colour, CColorPicker* picker,
                                     const QString& defaultText, const QString& customText)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint),
      picker_(picker),
      defaultText_(defaultText.isNull() ? QString("Automatic") : defaultText),
      customText_(customText.isNull() ? QString("Custmize...") : customText),
      font_(QGuiApplication::font()),
      initial_(colour),
      colour_(colour) {
    // With this attribute close() also deletes the popup, so the owner never frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Move events then arrive without a button held, which is how hovering changes the current
    // cell.
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(GetSysColor(COLOR_BTNFACE)));
    setPalette(pal);
    setAutoFillBackground(true);
    // Layout must run before FindChosen and painting, because the default and custom rectangles it
    // sets decide the cell geometry.
    Layout(topLeft);
    chosen_ = FindChosen(colour);
    // chosen_ keeps marking the starting colour while current_ follows the mouse and keys.
    current_ = chosen_;
    show();
    // The grabs come after show(), since a hidden widget cannot take them; they route every click
    // and key here until EndSelection or closeEvent releases them.
    grabMouse();
    grabKeyboard();
}

CColorPickerPopup::~CColorPickerPopup() = default;

int CColorPickerPopup::FindChosen(COLORREF colour) const {
    // CLR_DEFAULT maps to the default cell only when that cell is shown; otherwise it falls
    // through to the table search like any colour.
    if (colour == CLR_DEFAULT && HasDefault()) return kCellDefault;
    for (int i = 0; i < kColorCount; ++i) {
        if (kColors[static_cast<std::size_t>(i)].colour == colour) return i;
    }
    // A colour missing from the table marks the custom cell if there is one, and no cell
    // otherwise.
    return HasCustom() ? kCellCustom : kCellNone;
}

void CColorPickerPopup::Layout(QPoint topLeft) {
    const int m = kMargin;
    QSize text(0, 0);
    if (HasDefault() || HasCustom()) {
        const QFontMetrics fm(font_);
        const QSize d = fm.size(Qt::TextSingleLine, defaultText_);
        const QSize c = fm.size(Qt::TextSingleLine, customText_);
        // The text box is the wider and taller of the two labels plus a margin on each side, then
        // gets 2 * kMargin + 2 more height for the etched line drawn above the custom cell.
        text = QSize(std::max(d.width(), c.width()) + 2 * m, std::max(d.height(), c.height()) + 2 * m);
        text.rheight() += 2 * m + 2;
    }
    // The grid alone: with 18-pixel boxes and a margin of 2, that is 10 * 18 + 4 = 184 wide and 4
    // * 18 + 4 = 76 high.
    int width = kColumns * kBoxSize + 2 * m;
    int height = Rows() * kBoxSize + 2 * m;
    if (HasDefault()) {
        width = std::max(width, text.width());
        text.setWidth(width - 2 * m);
        // Starts at the margin and fills the full inner width; its height is text height plus one
        // margin, and the grid is pushed down by that height.
        defaultRect_ = draw3d::Ltrb(m, m, m + text.width(), text.height() + 2 * m);
        height += defaultRect_.height() + 2 * m;
    }
    if (HasCustom()) {
        width = std::max(width, text.width());
        text.setWidth(width - 2 * m);
        // Placed at the current bottom, that is below the grid and the default cell.
        customRect_ = draw3d::Ltrb(m, height, m + text.width(), height + m + text.height());
        height += customRect_.height() + 2 * m;
    }
    QRect window(topLeft, QSize(width, height));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Slides the window left until its right edge fits the screen width, then clamps the left
        // edge at 0.
        if (window.right() + 1 > s.width()) window.translate(-(window.right() + 1 - s.width()), 0);
        if (window.left() < 0) window.moveLeft(0);
        if (window.bottom() + 1 > s.height()) {
            const int pickerHeight = picker_ ? picker_->height() : 0;
            // When the bottom would leave the screen, the window moves up by its own height plus
            // the picker's, so it opens above the picker instead of below.
            window.translate(0, -(pickerHeight + window.height()));
        }
    }
    // Kept in screen coordinates; mouseReleaseEvent tests global release points against it.
    windowRect_ = window;
    setGeometry(window);
}

QRect CColorPickerPopup::CellRect(int index) const {
    if (index == kCellDefault) return HasDefault() ? defaultRect_ : QRect();
    if (index == kCellCustom) return HasCustom() ? customRect_ : QRect();
    if (index < 0 || index >= kColorCount) return {};
    // Grid rows start below the margin and below the default cell when one is shown. For example,
    // index 13 is column 3, row 1, so x = 3 * 18 + 2 = 56 and top = 18 + 2 + the default cell's
    // height.
    const int top = (index / kColumns) * kBoxSize + kMargin + (HasDefault() ? defaultRect_.height() : 0);
    return QRect((index % kColumns) * kBoxSize + kMargin, top, kBoxSize, kBoxSize);
}

std::optional<int> CColorPickerPopup::CellAt(QPoint client) const {
    // The text cells are tested first; the grid arithmetic below is then done relative to the
    // grid's own top-left corner.
    if (HasCustom() && customRect_.contains(client)) return kCellCustom;
    if (HasDefault() && defaultRect_.contains(client)) return kCellDefault;
    QPoint p = client - QPoint(kMargin, kMargin);
    if (HasDefault()) p.ry() -= defaultRect_.height();
    // Points left of or above the grid give nothing, so a hover there keeps the current cell.
    if (p.x() < 0 || p.y() < 0) return std::nullopt;
    const int row = p.y() / kBoxSize, col = p.x() / kBoxSize;
    if (col >= kColumns || row >= Rows()) return std::nullopt;
    const int index = row * kColumns + col;
    // Catches points in the last row past the final colour, when the count is not a multiple of
    // the column count.
    if (index >= kColorCount) return std::nullopt;
    return index;
}

void CColorPickerPopup::ChangeSelection(int index) {
    // Values above the table size are taken as the custom cell; the special negative values pass
    // through unchanged.
    if (index > kColorCount) index = kCellCustom;
    const int old = current_;
    current_ = index;
    // kCellNone has no rectangle, so only a real old cell is repainted.
    if (old != kCellNone) update(CellRect(old));
    update(CellRect(current_));
    // While the custom cell is current, or no cell is, colour_ is left as it was and the picker
    // previews the starting colour.
    COLORREF report = initial_;
    if (current_ == kCellDefault) {
        colour_ = CLR_DEFAULT;
        report = CLR_DEFAULT;
    } else if (current_ >= 0 && current_ < kColorCount) {
        colour_ = kColors[static_cast<std::size_t>(current_)].colour;
        report = colour_;
    }
    if (picker_) picker_->OnSelChange(report);
}

int CColorPickerPopup::MoveKey(int key) const {
    const int last = kColorCount - 1;
    const int cur = current_;
    // Navigation wraps in this order: the grid, then the custom cell, then the default cell, then
    // back to index 0. Cells that are hidden are skipped.
    auto afterLast = [&] { return HasCustom() ? kCellCustom : (HasDefault() ? kCellDefault : 0); };
    auto beforeFirst = [&] { return HasDefault() ? kCellDefault : (HasCustom() ? kCellCustom : last); };
    switch (key) {
    case Qt::Key_Down:
        // Down and Right both leave the text cells for the start of the grid. When a default cell
        // exists, they step from the custom cell to the default cell.
        if (cur == kCellDefault) return 0;
        if (cur == kCellCustom) return HasDefault() ? kCellDefault : 0;
        if (cur < 0) return 0;
        // Down moves a whole row. From 35 onward, 35 + 10 exceeds 39, so it goes to the custom
        // cell, or the default cell, or 0.
        return cur + kColumns > last ? afterLast() : cur + kColumns;
    case Qt::Key_Up:
        if (cur == kCellDefault) return HasCustom() ? kCellCustom : last;
        if (cur == kCellCustom) return last;
        // Here cur can only be kCellNone; Up enters the grid at the last colour.
        if (cur < 0) return last;
        return cur - kColumns < 0 ? beforeFirst() : cur - kColumns;
    case Qt::Key_Right:
        if (cur == kCellDefault) return 0;
        if (cur == kCellCustom) return HasDefault() ? kCellDefault : 0;
        if (cur < 0) return 0;
        return cur + 1 > last ? afterLast() : cur + 1;
    case Qt::Key_Left:
        if (cur == kCellDefault) return HasCustom() ? kCellCustom : last;
        if (cur == kCellCustom) return last;
        if (cur < 0) return last;
        return cur - 1 < 0 ? beforeFirst() : cur - 1;
    default:
        return cur;
    }
}

void CColorPickerPopup::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Left:
        ChangeSelection(MoveKey(event->key()));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        EndSelection(true);
        return;
    case Qt::Key_Escape:
        // The colour is reset to the starting one before the cancel, so the reported colour is the
        // starting one.
        colour_ = initial_;
        EndSelection(false);
        return;
    default:
        // Every other key goes to QWidget unhandled.
        QWidget::keyPressEvent(event);
    }
}

void CColorPickerPopup::mouseMoveEvent(QMouseEvent* event) {
    const auto cell = CellAt(event->position().toPoint());
    // A change is made only on entering a different cell, so moving inside one cell sends no
    // repeated previews to the picker.
    if (cell && *cell != current_) ChangeSelection(*cell);
}

void CColorPickerPopup::mousePressEvent(QMouseEvent* event) {
    // A press outside does not close the pop-up at once; the release decides.
    event->accept();
}

void CColorPickerPopup::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A left release inside the window accepts the current cell. A release anywhere else on screen
    // cancels; the grab delivers those releases here.
    EndSelection(windowRect_.contains(event->globalPosition().toPoint()));
}

void CColorPickerPopup::closeEvent(QCloseEvent* event) {
    // This covers closing without EndSelection, for example a close triggered by the system. It
    // releases the grabs and reports a cancel with the starting colour. EndSelection sets ended_
    // first, so its own close() does not report twice.
    if (!ended_) {
        ended_ = true;
        releaseMouse();
        releaseKeyboard();
        if (picker_) picker_->OnSelEndCancel(initial_);
    }
    QWidget::closeEvent(event);
}

bool CColorPickerPopup::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto cell = CellAt(help->pos());
        // Only grid cells have names; the default and custom cells, negative values, hide any
        // tooltip instead.
        if (cell && *cell >= 0) {
            QToolTip::showText(help->globalPos(), QString::fromLatin1(kColors[static_cast<std::size_t>(*cell)].name), this);
        } else {
            QToolTip::hideText();
        }
        // The tooltip event is consumed in both cases, so QWidget's own tooltip handling never
        // runs.
        return true;
    }
    // Switching to another application cancels the selection, while the grabs are still held.
    if (event->type() == QEvent::ApplicationDeactivate && !ended_) {
        EndSelection(false);
        return true;
    }
    return QWidget::event(event);
}

void CColorPickerPopup::EndSelection(bool ok) {
    if (ended_) return;
    // ended_ is set before close(), so closeEvent does not send a second, cancel report.
    ended_ = true;
    releaseMouse();
    releaseKeyboard();
    if (ok && current_ == kCellCustom) {
        // The custom cell opens the dialog seeded with the starting colour; cancelling the dialog
        // turns the whole selection into a cancel.
        const auto chosen = Dialog()(initial_, this);
        if (chosen) {
            colour_ = *chosen;
        } else {
            ok = false;
        }
    }
    if (!ok) colour_ = initial_;
    const COLORREF colour = colour_;
    // The colour and a guarded picker pointer are copied before close(), because WA_DeleteOnClose
    // makes close() delete the popup; the QPointer becomes null if the picker itself is gone.
    QPointer<CColorPicker> picker = picker_;
    close();
    if (picker) {
        if (ok) {
            picker->OnSelEndOk(colour);
        } else {
            picker->OnSelEndCancel(colour);
        }
    }
}

void CColorPickerPopup::DrawCell(QPainter& p, int index) {
    const QRect r = CellRect(index);
    if (r.isEmpty()) return;
    const int m = kMargin;
    // The current cell is drawn raised (light top-left edge); the chosen one is drawn sunken, and,
    // when it is not also current, on a highlight fill.
    const bool current = index == current_;
    const bool chosen = index == chosen_;
    auto edges = [&](const QRect& cell) {
        if (current) {
            draw3d::Rect3d(p, cell, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        } else if (chosen) {
            draw3d::Rect3d(p, cell, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        }
    };
    if (index >= 0) {
        Fill(p, r, GetSysColor(chosen && !current ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
        edges(r);
        // The swatch sits kMargin + 1 pixels inside the cell, so with a margin of 2 an 18-pixel
        // cell shows a 12-pixel colour square.
        const QRect swatch = r.adjusted(m + 1, m + 1, -(m + 1), -(m + 1));
        Fill(p, swatch, kColors[static_cast<std::size_t>(index)].colour);
        draw3d::Frame(p, swatch, GetSysColor(COLOR_BTNSHADOW));
        return;
    }
    QRect cell = r;
    if (index == kCellCustom) {
        // The custom cell keeps a 2 * kMargin strip on top, holding a two-pixel etched line inset
        // by 2 * kMargin at each end; the button face fills the rest.
        Fill(p, draw3d::Ltrb(r.left(), r.top() + 2 * m, r.right() + 1, r.bottom() + 1), GetSysColor(COLOR_BTNFACE));
        draw3d::Line(p, r.left() + 2 * m, r.top(), r.right() + 1 - 2 * m, r.top(), GetSysColor(COLOR_BTNSHADOW));
        draw3d::Line(p, r.left() + 2 * m, r.top() + 1, r.right() + 1 - 2 * m, r.top() + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        cell = r.adjusted(1, 1 + 2 * m, -1, -1);
    } else {
        Fill(p, r, GetSysColor(COLOR_BTNFACE));
        cell = r.adjusted(1, 1, -1, -1);
    }
    Fill(p, cell, GetSysColor(chosen && !current ? COLOR_3DLIGHT : COLOR_BTNFACE));
    // Only the default cell gets an inner frame, inset 2 * kMargin from its button area.
    if (index == kCellDefault) draw3d::Frame(p, cell.adjusted(2 * m, 2 * m, -2 * m, -2 * m), GetSysColor(COLOR_BTNSHADOW));
    edges(cell);
    p.setFont(font_);
    p.setPen(ToQColor(GetSysColor(COLOR_BTNTEXT)));
    p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, index == kCellDefault ? defaultText_ : customText_);
}

void CColorPickerPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (HasDefault()) DrawCell(p, kCellDefault);
    // Every cell is repainted regardless of the update region, and the window edge is drawn last,
    // over the cells at the border.
    for (int i = 0; i < kColorCount; ++i) DrawCell(p, i);
    if (HasCustom()) DrawCell(p, kCellCustom);
    draw3d::Edge(p, rect(), true);
}
