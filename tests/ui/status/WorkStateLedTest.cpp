// The status panel: its fields from [WorkStateLed], the setters' texts, and
// what the panel shows (offscreen pixel probes of its retained picture).
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "platform/ini/Profile.h"
#include "support/TempDir.h"
#include "ui/bitmap/DIBSectionBitmap.h"
#include "ui/colors/SkinColors.h"
#include "ui/skin/Skin.h"
#include "ui/status/WorkStateLed.h"

namespace {

// Palette entry 0 of the fixture's display bitmap. The panel's rectangle is filled with index 0,
// so any panel pixel that nothing has drawn on reads as this colour.
constexpr QRgb kBackground = 0xFF142838;  // the skin's picture under the panel
// Set below as the skin's normal and emphasis status colours. The tests find drawn text by
// counting pixels of ToPixel of these values.
constexpr COLORREF kNormal = RGB(255, 255, 255);
constexpr COLORREF kEmphasis = RGB(0, 255, 0);
// The unlit and lit bar colours of the level meter, as LevelMeterColoursOneBarPerTenPercent
// expects them.
constexpr QRgb kGrey = 0xFFC8C8C8;
constexpr QRgb kBlue = 0xFF0000FF;

// The default skin's field rectangles.
constexpr const char* kLayout =
    "[WorkStateLed]\r\nInfoTitle=0 0 50 18\r\nInfoSentence=52 0 102 18\r\nInfoTime=104 0 235 18\r\n"
    "InfoFileName=0 19 235 37\r\nOperateTitle=0 38 58 56\r\nCurOperate=60 38 235 56\r\n"
    "Operate1=0 57 56 75\r\nOperate2=60 57 116 75\r\nOperate3=120 57 176 75\r\nOperate4=180 57 236 75\r\n"
    "ExamTitle=0 76 58 96\r\nExamState=60 76 117 96\r\nExamNo=119 76 176 96\r\nExamTime=178 76 235 96\r\n";

// Gives each test an 800 x 600 palette bitmap standing in for the skin's display, with the panel's
// area at 25,464 .. 259,561. It also gives a skin.ini holding kLayout in a temporary folder, and
// pixel-counting helpers over the panel's retained picture.
class WorkStateLedTest : public testing::Test {
protected:
    WorkStateLedTest() {
        // Status colours and crisp fonts, so that text shows in its own colours.
        g_SkinColors.SetDefaults();
        g_SkinColors.StateNormal = kNormal;
        g_SkinColors.StateEmphasis = kEmphasis;
        // Without antialiasing, every text pixel is exactly the status colour. A field's pixels
        // then split cleanly into text and background, which the equality counts below rely on.
        for (LOGFONT* f : {&g_SkinColors.FontStateNormal, &g_SkinColors.FontStateEmphasis}) {
            f->lfHeight = -12;
            f->lfWidth = 0;
            f->lfQuality = NONANTIALIASED_QUALITY;
        }
        // Parent widget for the panel's window. Create places the window on it at the display
        // area's position.
        main_.resize(800, 600);
        // Two entries: index 0 is the panel background and index 1 is magenta for everything
        // outside the panel, so a probe can tell which part of the bitmap it read.
        LOGPALETTE log;
        log.palNumEntries = 2;
        log.palPalEntry[0] = PALETTEENTRY{qRed(kBackground), qGreen(kBackground), qBlue(kBackground), 0};
        log.palPalEntry[1] = PALETTEENTRY{255, 0, 255, 0};
        palette_.CreatePalette(&log);
        dib_.Create(800, 600, &palette_);
        // Starts the whole bitmap as magenta (index 1). The loop below then paints only the
        // panel's rectangle with index 0.
        std::fill(dib_.Bits().begin(), dib_.Bits().end(), 1);  // magenta around the panel
        // Rows 464..560 and 234 columns from x 25 give exactly CRect(25, 464, 259, 561), which is
        // 234 x 97, the size the panel's picture is expected to have.
        for (int y = 464; y < 561; ++y)
            std::fill_n(dib_.GetPixelAddress(25, y), 234, 0);
        // ini_ keeps the file's path. Tests rewrite it with other layouts and pass it again to
        // LoadLayout.
        ini_ = WriteFile(dir_.File("skins/default/skin.ini"), kLayout);
    }
    // Restores the shared global colours and fonts, so the values changed here and in tests do not
    // leak into later tests.
    ~WorkStateLedTest() override { g_SkinColors.SetDefaults(); }

