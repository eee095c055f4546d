// The small controls: colours of the edit, the label's font, link and
// flashing, the numeric edit's check and typing, the flat combo box's look
// and completion.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTest>

#include "WidgetTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/win/Messages.h"
#include "ui/widgets/EditEx.h"
#include "ui/widgets/FlatComboBox.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/LogFont.h"
#include "ui/widgets/NumEdit.h"
#include "ui/widgets/SysColors.h"

namespace {

// Each colour setter returns the colour it replaces, starting from the system window colours, and
// repaints; the centre pixel shows the new background.
TEST(EditEx, ColoursReturnThePreviousOneAndRepaint) {
    CEditEx edit;
    edit.resize(80, 24);
    edit.show();
    EXPECT_EQ(edit.SetBkColor(RGB(0, 0, 128)), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(edit.SetBkColor(RGB(0, 128, 0)), RGB(0, 0, 128));
    EXPECT_EQ(edit.grab().toImage().pixelColor(40, 12), QColor(0, 128, 0));
    EXPECT_EQ(edit.SetTextColor(RGB(255, 255, 0)), GetSysColor(COLOR_WINDOWTEXT));

    CEditEx other;
    other.SetFont(-20, 0, "Sans");
    // CopySettings takes the colours, and takes the font only once the source has one, replacing
    // other's own -20 font with -15.
    other.CopySettings(edit);
    EXPECT_EQ(other.GetBkColor(), RGB(0, 128, 0));
    EXPECT_EQ(other.GetTextColor(), RGB(255, 255, 0));
    edit.SetFont(-15, 0, "Serif");
    other.CopySettings(edit);
    ASSERT_TRUE(other.GetLogFont().has_value());
    EXPECT_EQ(other.GetLogFont()->lfHeight, -15);
    edit.CopySettings(edit);  // the same window: nothing

    // A validator refuses characters with a beep; others pass.
    edit.setText("");
    // Characters the predicate refuses are dropped, so typing 1a2 leaves 12.
    edit.SetValidator([](QChar c) { return c.isDigit(); });
    QTest::keyClicks(&edit, "1a2");
    EXPECT_EQ(edit.text(), "12");
}

// The label lives in its own block so it is destroyed, timers and all, before the clock is
// unhooked.
TEST(Label, FontLinkAndFlashing) {
    ManualClock clock;
    Clock::Replace(&clock);
    {
        CLabel label;
        label.resize(120, 20);
        label.SetText("https://example.invalid/x");
        const LOGFONT gui = LogFontFromFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        EXPECT_EQ(label.GetLogFont().lfHeight, gui.lfHeight) << "the default GUI font until a setter";
        // Setters return the label, so calls chain.
        label.SetBkColor(RGB(1, 2, 3)).SetTextColor(RGB(200, 0, 0));
        EXPECT_EQ(label.CurrentBackground(), RGB(1, 2, 3));
        label.SetFontBold(true).SetFontSize(12);
        EXPECT_EQ(label.GetLogFont().lfWeight, FW_BOLD);
        // A font size of 12 becomes lfHeight -12.
        EXPECT_EQ(label.GetLogFont().lfHeight, -12);

        // Clicks open the text only once the label takes clicks (SetLink).
        std::vector<QString> opened;
        // SetOpener replaces what a click does with the text and is reset to nullptr afterwards;
        // the first click is ignored because SetLink has not been called yet.
        CLabel::SetOpener([&](const QString& t) { opened.push_back(t); });
        label.show();
        QTest::mouseClick(&label, Qt::LeftButton);
        EXPECT_TRUE(opened.empty());
        label.SetLink(true);
        QTest::mouseClick(&label, Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], "https://example.invalid/x");
        CLabel::SetOpener(nullptr);

        // Text flashing: empty, text, empty ... every 500 ms; stopping restores it.
        label.FlashText(true);
        const QString texts[] = {"", "https://example.invalid/x", ""};
        for (const QString& expected : texts) {
            win::AdvanceClock(clock, CLabel::kFlashPeriodMs);
            EXPECT_EQ(label.text(), expected);
        }
        label.FlashText(false);
        EXPECT_EQ(label.text(), "https://example.invalid/x");
        EXPECT_FALSE(label.IsFlashing());

        // Each period the background switches between COLOR_BTNFACE and the colour given to
        // SetBkColor.
        label.FlashBackground(true);
        win::AdvanceClock(clock, CLabel::kFlashPeriodMs);
        EXPECT_EQ(label.CurrentBackground(), GetSysColor(COLOR_BTNFACE)) << "the dark phase";
        win::AdvanceClock(clock, CLabel::kFlashPeriodMs);
        EXPECT_EQ(label.CurrentBackground(), RGB(1, 2, 3));
        label.FlashBackground(false);
    }
    Clock::Replace(nullptr);
}

TEST(NumEdit, VerifyTable) {
    CNumEdit edit;
    struct Case {
        const char* text;
        int result;
    };
    // Verify returns 0 for a number in range, 1 for a number out of range and 2 for no number. A
    // leading space is accepted, but trailing text or a lone sign or point is not, and 1e39
    // exceeds the float range.
    const Case open[] = {{"3.5", 0}, {"", 2}, {"abc", 2}, {"3.5x", 2}, {"-7", 0}, {" 4", 0}, {"1e39", 1}, {"-", 2}, {".", 2}};
    for (const Case& c : open) EXPECT_EQ(edit.Verify(c.text), c.result) << c.text;
    // SetRange takes the maximum first, then the minimum, and both ends are inclusive.
    edit.SetRange(10.0f, 0.0f);
    float max = 0, min = 0;
    edit.GetRange(&max, &min);
    EXPECT_EQ(max, 10.0f);
    EXPECT_EQ(min, 0.0f);
    const Case ranged[] = {{"10", 0}, {"0", 0}, {"10.5", 1}, {"-1", 1}, {"x", 2}};
    for (const Case& c : ranged) EXPECT_EQ(edit.Verify(c.text), c.result) << c.text;
    // The value is written with six decimals.
    edit.SetValue(2.5f);
    EXPECT_EQ(edit.text(), "2.500000");
    EXPECT_EQ(edit.GetValue(), 2.5f);
}

TEST(NumEdit, EveryKeyMustLeaveANumber) {
    CNumEdit edit;
    edit.show();
    QTest::keyClicks(&edit, "12");
    EXPECT_EQ(edit.text(), "12");
    // A refused key leaves the text unchanged and selects all of it, so the next key replaces it.
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_EQ(edit.text(), "12");
    EXPECT_EQ(edit.selectedText(), "12") << "all selected after a refused key";
    QTest::keyClick(&edit, Qt::Key_Space);
    EXPECT_EQ(edit.text(), "12");

    edit.setText("5");
    edit.setCursorPosition(1);
    // Deleting the last digit would leave an empty field, which Verify rejects with 2, so the key
    // is refused.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "5") << "the field cannot be emptied";
}

TEST(FlatComboBox, LooksAndCompletion) {
    QWidget parent;
    CFlatComboBox combo(&parent, true);
    combo.addItems({"abc", "bcd", "xyz"});
    combo.setGeometry(0, 0, 120, 24);
    parent.show();
    // LastLook reports the frame drawn on the latest paint, and grab forces a paint.
    combo.grab();
    EXPECT_EQ(combo.LastLook(), CFlatComboBox::kNormal);
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(&combo, &enter);
    combo.grab();
    EXPECT_EQ(combo.LastLook(), CFlatComboBox::kRaised);
    combo.setEnabled(false);
    combo.grab();
    EXPECT_EQ(combo.LastLook(), CFlatComboBox::kNormal) << "disabled: no raised or pressed frame";
    combo.setEnabled(true);

    QLineEdit* edit = combo.lineEdit();
    edit->clear();
    edit->setFocus();
    // Typing ab completes to abc with the added c selected, so further typing overwrites the
    // suggestion.
    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(edit->text(), "abc");
    EXPECT_EQ(edit->selectedText(), "c");
    edit->clear();
    QTest::keyClicks(edit, "qq");
    EXPECT_EQ(edit->text(), "qq") << "no entry: stays as typed";
}

}  // namespace

