/*
 * Centres a window on the parent's top-level window, otherwise on the active window, otherwise on
 * the primary screen's available area.
 */
#include "tools/dialogs/DialogPlacement.h"

#include <QApplication>
#include <QScreen>

void CentreOnParent(QWidget& window) {
    QRect area;
    QWidget* over = window.parentWidget() != nullptr ? window.parentWidget()->window() : QApplication::activeWindow();
    // A window that is itself the active one is centred on the screen instead.
    if (over != nullptr && over != &window) {
        area = over->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // With no usable area the window keeps its position.
    if (area.isEmpty()) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(area.center());
    window.move(frame.topLeft());
}
