/*
 * Keeps a window's content in an off-screen 32-bit image and shows it on paint. In SurfaceWidget's
 * paintEvent the paint handler first draws into that image through a CPaintDC, then the exposed
 * part is copied to the screen. Resizing keeps the old pixels at the top left and fills new area
 * with black.
 */
#include "platform/gdi/RetainedSurface.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "platform/gdi/DeviceContext.h"

RetainedSurface::RetainedSurface(QWidget* widget) : widget_(widget) {
    // With no widget the image stays null until Resize is called.
    if (widget) Resize(widget->width(), widget->height());
}

void RetainedSurface::SetWidget(QWidget* widget) { widget_ = widget; }

void RetainedSurface::Resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The same size keeps the image and everything drawn in it.
    if (image_.width() == width && image_.height() == height) return;
    QImage next(width, height, QImage::Format_RGB32);
    // If allocation fails the image becomes null and PaintTo then draws nothing.
    if (!next.isNull()) {
        next.fill(Qt::black);
        if (!image_.isNull()) {
            QPainter p(&next);
            // Source mode copies the old pixels exactly, with no blending.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, image_);
        }
    }
    image_ = std::move(next);
}

void RetainedSurface::Invalidate(const QRect& area) {
    if (widget_ && !area.isEmpty()) widget_->update(area);
}

void RetainedSurface::Invalidate() {
    if (widget_) widget_->update();
}

void RetainedSurface::PaintTo(QPainter& painter, const QRect& exposed) const {
    if (image_.isNull()) return;
    const QRect area = exposed.intersected(image_.rect());
    if (!area.isEmpty()) painter.drawImage(area.topLeft(), image_, area);
}

SurfaceWidget::SurfaceWidget(QWidget* parent) : QWidget(parent), surface_(this) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    surface_.Resize(width(), height());
}

SurfaceWidget::~SurfaceWidget() = default;

void SurfaceWidget::OnPaint(CDC& dc) {
    if (paintHandler_) paintHandler_(dc);
}

void SurfaceWidget::paintEvent(QPaintEvent* event) {
    {
        // The inner scope destroys the paint DC before the image is copied, so everything the
        // handler drew shows in this same paint.
        CPaintDC dc(surface_);
        OnPaint(dc);
    }
    QPainter painter(this);
    surface_.PaintTo(painter, event->rect());
}

void SurfaceWidget::resizeEvent(QResizeEvent* event) {
    surface_.Resize(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}
