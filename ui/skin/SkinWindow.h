// The skinned window: a window whose whole surface is drawn from a skin. It
// keeps a retained image that painting and immediate drawing both draw
// into, hands its mouse and paint events to the skin panel, applies the
// panel's cursor and tool-tips, takes the window shape from a region and
// lets the user drag it by the skin's background.
#pragma once
#include <QPoint>

#include "platform/gdi/RetainedSurface.h"
#include "platform/win/Messages.h"

class CSkinPanel;
class CRgn;

class CSkinWindow : public SurfaceWidget, public win::MessageTarget {
    Q_OBJECT
public:
    explicit CSkinWindow(QWidget* parent = nullptr);
    ~CSkinWindow() override;

    // The panel that receives paint and mouse events (null: none).
    void SetPanel(CSkinPanel* panel) { panel_ = panel; }
    CSkinPanel* Panel() const { return panel_; }

    // Gives the window the shape of region (null: its whole rectangle).
    void SetShape(const CRgn* region, bool redraw);

    // Moves and sizes the window (top-left corner and size).
    void MoveWindow(int x, int y, int width, int height, bool repaint);

    // WM_NCLBUTTONDOWN with HTCAPTION, posted by the skin on a press over its
    // background: starts dragging the window unless OnNcLButtonDown refuses.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool IsDragging() const { return dragging_; }

    // Applies the panel's cursor (the platform's own when it has none).
    void UpdateCursor();

protected:
    // May the window be dragged now? Owners refuse while something is full screen.
    virtual bool OnNcLButtonDown(WPARAM hitTest, int x, int y);

    void OnPaint(CDC& dc) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    static UINT KeyFlags(const QMouseEvent* event);

    CSkinPanel* panel_ = nullptr;
    bool dragging_ = false;
    QPoint pressGlobal_;   // where the last left press was, on the screen
    QPoint dragOffset_;    // pointer position minus window position while dragging
};
