// A dialog whose background is a bitmap tiled from the top-left corner, row
// by row (CBitmapBackground); without a bitmap it erases as usual. Nothing
// in the program creates one.
#pragma once
#include <QDialog>
#include <QImage>

class CBitmapBackground {
public:
    // The tile; false for a null picture (then nothing is tiled).
    bool SetBitmap(const QImage& bitmap);
    bool HasBitmap() const { return !bitmap_.isNull(); }
    // Tiles the picture over rect; false without a bitmap.
    bool Tile(QPainter& p, const QRect& rect) const;

private:
    QImage bitmap_;
};

class CBitmapDialog : public QDialog, public CBitmapBackground {
public:
    explicit CBitmapDialog(QWidget* parent = nullptr) : QDialog(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};