    // Builds the callback the panel asks for its display area. The callback always reports the
    // same rectangle on dib_ and palette_ and returns TRUE, which means an area was found.
    DisplayAreaSource Area() {
        return [this](DisplayArea& area) {
            area = DisplayArea{CRect(25, 464, 259, 561), CRect(25, 464, 259, 561), &dib_, &palette_};
            return TRUE;
        };
    }
    // Classroom number 3 is passed here and read back by ClassroomNumber. The layout is loaded
    // only after the window exists, the same order as in the CSkin-based test.
    void Create() {
        ASSERT_TRUE(panel_.Create(0, &main_, nullptr, 3, Area()));
        panel_.LoadLayout(FromUtf8(ini_));
    }
    // Dereferences without a check: valid only after a successful Create, because before it
    // Picture() is nullptr.
    const QImage& Picture() const { return *panel_.Picture(); }
    // The part of a rectangle inside the panel (fields may reach past it).
    CRect Inside(const CRect& r) const {
        // Clips to the picture, because layout rectangles may run past the panel (Operate4 ends at
        // 236 while the picture is 234 wide).
        CRect in;
        in.IntersectRect(r, CRect(0, 0, Picture().width(), Picture().height()));
        return in;
    }
    // Number of pixels in the clipped rectangle. For example, CurOperate 60..235 gives 174 x 18.
    int Area(const CRect& r) const { return Inside(r).Width() * Inside(r).Height(); }
    // Pixels of a colour inside a rectangle of the panel.
    int Count(const CRect& rect, QRgb colour) const {
        const CRect r = Inside(rect);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += Picture().pixel(x, y) == colour;
        return n;
    }
    // Assumes the field exists; FindField returns nullptr for an index that has no layout entry.
    CRect FieldRect(int index) const { return panel_.FindField(index)->rect; }
    WString Text(int index) const { return panel_.FindField(index)->text; }

    // Members are destroyed in reverse order, so panel_ goes before dib_ and palette_, which its
    // area callback points to, and dir_ outlives everything.
    TempDir dir_;
    QWidget main_;
    CPalette palette_;
    CDIB dib_;
    std::string ini_;
    CWorkStateLed panel_;
};

}  // namespace

// Indices follow the key order in [WorkStateLed]: InfoTitle 0 … CurOperate 5, Operate1..4 are
// 6..9, ExamNo 12, ExamTime 13.
TEST_F(WorkStateLedTest, FieldsComeFromTheLayout) {
    // InfoTime is empty, ExamNo has zero width and ExamTime has only three numbers. CurOperate's
    // leading space and trailing words are tolerated, so only InfoTitle and CurOperate survive.
    WriteFile(ini_, "[WorkStateLed]\r\nInfoTitle=0 0 50 18\r\nInfoTime=0 0 0 0\r\nExamNo=5 5 5 9\r\n"
                    "ExamTime=1 2 30\r\nCurOperate= 60 38 235 56 junk\r\n");
    Create();
    ASSERT_EQ(panel_.Fields().size(), 2u);  // empty, flat and short rectangles left out
    EXPECT_EQ(panel_.Fields()[0].index, 0);
    EXPECT_EQ(panel_.Fields()[1].rect, CRect(60, 38, 235, 56));
    EXPECT_EQ(panel_.FindField(2), nullptr);
    // InfoTime was left out, so this setter finds no field and must return without effect.
    panel_.SetInfoTime(1000, 2000);  // no field: nothing changes

    // A later layout updates fields in place and adds new ones; none go.
    WriteFile(ini_, "[WorkStateLed]\r\nInfoTitle=1 1 0 0\r\nExamNo=119 76 176 96\r\n");
    panel_.LoadLayout(FromUtf8(ini_));
    ASSERT_EQ(panel_.Fields().size(), 3u);
    EXPECT_EQ(panel_.Fields()[0].rect, CRect(1, 1, 0, 0));
    EXPECT_EQ(panel_.Fields()[2].index, 12);

    // The full layout adds the remaining eleven fields, giving 14 in all.
    WriteFile(ini_, kLayout);
    panel_.LoadLayout(FromUtf8(ini_));
    EXPECT_EQ(panel_.Fields().size(), 14u);
    EXPECT_EQ(panel_.Role(), 0);
    EXPECT_EQ(panel_.ClassroomNumber(), 3);
}