#include "ui/widgets/BitmapDialog.h"
#include "ui/widgets/ImageList.h"
#include "ui/widgets/ListBoxEx.h"

namespace {

// The strip holds two yellow 16 x 16 pictures. Inserting first at 0 shifts plain to 1 and with
// icon to 2.
TEST(ListBoxEx, ImagesAndRows) {
    CListBoxEx box;
    box.resize(120, 80);
    CImageList images(16, 16);
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(Qt::yellow);
    images.Add(strip, RGB(0, 0, 0));
    box.SetImageList(&images);
    EXPECT_EQ(box.AddString("plain"), 0);
    EXPECT_EQ(box.AddString("with icon", 1), 1);
    EXPECT_EQ(box.InsertString(0, "first"), 0);
    EXPECT_EQ(box.GetItemImage(1), -1) << "a string without image stores -1";
    EXPECT_EQ(box.GetItemImage(2), 1);
    box.show();
    const QImage shot = box.grab().toImage();
    EXPECT_EQ(box.visualItemRect(box.item(2)).height(), CListBoxEx::kItemHeight);
    // The row rectangle is in viewport coordinates, so it is shifted by the viewport's offset to
    // match the grabbed widget image.
    const QRect row = box.visualItemRect(box.item(2)).translated(box.viewport()->pos());
    EXPECT_EQ(shot.pixelColor(row.left() + 4, row.center().y()), QColor(Qt::yellow));
    // The yellow picture sits near the left edge, while the right end of the row shows 46, 68, 75.
    EXPECT_EQ(shot.pixelColor(row.right() - 2, row.center().y()), QColor(46, 68, 75));
}

TEST(BitmapDialog, TilesFromTheTopLeft) {
    CBitmapDialog dialog;
    dialog.resize(50, 30);
    QImage tile(20, 20, QImage::Format_RGB32);
    tile.fill(Qt::blue);
    tile.setPixelColor(0, 0, Qt::red);
    // A null image is refused.
    EXPECT_FALSE(dialog.SetBitmap(QImage()));
    EXPECT_TRUE(dialog.SetBitmap(tile));
    const QImage shot = dialog.grab().toImage();
    // The red corner pixel repeats every 20 pixels from (0, 0), so tiles start at the top-left and
    // are cut off at the right and bottom of the 50 x 30 dialog.
    for (QPoint p : {QPoint(0, 0), QPoint(20, 0), QPoint(40, 20)}) EXPECT_EQ(shot.pixelColor(p), QColor(Qt::red)) << p.x();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::blue));
}

}  // namespace

