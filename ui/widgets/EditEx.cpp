/*
 * Extends QLineEdit with its own colours, an optional font, a per-character filter and a
 * replacement context menu. Both colour setters feed one palette update; SetFont keeps the font it
 * was given so CopySettings can pass it to another edit.
 */
#include "ui/widgets/EditEx.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "ui/widgets/LogFont.h"
#include "ui/widgets/SysColors.h"

CEditEx::CEditEx(QWidget* parent)
    : QLineEdit(parent), bkColor_(GetSysColor(COLOR_WINDOW)), textColor_(GetSysColor(COLOR_WINDOWTEXT)) {
    CreateBackgroundBrush();
}

CEditEx::~CEditEx() = default;

void CEditEx::CreateBackgroundBrush() {
    QPalette pal = palette();
    // The Base and Text roles are both set here, so either colour setter refreshes both from the
    // stored values.
    pal.setColor(QPalette::Base, ToQColor(bkColor_));
    pal.setColor(QPalette::Text, ToQColor(textColor_));
    setPalette(pal);
}

COLORREF CEditEx::SetBkColor(COLORREF colour) {
    const COLORREF old = bkColor_;
    bkColor_ = colour;
    CreateBackgroundBrush();
    update();
    return old;
}

COLORREF CEditEx::SetTextColor(COLORREF colour) {
    const COLORREF old = textColor_;
    textColor_ = colour;
    CreateBackgroundBrush();
    update();
    return old;
}

void CEditEx::SetFont(const LOGFONT* lf) {
    if (lf == nullptr) return;
    // The font description is stored as well as applied, so GetLogFont and CopySettings can hand
    // it on.
    logFont_ = *lf;
    setFont(FontFromLogFont(*lf));
}

void CEditEx::SetFont(int height, BYTE pitchAndFamily, const QString& faceName) {
    const LOGFONT lf = MakeLogFont(height, FW_NORMAL, pitchAndFamily, faceName);
    SetFont(&lf);
}

void CEditEx::CopySettings(const CEditEx& other) {
    // Copying from itself would only re-apply the same settings, so it returns at once.
    if (&other == this) return;
    SetBkColor(other.bkColor_);
    SetTextColor(other.textColor_);
    if (other.logFont_) {
        LOGFONT lf = *other.logFont_;
        SetFont(&lf);
    }
}

void CEditEx::SetContextMenu(QMenu* menu) { menu_.reset(menu); }

void CEditEx::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Only the first character of printable input is checked; control keys and empty text always
    // reach QLineEdit, and a refused character beeps and is dropped.
    if (validator_ && !text.isEmpty() && text.at(0).isPrint() && !validator_(text.at(0))) {
        QApplication::beep();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CEditEx::contextMenuEvent(QContextMenuEvent* event) {
    if (menu_) {
        // exec() blocks until the menu closes; the menu stays owned by the edit.
        menu_->exec(event->globalPos());
        return;
    }
    QLineEdit::contextMenuEvent(event);
}