// Each setter formats its arguments, stores the text in one field and sets that field's emphasis
// flag. The field is then checked after every call.
TEST_F(WorkStateLedTest, SettersFormatTheirFields) {
    Create();
    struct Case {
        std::function<void()> set;
        int field;
        const char16_t* text;
        BYTE emphasis;
    };
    // Times for SetInfoTime are in milliseconds and truncated to seconds: 83456 gives 83 s
    // (00:01:23) and 3723000 gives 3723 s (01:02:03). Negative values show as zero. 1e30 shows
    // 277777777:46:40, which is exactly 10^12 seconds, so huge times are capped there and hours
    // may take more than two digits. Only ExamState is emphasised.
    const Case cases[] = {
        {[&] { panel_.SetInfoTitle(u"Play"); }, 0, u"Play", 0},
        {[&] { panel_.SetInfoSentence(3, 12); }, 1, u"3/12", 0},
        {[&] { panel_.SetInfoSentence(-1, 12); }, 1, u"", 0},
        {[&] { panel_.SetInfoSentence(3, -1); }, 1, u"", 0},
        {[&] { panel_.SetInfoTime(83456.0f, 3723000.0f); }, 2, u"00:01:23/01:02:03", 0},
        {[&] { panel_.SetInfoTime(-5000.0f, 999.0f); }, 2, u"00:00:00/00:00:00", 0},
        {[&] { panel_.SetInfoTime(1e30f, 0.0f); }, 2, u"277777777:46:40/00:00:00", 0},
        {[&] { panel_.SetInfoFileName(u"lesson.wav"); }, 3, u"lesson.wav", 0},
        {[&] { panel_.SetOperateTitle(u"Mode"); }, 4, u"Mode", 0},
        {[&] { panel_.SetCurOperate(TRUE, u"Recording", 50); }, 5, u"Recording", 0},
        {[&] { panel_.SetExamTitle(u"Exam"); }, 10, u"Exam", 0},
        {[&] { panel_.SetExamState(u"Running"); }, 11, u"Running", 1},
        {[&] { panel_.SetExamNo(2, 10); }, 12, u"2 / 10", 0},
        {[&] { panel_.SetExamNo(-1, 10); }, 12, u"", 0},
        {[&] { panel_.SetExamTime(59); }, 13, u"00:00:59", 0},
        {[&] { panel_.SetExamTime(3600); }, 13, u"01:00:00", 0},
        {[&] { panel_.SetExamTime(-1); }, 13, u"", 0},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(ToUtf8(Text(c.field)), ToUtf8(c.text));
        EXPECT_EQ(panel_.FindField(c.field)->emphasis, c.emphasis) << ToUtf8(c.text);
    }
    // Texts are cut to 49 characters.
    panel_.SetInfoFileName(WString(80, u'x'));
    // The cut keeps the first 49 characters of the 80.
    EXPECT_EQ(Text(3), WString(49, u'x'));
    // The meter setter keeps the field's emphasis flag as it was.
    panel_.SetFieldText(5, u"x", TRUE);
    panel_.SetCurOperate(FALSE, u"", 0);
    EXPECT_EQ(panel_.FindField(5)->emphasis, 1);
}

