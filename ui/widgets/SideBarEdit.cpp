/*
 * An in-place editor the sidebar control opens over a folder or item to rename it. Return and
 * focus loss commit, Escape cancels. End runs once: it passes a non-empty, uncancelled text to the
 * control's OnEditEnd, gives focus back to the control, and closes, which deletes the editor.
 */
#include "ui/widgets/SideBarEdit.h"

#include <QFontMetrics>
#include <QKeyEvent>

#include "ui/widgets/SideBarCtrl.h"

CSideBarEdit::CSideBarEdit(CSideBarCtrl* bar, int kind, int index, const QString& text, const QRect& rect,
                           bool singleLine)
    : QLineEdit(bar), bar_(bar), kind_(kind), singleLine_(singleLine), index_(index) {
    setAttribute(Qt::WA_DeleteOnClose);
    if (kind == kKindFolder || !singleLine) setAlignment(Qt::AlignCenter);
    setGeometry(rect);
    setText(text);
    if (kind == kKindItem) connect(this, &QLineEdit::textChanged, this, [this] { GrowToText(); });
    show();
    setFocus();
    selectAll();
}

void CSideBarEdit::GrowToText() {
    if (bar_ == nullptr) return;
    const QFontMetrics fm(font());
    QRect r = geometry();
    // The text's advance plus 8 pixels, kept within the bar's right edge.
    const int width = fm.horizontalAdvance(text()) + 8;
    if (singleLine_) {
        // Single-line editors follow the text both ways; others only widen.
        r.setRight(std::min(r.left() + width, bar_->width() - 1));
    } else if (width > r.width()) {
        r.setRight(std::min(r.left() + width, bar_->width() - 1));
    }
    setGeometry(r);
}

void CSideBarEdit::End(bool cancel) {
    if (ended_) return;
    // hide() can take focus away and fire focusOutEvent, so a second End call must do nothing.
    ended_ = true;
    cancelled_ = cancelled_ || cancel;
    const QString value = text();
    QPointer<CSideBarCtrl> bar = bar_;
    hide();
    if (bar && !cancelled_ && !value.isEmpty()) bar->OnEditEnd(kind_, index_, value);
    if (bar) bar->setFocus();
    close();
}

void CSideBarEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        End(false);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        End(true);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CSideBarEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    End(false);
}
