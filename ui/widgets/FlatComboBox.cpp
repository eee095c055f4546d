/*
 * Draws a flat frame over QComboBox's own painting, chosen by pressed, hover and focus state that
 * the event handlers record before they call update(). Editable boxes complete typed text from the
 * first matching item. Colours come from the system colours and are reloaded when the palette
 * changes.
 */
#include "ui/widgets/FlatComboBox.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "ui/widgets/Draw3d.h"
#include "ui/widgets/SysColors.h"

CFlatComboBox::CFlatComboBox(QWidget* parent, bool editable)
    : QComboBox(parent),
      highlight_(GetSysColor(COLOR_BTNHIGHLIGHT)),
      shadow_(GetSysColor(COLOR_BTNSHADOW)),
      face_(GetSysColor(COLOR_BTNFACE)) {
    setEditable(editable);
    if (editable) {
        // The completer and insertion are turned off, so OnEditUpdate alone completes the text and
        // typed text never adds items.
        setCompleter(nullptr);
        setInsertPolicy(QComboBox::NoInsert);
        // textEdited fires only for user edits, so the completion's own setText does not start
        // another round.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { OnEditUpdate(t); });
    }
}

void CFlatComboBox::OnEditUpdate(const QString& text) {
    if (!autoComplete_ || lineEdit() == nullptr) return;
    QLineEdit* edit = lineEdit();
    const int n = static_cast<int>(text.size());
    const int selStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int selEnd = edit->hasSelectedText() ? selStart + static_cast<int>(edit->selectedText().size()) : selStart;
    int match = -1;
    // The first item that starts with the typed text wins, ignoring case.
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            match = i;
            break;
        }
    }
    if (match < 0 || n == 0) {
        // No entry: the typed text stays as it is.
        return;
    }
    const QString full = itemText(match);
    // The edit's signals stay blocked while its text and selection are replaced.
    QSignalBlocker block(edit);
    setCurrentIndex(match);
    edit->setText(full);
    // With the caret at the end, the completed tail is selected. For example, typing "co" with an
    // item "Courier" gives "Courier" with the selection starting at 2, length 5. Otherwise the
    // earlier selection is restored.
    if (selEnd >= n) {
        edit->setSelection(n, static_cast<int>(full.size()) - n);
    } else {
        edit->setSelection(selStart, selEnd - selStart);
    }
}

int CFlatComboBox::CurrentLook() const {
    // A held left button beats hover and focus.
    if (leftDown_) return kPressed;
    return (hover_ || hasFocus_) ? kRaised : kNormal;
}

void CFlatComboBox::DrawFrame(QPainter& p, int look) {
    QRect r = rect();
    // The outer ring is sunken when lit and face-coloured when not; the second ring is
    // face-coloured, or highlight-coloured when the box is disabled.
    if (look == kRaised || look == kPressed) {
        draw3d::Rect3d(p, r, shadow_, highlight_);
    } else {
        draw3d::Frame(p, r, face_);
    }
    r.adjust(1, 1, -1, -1);
    draw3d::Frame(p, r, isEnabled() ? face_ : highlight_);
    r.adjust(1, 1, -1, -1);
    // The drop-down button takes the rightmost arrowWidth_ pixels inside the two rings.
    QRect button(r.right() + 1 - arrowWidth_, r.top(), arrowWidth_, r.height());
    draw3d::Frame(p, button, face_);
    draw3d::Frame(p, button.adjusted(1, 1, -1, -1), face_);
    if (!isEnabled()) {
        lastLook_ = kNormal;
        return;
    }
    // The button frame is one pixel taller at top and bottom, overlapping the inner ring.
    button.adjust(0, -1, 0, 1);
    switch (look) {
    case kRaised:
        draw3d::Rect3d(p, button, highlight_, shadow_);
        break;
    case kPressed:
        // A pressed button is drawn one pixel down and to the right, in sunken colours.
        button.translate(1, 1);
        draw3d::Rect3d(p, button, shadow_, highlight_);
        break;
    default:
        draw3d::Frame(p, button, highlight_);
        button.adjust(-1, 0, 0, 0);
        draw3d::Frame(p, button, highlight_);
        break;
    }
    lastLook_ = look;
}

void CFlatComboBox::paintEvent(QPaintEvent* event) {
    // The frame is painted after QComboBox, so it covers the base style's border.
    QComboBox::paintEvent(event);
    QPainter p(this);
    DrawFrame(p, CurrentLook());
    lit_ = CurrentLook() != kNormal;
}

void CFlatComboBox::enterEvent(QEnterEvent* event) {
    QComboBox::enterEvent(event);
    hover_ = true;
    update();
}
void CFlatComboBox::leaveEvent(QEvent* event) {
    QComboBox::leaveEvent(event);
    hover_ = false;
    update();
}
void CFlatComboBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) leftDown_ = true;
    update();
    QComboBox::mousePressEvent(event);
}
void CFlatComboBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) leftDown_ = false;
    update();
    QComboBox::mouseReleaseEvent(event);
}
void CFlatComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    hasFocus_ = true;
    update();
}
void CFlatComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    hasFocus_ = false;
    // Losing focus also clears the pressed state, so the box does not stay drawn pressed after a
    // release it never received.
    leftDown_ = false;
    update();
}
void CFlatComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    // The cached colours are refreshed only on a palette change.
    if (event->type() == QEvent::PaletteChange) {
        highlight_ = GetSysColor(COLOR_BTNHIGHLIGHT);
        shadow_ = GetSysColor(COLOR_BTNSHADOW);
        face_ = GetSysColor(COLOR_BTNFACE);
    }
}