// With a layout but no window, the setters leave every field's text empty and create no picture.
TEST_F(WorkStateLedTest, SettersBeforeCreateNeitherStoreNorDraw) {
    panel_.LoadLayout(FromUtf8(ini_));
    ASSERT_EQ(panel_.Fields().size(), 14u);
    panel_.SetInfoTitle(u"Play");
    panel_.SetCurOperate(TRUE, u"Recording", 50);
    std::vector<WString> list = {u"a", u"b"};
    panel_.SetOperateList(&list, 0);
    EXPECT_EQ(Text(0), u"");
    EXPECT_EQ(Text(5), u"");
    EXPECT_EQ(Text(6), u"");
    EXPECT_FALSE(panel_.HasWindow());
    EXPECT_EQ(panel_.Picture(), nullptr);
}

// The four Operate fields 6..9 show list items first..first+3, where first is current - 1 clamped
// to 0 .. size - 4. Examples: 5 gives 4 and 9 gives 6, so the current step keeps one step above it
// where possible. Only the current step's field is emphasised.
TEST_F(WorkStateLedTest, OperateListShowsFourStepsAroundTheCurrentOne) {
    Create();
    std::vector<WString> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(FormatW("step%d", i));
    struct Case {
        int current;
        int first;
    };
    for (const Case c : {Case{0, 0}, Case{5, 4}, Case{9, 6}, Case{1, 0}, Case{8, 6}}) {
        panel_.SetOperateList(&ten, c.current);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Text(6 + k), ten[c.first + k]) << c.current;
            EXPECT_EQ(panel_.FindField(6 + k)->emphasis, c.first + k == c.current ? 1 : 0) << c.current;
        }
    }
    // Out of range: nothing changes.
    panel_.SetOperateList(&ten, 10);
    std::vector<WString> none;
    panel_.SetOperateList(&none, 0);
    EXPECT_EQ(Text(6), u"step6");

    // With fewer than four items the window starts at 0, and fields past the list's end keep their
    // old text.
    std::vector<WString> three = {u"a", u"b", u"c"};
    panel_.SetOperateList(&three, 2);
    EXPECT_EQ(Text(6), u"a");
    EXPECT_EQ(Text(8), u"c");
    EXPECT_EQ(panel_.FindField(8)->emphasis, 1);
    EXPECT_EQ(Text(9), u"step9");  // beyond the list: kept

    // A null list clears all four fields.
    panel_.SetOperateList(nullptr, 0);
    for (int i = 6; i <= 9; ++i) EXPECT_EQ(Text(i), u"");
}

TEST_F(WorkStateLedTest, ThePanelLiesOnTheDisplayAndShowsItsFields) {
    Create();
    QWidget* window = panel_.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &main_);
    // Window geometry equals the display area. Its 234 x 97 size matches the rectangle painted
    // with index 0 in the fixture.
    EXPECT_EQ(window->geometry(), QRect(25, 464, 234, 97));
    ASSERT_EQ(Picture().size(), QSize(234, 97));
    panel_.DrawFields();
    // With no texts set, redrawing copies only the skin's picture: every pixel is background.
    EXPECT_EQ(Count(CRect(0, 0, 234, 97), kBackground), 234 * 97);  // the skin's own picture

    panel_.SetInfoTitle(u"WWWW");
    EXPECT_GT(Count(FieldRect(0), ToPixel(kNormal)), 10);
    // Text pixels and background together fill the 50 x 18 field, so the field holds no third
    // colour.
    EXPECT_EQ(Count(FieldRect(0), ToPixel(kNormal)) + Count(FieldRect(0), kBackground), 50 * 18);
    panel_.SetExamState(u"WW");  // emphasised
    EXPECT_GT(Count(FieldRect(11), ToPixel(kEmphasis)), 10);
    EXPECT_EQ(Count(FieldRect(11), ToPixel(kNormal)), 0);
    // Nothing outside the two fields changed.
    EXPECT_EQ(Count(CRect(0, 19, 234, 75), kBackground), 234 * 56);

    // A shorter text is drawn over a clean background.
    panel_.SetInfoTitle(u"");
    // Setting an empty text repaints the whole field from the skin's picture, not just the new
    // text over the old.
    EXPECT_EQ(Count(FieldRect(0), kBackground), 50 * 18);

    // What the window shows is its picture.
    panel_.SetInfoTitle(u"WWWW");
    // Converted to RGB32 so pixel values compare directly with the picture's.
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), Picture().size());
    int same = 0;
    for (int y = 0; y < 97; ++y)
        for (int x = 0; x < 234; ++x) same += shown.pixel(x, y) == Picture().pixel(x, y);
    EXPECT_EQ(same, 234 * 97);

    // New colours and fonts take effect with CreateFonts and the next drawing.
    g_SkinColors.StateNormal = RGB(255, 0, 0);
    panel_.CreateFonts();
    panel_.DrawFields();
    EXPECT_GT(Count(FieldRect(0), 0xFFFF0000), 10);
}

