/*
 * Fills a dialog's background with copies of one image, or paints as usual without one.
 */
#include "ui/widgets/BitmapDialog.h"

#include <QPainter>

bool CBitmapBackground::SetBitmap(const QImage& bitmap) {
    bitmap_ = bitmap;
    return !bitmap_.isNull();
}

bool CBitmapBackground::Tile(QPainter& p, const QRect& rect) const {
    if (bitmap_.isNull()) return false;
    // Example: width 100 with a 40-wide image draws at x = 0, 40, 80; the last copy overhangs.
    for (int y = rect.top(); y < rect.top() + rect.height(); y += bitmap_.height()) {
        for (int x = rect.left(); x < rect.left() + rect.width(); x += bitmap_.width()) p.drawImage(x, y, bitmap_);
    }
    return true;
}

void CBitmapDialog::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (!Tile(p, rect())) QDialog::paintEvent(event);
}
