/*
 * Keeps a vector of equally sized pixmaps and draws them by index. Add(strip, mask) makes
 * mask-coloured pixels transparent and cuts the strip into columns of the list's width, while
 * Add(pixmap) scales a single picture to that size. Image and Draw look images up by index and
 * give nullptr or draw nothing for an index out of range.
 */
#include "ui/widgets/ImageList.h"

#include <QIcon>
#include <QPainter>

int CImageList::Add(const QImage& strip, COLORREF mask) {
    if (strip.isNull() || size_.width() <= 0 || size_.height() <= 0) return -1;
    QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask)) & 0xFFFFFF;
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // Only the RGB bits are compared, so a pixel of the mask colour matches whatever its
            // alpha is; setting it to 0 makes it fully transparent.
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
        }
    }
    const int first = GetImageCount();
    // Only whole columns are cut. A 100-pixel strip with 16-pixel images gives 6 images and drops
    // the last 4 pixels, and each image is no taller than the strip.
    for (int x = 0; x + size_.width() <= argb.width(); x += size_.width()) {
        images_.push_back(QPixmap::fromImage(argb.copy(x, 0, size_.width(), std::min(size_.height(), argb.height()))));
    }
    return GetImageCount() > first ? first : -1;
}

int CImageList::Add(const QPixmap& image) {
    // QPixmap::scaled ignores the aspect ratio by default, so the picture is stretched to exactly
    // the list's size.
    images_.push_back(image.scaled(size_));
    return GetImageCount() - 1;
}

const QPixmap* CImageList::Image(int index) const {
    if (index < 0 || index >= GetImageCount()) return nullptr;
    // The pointer points into the vector, so a later Add may reallocate it and leave the pointer
    // dangling.
    return &images_[static_cast<std::size_t>(index)];
}

void CImageList::Draw(QPainter& p, int index, QPoint pt, bool disabled) const {
    const QPixmap* image = Image(index);
    if (image == nullptr) return;
    if (disabled) {
        // The greyed look comes from the style's disabled-mode rendering of an icon built from the
        // pixmap.
        p.drawPixmap(pt, QIcon(*image).pixmap(image->size(), QIcon::Disabled));
    } else {
        p.drawPixmap(pt, *image);
    }
}