// SetCurOperate with TRUE draws ten bars at the field's left. The number of lit bars is level / 10
// clamped to 0..10: 55 gives 5, 9 gives 0, 10 gives 1, -20 gives 0 and 250 gives 10.
TEST_F(WorkStateLedTest, LevelMeterColoursOneBarPerTenPercent) {
    Create();
    const CRect f = FieldRect(5);  // 60 38 235 56
    // Bar j stands at x = 4 (j + 1) of the field, rising j + 1 pixels from its bottom.
    auto bar = [&](int j) { return Picture().pixel(f.left + 4 * (j + 1), f.bottom - 1); };
    auto top = [&](int j) { return Picture().pixel(f.left + 4 * (j + 1), f.bottom - 1 - j); };
    struct Case {
        int level;
        int blue;
    };
    for (const Case c : {Case{55, 5}, Case{100, 10}, Case{9, 0}, Case{10, 1}, Case{0, 0}, Case{-20, 0}, Case{250, 10}}) {
        panel_.SetCurOperate(TRUE, u"", c.level);
        for (int j = 0; j < 10; ++j) {
            EXPECT_EQ(bar(j), j < c.blue ? kBlue : kGrey) << "level " << c.level << " bar " << j;
            EXPECT_EQ(top(j), j < c.blue ? kBlue : kGrey) << "level " << c.level << " bar " << j;
            // The pixel just above each bar's top stays background, which pins bar j to exactly j
            // + 1 pixels in height.
            EXPECT_EQ(Picture().pixel(f.left + 4 * (j + 1), f.bottom - 2 - j), kBackground) << j;
        }
    }
    // The text stands right of the meter, in the emphasis colour.
    panel_.SetCurOperate(TRUE, u"WWWW", 30);
    // The meter occupies the first 48 pixels (the last bar stands at x = 40), so the text starts
    // at f.left + 48.
    EXPECT_GT(Count(CRect(f.left + 48, f.top, f.right, f.bottom), ToPixel(kEmphasis)), 10);
    EXPECT_EQ(Count(CRect(f.left, f.top, f.left + 48, f.bottom), ToPixel(kEmphasis)), 0);

    // Without the meter the field shows only its background.
    panel_.SetCurOperate(FALSE, u"Recording", 80);
    EXPECT_EQ(Text(5), u"Recording");
    EXPECT_EQ(Count(f, kBackground), Area(f));

    // A repaint draws the field's text without the meter.
    panel_.SetCurOperate(TRUE, u"", 100);
    panel_.DrawFields();
    EXPECT_EQ(Count(f, kBackground), Area(f));
}

