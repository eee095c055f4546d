// A track bar that draws its own channel, selection band and thumb in flat
// 3-D shades of one base colour (lighter and darker by 51 per step).
// Nothing in the program creates one; it is a ready widget.
#pragma once
#include <QPixmap>
#include <QSlider>
#include <optional>

#include "platform/gdi/GdiTypes.h"

class CSliderCtrlEx : public QSlider {
public:
    enum TickSide { kTicksBottom = 0, kTicksTop = 1, kTicksBoth = 2 };

    explicit CSliderCtrlEx(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    void SetChannelColor(COLORREF colour);    // no redraw
    void SetThumbColor(COLORREF colour);      // redraws at once
    void SetSelectionColor(COLORREF colour);  // redraws at once
    COLORREF GetChannelColor() const { return channel_; }
    COLORREF GetThumbColor() const { return thumb_; }
    COLORREF GetSelectionColor() const { return selection_; }
    // The selection range (as TBM_SETSEL): drawn when start < end.
    void SetSelection(int start, int end);
    void SetTickSide(int side) { tickSide_ = side; update(); }

    struct Shades {
        COLORREF light1, light2, dark1, dark2, shadowBlend, faceBlend, highlight;
    };
    Shades CurrentShades() const { return shades_; }
    // Each channel gains d unless the sum reaches 256 (then unchanged).
    static COLORREF Lighten(COLORREF colour, int d);
    // Each channel loses d unless it is smaller than d (then unchanged).
    static COLORREF Darken(COLORREF colour, int d);
    static Shades MakeShades(COLORREF base);
    // The selection band along a channel of the given length: from and to
    // offsets, or nothing when there is no band (start >= end, or an empty range).
    static std::optional<std::pair<int, int>> SelectionBand(int length, int min, int max, int start, int end);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Recompute();
    QRect ChannelRect() const;
    QRect ThumbRect() const;

    COLORREF selection_;
    COLORREF channel_;
    COLORREF thumb_;
    Shades shades_{};
    int selStart_ = 0;
    int selEnd_ = 0;
    int tickSide_ = kTicksBottom;
    QPixmap background_;  // the parent's picture under the control, taken once
};
