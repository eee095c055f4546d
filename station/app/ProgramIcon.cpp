/*
 * Draws the program icon at run time: a blue rounded square with a bold white letter over a yellow
 * circle in its lower right. It is rendered at 16, 32, 48 and 64 pixels, and the window system
 * picks the size it needs.
 */
#include "station/app/ProgramIcon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Margin and corner radius scale with the size: at 32 pixels the margin is 2, the box 28 by 28
    // and the radius 6.4.
    const qreal margin = size / 16.0;
    const QRectF box(margin, margin, size - 2 * margin, size - 2 * margin);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 84, 150));
    p.drawRoundedRect(box, size / 5.0, size / 5.0);
    // A speech bubble's tail, for the language laboratory.
    p.setBrush(QColor(255, 196, 0));
    p.drawEllipse(QRectF(size * 0.55, size * 0.55, size * 0.3, size * 0.3));
    QFont font;
    font.setBold(true);
    font.setPixelSize(static_cast<int>(size * 0.6));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("L"));
    return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) icon.addPixmap(DrawIcon(size));
    return icon;
}
