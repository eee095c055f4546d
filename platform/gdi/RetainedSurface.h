// The picture of a window kept in an image. Qt draws on a widget only inside
// its paint event, but the system's windows draw at once, from anywhere on
// the main thread (client device contexts). So each such window keeps a
// retained image: immediate drawing and painting both draw into it, and the
// widget shows it on its next paint (drawing asks for one with update()).
#pragma once
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class CDC;

class RetainedSurface {
public:
    explicit RetainedSurface(QWidget* widget = nullptr);
    RetainedSurface(const RetainedSurface&) = delete;
    RetainedSurface& operator=(const RetainedSurface&) = delete;

    // The widget that shows the image (may be none, e.g. in tests).
    void SetWidget(QWidget* widget);
    QWidget* Widget() const { return widget_; }

    // The retained image (QImage::Format_RGB32), black where nothing was drawn.
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }

    // Resizes the image, keeping the part that both sizes share; new area is black.
    void Resize(int width, int height);
    // Asks the widget to show the area (or all of it) on its next paint.
    void Invalidate(const QRect& area);
    void Invalidate();

    // Draws the exposed part of the image onto the widget (from paintEvent).
    void PaintTo(QPainter& painter, const QRect& exposed) const;

private:
    QPointer<QWidget> widget_;
    QImage image_;
};

// A child window whose content is its retained image. Its paint event first
// lets the owner draw into the image (the window's paint handler, as in a
// WM_PAINT: a CPaintDC over the image), then shows the image.
class SurfaceWidget : public QWidget {
    Q_OBJECT
public:
    using PaintHandler = std::function<void(CDC& dc)>;

    explicit SurfaceWidget(QWidget* parent = nullptr);
    ~SurfaceWidget() override;

    RetainedSurface& Surface() { return surface_; }
    void SetPaintHandler(PaintHandler handler) { paintHandler_ = std::move(handler); }

protected:
    // Draws the window into dc (the retained image); default: the handler.
    virtual void OnPaint(CDC& dc);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RetainedSurface surface_;
    PaintHandler paintHandler_;
};
