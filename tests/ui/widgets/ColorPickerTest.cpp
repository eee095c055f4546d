// The colour picker and its pop-up: layout with and without the two text
// cells, the chosen cell for each kind of colour, keyboard moves, the ways
// the pop-up ends and what the parent hears; a screenshot of it open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "WidgetTestSupport.h"
#include "ui/widgets/ColorPicker.h"
#include "ui/widgets/ColorPickerPopup.h"
#include "ui/widgets/SysColors.h"

namespace {

using widgettest::Recorder;
// Passed to SetNotify and returned as the lParam of each notification, as checked in
// EscapeReportsTheInitialColour.
constexpr int kId = 1172;

class ColorPickerTest : public testing::Test {
protected:
    // picker_ is owned by parent_ through Qt's parent-child deletion, so the raw pointer needs no
    // delete. The picker's notifications go to the recorder's window.
    void SetUp() override {
        parent_.resize(300, 200);
        picker_ = new CColorPicker(&parent_);
        picker_->setGeometry(10, 10, 80, 24);
        picker_->SetNotify(recorder_.Hwnd(), kId);
        parent_.show();
    }
    // Removes the dialog hook installed by CustomCellRunsTheColourDialog. Otherwise a later test
    // would call a lambda whose captured locals no longer exist.
    void TearDown() override { CColorPickerPopup::SetColorDialog(nullptr); }
    // Each click creates a new pop-up, so a returned reference is only used until that pop-up
    // closes.
    CColorPickerPopup& Open(COLORREF colour) {
        picker_->SetColor(colour);
        QTest::mouseClick(picker_, Qt::LeftButton);
        EXPECT_NE(picker_->Popup(), nullptr);
        return *picker_->Popup();
    }
    void Key(CColorPickerPopup& popup, Qt::Key key) { QTest::keyClick(&popup, key); }

