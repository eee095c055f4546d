// A list of equally sized images (the icons of the side bar and the icon
// menu), cut from a strip picture with a mask colour left transparent.
#pragma once
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <vector>

#include "platform/gdi/GdiTypes.h"

class QPainter;

class CImageList {
public:
    CImageList() = default;
    CImageList(int width, int height) : size_(width, height) {}

    // Cuts the strip into images of the list's size, left to right; pixels of
    // the mask colour become transparent. Returns the index of the first
    // image added, -1 when the strip holds none.
    int Add(const QImage& strip, COLORREF mask);
    int Add(const QPixmap& image);
    int GetImageCount() const { return static_cast<int>(images_.size()); }
    QSize ImageSize() const { return size_; }
    // Draws image index at pt; nothing for an invalid index.
    void Draw(QPainter& p, int index, QPoint pt, bool disabled = false) const;
    const QPixmap* Image(int index) const;

private:
    QSize size_;
    std::vector<QPixmap> images_;
};
