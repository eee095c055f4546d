#include "tools/dialogs/DialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>

void CentreOnParent(QWidget& window) {
    QRect area;
    if (QWidget* parent = window.parentWidget()) {
        area = parent->window()->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isEmpty()) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(area.center());
    window.move(frame.topLeft());
}
