/*
 * Passes Qt widget events to the skin panel: mouse presses, releases, double clicks and moves
 * become the panel's handlers with MK_* key flags, painting goes to the panel's OnPaint, and after
 * each mouse event the cursor is taken from the panel. Dragging runs through WindowProc: the left
 * press records the pointer's screen position, the WM_NCLBUTTONDOWN that follows from the skin
 * hands the move to the window system or makes mouseMoveEvent follow the pointer.
 */
#include "SkinWindow.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QWindow>

#include "platform/gdi/GdiObjects.h"
#include "ui/skin/SkinPanel.h"
#include "ui/skin/SkinTypes.h"

CSkinWindow::CSkinWindow(QWidget* parent) : SurfaceWidget(parent) {
    // Only a top-level window drops the frame; as a child the flag is cleared.
    setWindowFlag(Qt::FramelessWindowHint, parent == nullptr);
    // Tracking delivers moves without a button down, which hover states and the panel's cursor
    // need.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CSkinWindow::~CSkinWindow() { Close(); }

void CSkinWindow::SetShape(const CRgn* region, bool redraw) { SetWindowRgn(this, region, redraw ? TRUE : FALSE); }

void CSkinWindow::MoveWindow(int x, int y, int width, int height, bool repaint) {
    setGeometry(x, y, width, height);
    if (repaint) update();
}

// Rebuilds the key flags of a mouse message, e.g. left button with Shift held gives MK_LBUTTON |
// MK_SHIFT = 0x0005.
UINT CSkinWindow::KeyFlags(const QMouseEvent* event) {
    UINT flags = 0;
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

void CSkinWindow::UpdateCursor() {
    // The default cursor is used when there is no panel or the panel sets none.
    if (panel_ == nullptr || !panel_->OnSetCursor()) unsetCursor();
}

void CSkinWindow::OnPaint(CDC& dc) {
    if (panel_ != nullptr) panel_->OnPaint(dc);
}

bool CSkinWindow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && panel_ != nullptr) {
        auto* help = static_cast<QHelpEvent*>(event);
        panel_->ToolTip().ShowAt(help->pos(), help->globalPos());
        return true;
    }
    return SurfaceWidget::event(event);
}

void CSkinWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        pressGlobal_ = event->globalPosition().toPoint();
        if (panel_ != nullptr) panel_->OnLButtonDown(KeyFlags(event), p.x(), p.y());
    } else if (event->button() == Qt::RightButton) {
        // The main window hands the right press to the skin's right-button handler.
        if (panel_ != nullptr) panel_->OnRButtonUp(KeyFlags(event), p.x(), p.y());
    }
    UpdateCursor();
}

void CSkinWindow::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        if (panel_ != nullptr) panel_->OnLButtonUp(KeyFlags(event), p.x(), p.y());
    }
    UpdateCursor();
}

void CSkinWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton && panel_ != nullptr) panel_->OnLButtonDblClk(KeyFlags(event), p.x(), p.y());
    UpdateCursor();
}

void CSkinWindow::mouseMoveEvent(QMouseEvent* event) {
    // While following the pointer the panel sees no moves; a move arriving without the left button
    // ends the drag and goes to the panel like any other.
    if (dragging_) {
        if (event->buttons() & Qt::LeftButton) {
            move(event->globalPosition().toPoint() - dragOffset_);
            return;
        }
        dragging_ = false;
    }
    const QPoint p = event->position().toPoint();
    if (panel_ != nullptr) panel_->OnMouseMove(KeyFlags(event), p.x(), p.y());
    UpdateCursor();
}

bool CSkinWindow::OnNcLButtonDown(WPARAM hitTest, int, int) { return hitTest == HTCAPTION; }

LRESULT CSkinWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCLBUTTONDOWN) {
        // The casts to short sign-extend each word, so a low word of 0xFFF0 gives x = -16.
        const int x = static_cast<short>(lParam & 0xFFFF);
        const int y = static_cast<short>((lParam >> 16) & 0xFFFF);
        if (!OnNcLButtonDown(wParam, x, y)) return 0;
        // Let the window system move the window; where it can't, follow the pointer.
        QWindow* handle = windowHandle();
        // Only a top-level window tries startSystemMove; when it succeeds the window system does
        // the move and no pointer following is needed.
        if (isWindow() && handle != nullptr && handle->startSystemMove()) return 0;
        dragging_ = true;
        // pressGlobal_ holds the left press that led to this message, so the offset keeps the
        // grabbed point under the pointer as mouseMoveEvent moves the window.
        dragOffset_ = pressGlobal_ - pos();
    }
    return 0;
}