namespace {

TEST(LogFont, ConvertsToAndFromQFont) {
    struct Case {
        LONG height;
        LONG weight;
        BYTE italic;
        const char* face;
        int pixels;
    };
    // A negative height becomes that many pixels, and the positive height 16 gives 14. Converting
    // back yields -pixels in each case, so the positive height does not survive the round trip.
    const Case cases[] = {{-15, FW_BOLD, 0, "Serif", 15}, {-12, FW_NORMAL, 1, "Sans", 12}, {16, FW_NORMAL, 0, "Mono", 14}};
    for (const Case& c : cases) {
        LOGFONT lf = MakeLogFont(c.height, c.weight, 0, c.face);
        lf.lfItalic = c.italic;
        const QFont font = FontFromLogFont(lf);
        EXPECT_EQ(font.pixelSize(), c.pixels) << c.face;
        EXPECT_EQ(font.family(), c.face);
        EXPECT_EQ(font.italic(), c.italic != 0);
        const LOGFONT back = LogFontFromFont(font);
        EXPECT_EQ(back.lfHeight, -c.pixels);
        EXPECT_EQ(back.lfWeight, c.weight);
        EXPECT_EQ(back.lfItalic, c.italic);
        EXPECT_EQ(QString::fromUtf16(back.lfFaceName), c.face);
    }
}

}  // namespace