    Recorder recorder_;
    QWidget parent_;
    CColorPicker* picker_ = nullptr;
};

// With both texts empty the pop-up is just the 10 x 4 grid of 18-pixel cells inside the margin.
// Red is cell 16, which is row 1, column 6.
TEST_F(ColorPickerTest, LayoutWithoutTextCellsAndKeysInsideTheGrid) {
    picker_->SetDefaultText(QString());
    picker_->SetCustomText(QString());
    CColorPickerPopup& popup = Open(RGB(255, 0, 0));
    const int m = CColorPickerPopup::kMargin;
    EXPECT_EQ(popup.size(), QSize(10 * 18 + 2 * m, 4 * 18 + 2 * m));
    EXPECT_EQ(popup.ChosenCell(), 16);
    EXPECT_EQ(popup.CellRect(16), QRect(6 * 18 + m, 1 * 18 + m, 18, 18));
    EXPECT_TRUE(popup.CellRect(CColorPickerPopup::kCellDefault).isEmpty());

    struct Move {
        int from;
        Qt::Key key;
        int to;
    };
    // Moves wrap through the cell sequence, not within a column. Down from the last row goes to
    // cell 0 and Up from the top row goes to 39, while Left and Right step across row ends (9 to
    // 10, 0 to 39).
    const Move moves[] = {
        {35, Qt::Key_Down, 0},  {5, Qt::Key_Down, 15},   {5, Qt::Key_Up, 39},   {15, Qt::Key_Up, 5},
        {39, Qt::Key_Right, 0}, {9, Qt::Key_Right, 10},  {0, Qt::Key_Left, 39}, {10, Qt::Key_Left, 9},
    };
    for (const Move& move : moves) {
        popup.ChangeSelection(move.from);
        Key(popup, move.key);
        EXPECT_EQ(popup.CurrentCell(), move.to) << move.from << " key " << move.key;
    }
    Key(popup, Qt::Key_Escape);
}

TEST_F(ColorPickerTest, KeysThroughTheTextCells) {
    CColorPickerPopup& popup = Open(RGB(0, 0, 0));
    const int def = CColorPickerPopup::kCellDefault, custom = CColorPickerPopup::kCellCustom;
    struct Move {
        int from;
        Qt::Key key;
        int to;
    };
    // With both text cells present the cycle is default, 0..39, custom, then back to default. Up
    // from the top row and Left from 0 reach default, and Down from the bottom row and Right from
    // 39 reach custom.
    const Move moves[] = {
        {def, Qt::Key_Down, 0},     {custom, Qt::Key_Down, def}, {35, Qt::Key_Down, custom}, {def, Qt::Key_Up, custom},
        {custom, Qt::Key_Up, 39},   {3, Qt::Key_Up, def},        {39, Qt::Key_Right, custom}, {0, Qt::Key_Left, def},
        {def, Qt::Key_Left, custom}, {custom, Qt::Key_Right, def},
    };
    for (const Move& move : moves) {
        popup.ChangeSelection(move.from);
        Key(popup, move.key);
        EXPECT_EQ(popup.CurrentCell(), move.to) << move.from << " key " << move.key;
    }
    // The default cell sits above the grid and pushes it down.
    EXPECT_EQ(popup.CellRect(0).top(), CColorPickerPopup::kMargin + popup.CellRect(def).height());
    EXPECT_GT(popup.CellRect(custom).top(), popup.CellRect(39).bottom());
    Key(popup, Qt::Key_Escape);
}

TEST_F(ColorPickerTest, ChosenCellForEachKindOfColour) {
    struct Case {
        COLORREF colour;
        bool custom;
        int chosen;
    };
    // A colour in the table selects its cell. An unknown colour selects the custom cell only when
    // a custom text exists, and otherwise no cell. CLR_DEFAULT selects the default cell.
    const Case cases[] = {
        {RGB(152, 251, 152), true, 35},                     // "Pale green "
        {RGB(1, 2, 3), true, CColorPickerPopup::kCellCustom},  // not in the table
        {RGB(1, 2, 3), false, CColorPickerPopup::kCellNone},   // ... and no custom cell
        {CLR_DEFAULT, true, CColorPickerPopup::kCellDefault},
    };
    for (const Case& c : cases) {
        picker_->SetCustomText(c.custom ? QString("Custmize...") : QString());
        CColorPickerPopup& popup = Open(c.colour);
        EXPECT_EQ(popup.ChosenCell(), c.chosen) << std::hex << c.colour;
        Key(popup, Qt::Key_Escape);
    }
    EXPECT_EQ(QString(CColorPickerPopup::ColorAt(35).name), QString("Pale green "));

    // The automatic colour shows a button-face swatch.
    picker_->SetColor(CLR_DEFAULT);
    // Pixel 20,12 lies in the picker's colour swatch.
    const QImage shot = picker_->grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 12), ToQColor(GetSysColor(COLOR_BTNFACE)));
    picker_->SetColor(RGB(0, 0, 255));
    EXPECT_EQ(picker_->grab().toImage().pixelColor(20, 12), QColor(0, 0, 255));
}

TEST_F(ColorPickerTest, EscapeReportsTheInitialColour) {
    // The pop-up's SELCHANGE notification is sent in both modes. Only with tracking does the
    // picker's own colour follow the selection while the pop-up is open.
    for (bool track : {false, true}) {
        recorder_.messages.clear();
        picker_->SetTrackSelection(track);
        CColorPickerPopup& popup = Open(RGB(0, 0, 0));
        popup.ChangeSelection(16);
        EXPECT_EQ(picker_->GetColor(), track ? RGB(255, 0, 0) : RGB(0, 0, 0)) << track;
        Key(popup, Qt::Key_Escape);
        EXPECT_EQ(picker_->GetColor(), RGB(0, 0, 0)) << track;
        EXPECT_FALSE(picker_->IsPopupOpen());
        // Escape closes the pop-up (CLOSEUP) before the cancel is reported. SELENDCANCEL carries
        // the colour from when the pop-up opened, not the last selection.
        ASSERT_EQ(recorder_.Ids(), (std::vector<UINT>{WM_PICKER_DROPDOWN, WM_PICKER_SELCHANGE, WM_PICKER_CLOSEUP,
                                                     WM_PICKER_SELENDCANCEL}));
        EXPECT_EQ(recorder_.messages[1].wParam, RGB(255, 0, 0));
        EXPECT_EQ(recorder_.messages[3].wParam, RGB(0, 0, 0));
        EXPECT_EQ(recorder_.messages[3].lParam, kId);
    }
}

