// The drop-down of CColorPicker: a borderless pop-up with a 10 x 4 grid of
// named colours (cells of 18 pixels), an optional default cell above and an
// optional custom cell below that opens the colour dialog. Moving the mouse
// or the arrow keys changes the current cell; Return/Space or a button
// release inside picks, Escape or a release outside cancels. It tells the
// picker and deletes itself when it ends.
#pragma once
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/gdi/GdiTypes.h"

class CColorPicker;

class CColorPickerPopup : public QWidget {
public:
    static constexpr int kColorCount = 40;
    static constexpr int kColumns = 10;
    static constexpr int kBoxSize = 18;
    static constexpr int kMargin = 2;  // the system's edge width
    static constexpr int kCellDefault = -3;
    static constexpr int kCellCustom = -2;
    static constexpr int kCellNone = -1;

    struct NamedColor {
        COLORREF colour;
        const char* name;
    };
    static const NamedColor& ColorAt(int index);

    // The colour dialog the custom cell opens; the chosen colour or nothing
    // when cancelled. Tests replace it; the default runs QColorDialog.
    using ColorDialog = std::function<std::optional<COLORREF>(COLORREF initial, QWidget* owner)>;
    static void SetColorDialog(ColorDialog dialog);

    // Opens at (x, y) in screen coordinates with the colour; null texts
    // become "Automatic" and "Custmize...", empty texts hide the cell.
    CColorPickerPopup(QPoint topLeft, COLORREF colour, CColorPicker* picker, const QString& defaultText,
                      const QString& customText);
    ~CColorPickerPopup() override;

    int Rows() const { return (kColorCount + kColumns - 1) / kColumns; }
    int CurrentCell() const { return current_; }
    int ChosenCell() const { return chosen_; }
    COLORREF ReportColour() const { return colour_; }
    // The rectangle of a cell in client coordinates (empty for other indexes).
    QRect CellRect(int index) const;
    QRect WindowRect() const { return windowRect_; }
    // Makes a cell current (an index above the count counts as the custom cell).
    void ChangeSelection(int index);
    // Ends with OK (true) or cancel.
    void EndSelection(bool ok);
    // The cell under a client point after the margin shift, or nothing outside the grid.
    std::optional<int> CellAt(QPoint client) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Layout(QPoint topLeft);
    int FindChosen(COLORREF colour) const;
    void DrawCell(QPainter& p, int index);
    bool HasDefault() const { return !defaultText_.isEmpty(); }
    bool HasCustom() const { return !customText_.isEmpty(); }
    int MoveKey(int key) const;

    QPointer<CColorPicker> picker_;
    QString defaultText_, customText_;
    QFont font_;
    QRect customRect_, defaultRect_, windowRect_;
    int current_ = kCellNone;
    int chosen_ = kCellNone;
    COLORREF initial_ = 0;
    COLORREF colour_ = 0;
    bool ended_ = false;
};