// Create can be called again on a panel that already has a window. The callback replaces the one
// installed by the fixture's Create.
TEST_F(WorkStateLedTest, ASkinChangeMovesThePanel) {
    Create();
    panel_.SetInfoTitle(u"WWWW");
    bool moved = false;
    ASSERT_TRUE(panel_.Create(0, &main_, nullptr, 3, [&](DisplayArea& area) {
        area = moved ? DisplayArea{CRect(10, 20, 110, 70), CRect(10, 20, 110, 70), &dib_, &palette_}
                     : DisplayArea{CRect(25, 464, 259, 561), CRect(25, 464, 259, 561), &dib_, &palette_};
        return TRUE;
    }));
    moved = true;
    // UpdateFromSkin asks the callback again and moves and resizes the window and picture to the
    // new area.
    panel_.UpdateFromSkin();
    EXPECT_EQ(panel_.Window()->geometry(), QRect(10, 20, 100, 50));
    ASSERT_EQ(Picture().size(), QSize(100, 50));
    // Picture pixel 99,49 comes from bitmap pixel 109,69, which lies outside the index-0 rectangle
    // and so is magenta.
    EXPECT_EQ(Picture().pixel(99, 49), 0xFFFF00FF);  // the new area's picture (magenta there)
    EXPECT_EQ(Text(0), u"WWWW");                     // fields kept

    CWorkStateLed noArea;
    // A callback returning FALSE makes Create fail and leaves no window behind.
    EXPECT_FALSE(noArea.Create(0, &main_, nullptr, 3, [](DisplayArea&) { return FALSE; }));
    EXPECT_FALSE(noArea.HasWindow());
}

TEST_F(WorkStateLedTest, CreatesOnTheSkinEnginesDisplay) {
    // A one-control skin: a 300 x 200 main bitmap with the panel area in the background colour.
    const std::string folder = dir_.File("skins/mini");
    CDIBSectionBitmap mainBitmap;
    // Palette index 0 covers 25..258 x 50..146 of the main bitmap, the same 234 x 97 area that
    // NormalBmp selects below.
    QImage picture(300, 200, QImage::Format_Indexed8);
    picture.setColorTable({kBackground, 0xFFFF00FF});
    picture.fill(1);
    for (int y = 50; y < 147; ++y) std::fill_n(picture.scanLine(y) + 25, 234, 0);
    ASSERT_TRUE(mainBitmap.CreateFromBitmap(picture, nullptr));
    WriteFile(folder + "/x", "");
    ASSERT_TRUE(mainBitmap.Save(folder + "/main.bmp"));
    // The panel's control is a Display named WorkStateLed, and kLayout is appended to the same
    // file, so one file serves both skin.Load and LoadLayout.
    WriteFile(folder + "/Skin.ini",
              "[Main]\r\nMainBitmap=0 0 0 300 200\r\nControlNums=1\r\n[Bitmap]\r\nBitmapNums=1\r\nBitmap0=main.bmp\r\n"
              "[Control_0]\r\nControlType=Display\r\nControlName=WorkStateLed\r\nWindowRect=25 50 0 0\r\n"
              "NormalBmp=0 25 50 259 147\r\n" + std::string(kLayout));
    CSkin skin;
    ASSERT_TRUE(skin.Load(nullptr, 0, FromUtf8(folder), nullptr));
    ASSERT_TRUE(panel_.Create(0, &main_, nullptr, 1, &skin));
    panel_.LoadLayout(FromUtf8(folder + "/Skin.ini"));
    EXPECT_EQ(panel_.Window()->geometry(), QRect(25, 50, 234, 97));
    panel_.DrawFields();
    EXPECT_EQ(Count(CRect(0, 0, 234, 97), kBackground), 234 * 97);
    panel_.SetExamTime(59);
    EXPECT_GT(Count(FieldRect(13), ToPixel(kNormal)), 5);

    CWorkStateLed none;
    // The cast selects the CSkin overload of Create. A null skin makes Create fail.
    EXPECT_FALSE(none.Create(0, &main_, nullptr, 1, static_cast<CSkin*>(nullptr)));
}