TEST_F(ColorPickerTest, ReleaseInsidePicksOutsideCancels) {
    {
        CColorPickerPopup& popup = Open(RGB(0, 0, 0));
        // Over "Blue", then released between cells (on the margin).
        QTest::mouseMove(&popup, popup.CellRect(13).center());
        EXPECT_EQ(popup.CurrentCell(), 13);
        // Releasing on the margin still picks the last cell the mouse was over.
        QTest::mouseRelease(&popup, Qt::LeftButton, {}, QPoint(1, popup.height() / 2));
        EXPECT_EQ(picker_->GetColor(), RGB(0, 0, 255));
        EXPECT_EQ(recorder_.messages.back().msg, WM_PICKER_SELENDOK);
    }
    {
        CColorPickerPopup& popup = Open(RGB(0, 0, 255));
        QTest::mouseMove(&popup, popup.CellRect(16).center());
        // A release outside the pop-up cancels, so the picker keeps the blue it opened with.
        QTest::mouseRelease(&popup, Qt::LeftButton, {}, QPoint(popup.width() + 30, popup.height() + 30));
        EXPECT_EQ(picker_->GetColor(), RGB(0, 0, 255));
        EXPECT_EQ(recorder_.messages.back().msg, WM_PICKER_SELENDCANCEL);
    }
}

TEST_F(ColorPickerTest, CustomCellRunsTheColourDialog) {
    struct Case {
        std::optional<COLORREF> answer;
        UINT end;
        COLORREF colour;
    };
    // The hook's value chooses the ending: a colour gives SELENDOK with that colour, and nullopt
    // gives SELENDCANCEL with the picker's colour unchanged.
    const Case cases[] = {{RGB(9, 8, 7), WM_PICKER_SELENDOK, RGB(9, 8, 7)},
                          {std::nullopt, WM_PICKER_SELENDCANCEL, RGB(255, 0, 0)}};
    for (const Case& c : cases) {
        COLORREF offered = 0;
        CColorPickerPopup::SetColorDialog([&](COLORREF initial, QWidget*) {
            offered = initial;
            return c.answer;
        });
        CColorPickerPopup& popup = Open(RGB(255, 0, 0));
        popup.ChangeSelection(CColorPickerPopup::kCellCustom);
        Key(popup, Qt::Key_Return);
        EXPECT_EQ(offered, RGB(255, 0, 0));
        EXPECT_EQ(recorder_.messages.back().msg, c.end);
        EXPECT_EQ(picker_->GetColor(), c.colour);
        // Resets the colour so the next case opens from the same red.
        picker_->SetColor(RGB(255, 0, 0));
    }
}

TEST_F(ColorPickerTest, OpensAbovePickerAtTheBottomOfTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Leaves only 50 pixels below the picker's top, too little for the pop-up. The pop-up must
    // then open above the picker and stay on screen.
    parent_.move(0, screen.height() - 60);
    // Lets the move take effect before mapToGlobal reads the picker's screen position.
    QApplication::processEvents();
    CColorPickerPopup& popup = Open(RGB(0, 0, 0));
    const QRect pickerOnScreen(picker_->mapToGlobal(QPoint(0, 0)), picker_->size());
    EXPECT_LE(popup.WindowRect().bottom(), pickerOnScreen.top() + 1);
    EXPECT_LE(popup.WindowRect().bottom(), screen.height());
    Key(popup, Qt::Key_Escape);
}

TEST_F(ColorPickerTest, ScreenshotOpen) {
    CColorPickerPopup& popup = Open(RGB(0, 147, 0));
    QTest::mouseMove(&popup, popup.CellRect(24).center());
    // The picker and its pop-up below it, as the user sees them.
    const QPixmap pickerShot = picker_->grab();
    const QPixmap popupShot = popup.grab();
    // The canvas holds both grabs stacked vertically with a 10-pixel border, on a button-face
    // background.
    QImage shot(std::max(pickerShot.width(), popupShot.width()) + 20, pickerShot.height() + popupShot.height() + 20,
                QImage::Format_RGB32);
    shot.fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
    {
        QPainter p(&shot);
        p.drawPixmap(10, 10, pickerShot);
        p.drawPixmap(10, 10 + pickerShot.height(), popupShot);
    }
    EXPECT_TRUE(shot.save(QString::fromStdString(widgettest::ArtifactsFolder() + "/colour-picker-open.png")));
    // Cell 11's swatch in the grabbed pop-up shows the picker's green (0,147,0).
    EXPECT_EQ(popupShot.toImage().pixelColor(popup.CellRect(11).center()), QColor(0, 147, 0));
    Key(popup, Qt::Key_Escape);
}

}  // namespace
