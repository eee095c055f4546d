// The side bar: folder geometry, item insertion, removal rules, clicks,
// drags, the scroll arrows' repeat, the selected-item frame and animation,
// the context menu and its translation, renaming, the folder animation on a
// timer; a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "WidgetTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/Module.h"
#include "platform/widgets/QtText.h"
#include "support/TempDir.h"
#include "ui/widgets/IconMenu.h"
#include "ui/widgets/SideBarCtrl.h"
#include "ui/widgets/SideBarEdit.h"

namespace {

using widgettest::Recorder;

// Draws count square pictures in one row on the same teal that SetUp passes to CImageList::Add,
// each with a coloured square inset by 2 pixels; the colours repeat every four pictures.
QImage Strip(int size, int count) {
    QImage strip(size * count, size, QImage::Format_RGB32);
    strip.fill(QColor(0, 128, 128));
    QPainter p(&strip);
    const QColor colours[] = {Qt::yellow, Qt::red, Qt::green, Qt::white};
    for (int i = 0; i < count; ++i) p.fillRect(i * size + 2, 2, size - 4, size - 4, colours[i % 4]);
    return strip;
}

// Every test runs on a shown 112 x 575 bar whose notifications go to recorder_, with a manual
// clock so timers fire only when a test advances it.
class SideBarTest : public testing::Test {
protected:
    void SetUp() override {
        // The clock is replaced before Create so every timer the bar starts runs on clock_;
        // TearDown unhooks it again.
        Clock::Replace(&clock_);
        large_.Add(Strip(32, 3), RGB(0, 128, 128));
        small_.Add(Strip(16, 3), RGB(0, 128, 128));
        parent_.resize(112, 575);
        bar_.Create(&parent_, CRect(0, 0, 112, 575), 10100, 0x340);
        bar_.SetOwner(recorder_.Hwnd());
        // The small list goes to slot 1 and the large one to slot 2; the context menu test shows
        // the bar starting in large-icon view.
        bar_.SetImageList(&small_, 1);
        bar_.SetImageList(&large_, 2);
        parent_.show();
    }
    void TearDown() override { Clock::Replace(nullptr); }
    // Adds folder OnLine only when the bar has none, so calling Fill again after RemoveFolderItems
    // reuses it. Items stu0..stu(n-1) are appended with data 100+i, the first with picture 0 and
    // the rest with picture 2.
    void Fill(int n) {
        if (bar_.GetFolderCount() == 0) bar_.AddFolder(u"OnLine", 0);
        for (int i = 0; i < n; ++i) bar_.InsertItem(0, -1, FormatW("stu%d", i), i == 0 ? 0 : 2, 100 + i);
    }
    // Item texts in index order, for comparing with an expected order.
    std::vector<WString> Labels() const {
        std::vector<WString> out;
        for (int i = 0; i < bar_.GetItemCount(); ++i) out.push_back(bar_.GetItemText(i));
        return out;
    }
    std::vector<Recorder*> none_;
    ManualClock clock_;
    CImageList large_{32, 32};
    CImageList small_{16, 16};
    QWidget parent_;
    // The owner's reply is answer_, read at each message, so a case can switch between accepting
    // (1) and refusing (0).
    Recorder recorder_{[this](UINT, WPARAM, LPARAM) -> LRESULT { return answer_; }};
    LRESULT answer_ = 1;
    // Declared after parent_ so it is destroyed first and leaves its parent, rather than parent_
    // deleting a member object.
    CSideBarCtrl bar_;
};

TEST_F(SideBarTest, FolderButtonsDockAboveAndBelowTheSelection) {
    // The first argument clears flags and the second sets them; with animation off, SetSelFolder
    // moves the folders at once.
    bar_.ModifyFlags(CSideBarCtrl::kAnimateFolders, 0);
    for (auto name : {u"A", u"B", u"C"}) bar_.AddFolder(name, 0);
    bar_.SetSelFolder(1);
    const int H = bar_.height(), h = CSideBarCtrl::kFolderHeight;
    // Folders up to the selected one stack from the top, each overlapping the one above by a pixel
    // (y = -1, then h - 1). The rest dock at the bottom, so folder 2 starts at H - h and the
    // inside area fills the gap between.
    EXPECT_EQ(bar_.GetFolderRect(0), QRect(0, -1, 112, h));
    EXPECT_EQ(bar_.GetFolderRect(1), QRect(0, h - 1, 112, h));
    EXPECT_EQ(bar_.GetFolderRect(2), QRect(0, H - h, 112, h));
    EXPECT_EQ(bar_.GetInsideRect(), QRect(0, 2 * h - 1, 112, H - h - (2 * h - 1)));
    bar_.SetSelFolder(2);
    // Selecting folder 2 moves it up under folder 1, and the owner hears kFolderSelected with the
    // new index in lParam.
    EXPECT_EQ(bar_.GetFolderRect(2), QRect(0, 2 * h - 1, 112, h));
    EXPECT_EQ(recorder_.messages.back().msg, WM_SIDEBAR_NOTIFY);
    EXPECT_EQ(recorder_.messages.back().wParam, WPARAM(CSideBarCtrl::kFolderSelected));
    EXPECT_EQ(recorder_.messages.back().lParam, 2);
}

TEST_F(SideBarTest, FolderAnimationRunsOnATimer) {
    for (auto name : {u"A", u"B", u"C"}) bar_.AddFolder(name, 0);
    bar_.SetFolderAnimationDelay(20);
    // The selection changes at once; only the folders' movement waits for the timer.
    bar_.SetSelFolder(2);  // returns at once
    EXPECT_TRUE(bar_.IsAnimatingFolders());
    EXPECT_EQ(bar_.GetSelFolder(), 2);
    // One frame per folder height of travel, rounded up: an inside height of 2.5 folder heights
    // would take 3 frames of 20 ms each.
    const int frames = (bar_.GetInsideRect().height() + CSideBarCtrl::kFolderHeight - 1) / CSideBarCtrl::kFolderHeight;
    for (int i = 0; i < frames - 1; ++i) win::AdvanceClock(clock_, 20);
    EXPECT_TRUE(bar_.IsAnimatingFolders());
    win::AdvanceClock(clock_, 20);
    EXPECT_FALSE(bar_.IsAnimatingFolders());
}

TEST_F(SideBarTest, InsertAndRemove) {
    bar_.AddFolder(u"F0", 7);
    struct Case {
        int index;
        const char16_t* text;
        int position;
    };
    // Traced: a; a b (index 5 is past the end and appends); c a b; c a d b; c a d b e (index 4
    // equals the count).
    const Case cases[] = {{-1, u"a", 0}, {5, u"b", 1}, {0, u"c", 0}, {2, u"d", 2}, {4, u"e", 4}};
    for (const Case& c : cases) EXPECT_EQ(bar_.InsertItem(0, c.index, c.text, 0, 0), c.position) << ToUtf8(c.text);
    EXPECT_EQ(Labels(), (std::vector<WString>{u"c", u"a", u"d", u"b", u"e"}));
    // Out-of-range indexes read as empty text and data 0, and removing one changes nothing.
    EXPECT_EQ(bar_.GetItemText(9), u"");
    EXPECT_EQ(bar_.GetItemData(-1), 0u);
    bar_.RemoveItem(9);
    EXPECT_EQ(bar_.GetItemCount(), 5);

    // Removing folders: the selected last one gives way to the one before;
    // removing folder 0 while it is selected keeps index 0 selected.
    bar_.ModifyFlags(CSideBarCtrl::kAnimateFolders, 0);
    bar_.AddFolder(u"F1", 0);
    bar_.AddFolder(u"F2", 0);
    bar_.SetSelFolder(2);
    bar_.RemoveFolder(2);
    EXPECT_EQ(bar_.GetSelFolder(), 1);
    bar_.SetSelFolder(0);
    bar_.RemoveFolder(0);
    EXPECT_EQ(bar_.GetSelFolder(), 0);
    // F2 was removed first, so once folder 0 goes, F1 sits at index 0.
    EXPECT_EQ(bar_.GetFolderText(0), u"F1");
}

TEST_F(SideBarTest, ClickSelectsAndFramesTheItem) {
    Fill(3);
    // Each animation phase lasts 200 ms of clock_.
    bar_.SetAnimationTickCount(200);
    const QPoint on = bar_.GetIconRect(1).center();
    QTest::mouseClick(&bar_, Qt::LeftButton, {}, on);
    EXPECT_EQ(bar_.GetSelItem(), 1);
    ASSERT_FALSE(recorder_.messages.empty());
    EXPECT_EQ(recorder_.messages.back().wParam, WPARAM(CSideBarCtrl::kItemClicked));
    EXPECT_EQ(recorder_.messages.back().lParam, 1);
    QTest::mouseMove(&bar_, on);
    EXPECT_EQ(bar_.HoverItem(), -1) << "the selected item takes no hover frame";
    QTest::mouseMove(&bar_, bar_.GetIconRect(2).center());
    EXPECT_EQ(bar_.HoverItem(), 2);

    // The sunken frame round the selected icon.
    const QRect frame = bar_.GetIconRect(1).adjusted(-1, -1, 1, 1);
    const QImage shot = bar_.grab().toImage();
    // Dark grey three pixels in from the top-left corner of the frame, which lies one pixel
    // outside the icon.
    EXPECT_EQ(shot.pixelColor(frame.topLeft() + QPoint(3, 0)), QColor(64, 64, 64));

    // The animation cycles through 12 phases (-1 .. 10).
    std::vector<int> phases;
    // Each 200 ms tick advances the phase by one and wraps from 10 to -1, so thirteen ticks cover
    // the whole cycle and step back to 1.
    for (int i = 0; i < 13; ++i) {
        win::AdvanceClock(clock_, 200);
        phases.push_back(bar_.AnimationPhase());
    }
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, 0, 1}));
}

TEST_F(SideBarTest, DragsMoveItemsWhenTheOwnerAccepts) {
    struct Case {
        int from;
        int to;  // item index, or -1 for below the last item
        LRESULT answer;
        std::vector<WString> order;
        bool notified;
    };
    const std::vector<WString> start = {u"stu0", u"stu1", u"stu2", u"stu3", u"stu4"};
    // Items land before the target: moving stu1 onto stu4 puts it at index 3, and -1 drops it
    // after the last. A refusing owner still hears the drop but the order stays; dropping an item
    // onto itself sends nothing.
    const Case cases[] = {
        {1, 4, 1, {u"stu0", u"stu2", u"stu3", u"stu1", u"stu4"}, true},
        {1, -1, 1, {u"stu0", u"stu2", u"stu3", u"stu4", u"stu1"}, true},
        {3, 0, 1, {u"stu3", u"stu0", u"stu1", u"stu2", u"stu4"}, true},
        {1, 4, 0, start, true},
        {2, 2, 1, start, false},
    };
    // Sets the drag flag for all the cases below.
    bar_.ModifyFlags(0, CSideBarCtrl::kDragItems);
    for (const Case& c : cases) {
        // Clears the items but keeps the folder, so Fill adds five fresh items for each case.
        bar_.RemoveFolderItems();
        Fill(5);
        recorder_.messages.clear();
        answer_ = c.answer;
        const QPoint from = bar_.GetIconRect(c.from).center();
        const QPoint to = c.to >= 0 ? bar_.GetIconRect(c.to).center()
                                    : QPoint(50, bar_.GetItemRect(4).bottom() + 20);
        const QPoint away(bar_.width() - 3, from.y());  // off every item: the drag starts
        QTest::mousePress(&bar_, Qt::LeftButton, {}, from);
        QTest::mouseMove(&bar_, away);
        EXPECT_TRUE(bar_.IsDragging());
        QTest::mouseMove(&bar_, to);
        // The mark is the target index, or the item count (5) when the pointer is below the last
        // item.
        EXPECT_EQ(bar_.DragMark(), c.to >= 0 ? c.to : 5);
        QTest::mouseRelease(&bar_, Qt::LeftButton, {}, to);
        EXPECT_EQ(Labels(), c.order) << c.from << "->" << c.to;
        // Only the last message counts, and it must be the drop notification.
        const bool sent = !recorder_.messages.empty() && recorder_.messages.back().wParam == CSideBarCtrl::kItemDropped;
        EXPECT_EQ(sent, c.notified);
        EXPECT_EQ(bar_.DragMark(), -1);
    }
    // Without the drag flag (as the seat layout creates it) nothing moves.
    bar_.ModifyFlags(CSideBarCtrl::kDragItems, 0);
    recorder_.messages.clear();
    QTest::mousePress(&bar_, Qt::LeftButton, {}, bar_.GetIconRect(1).center());
    QTest::mouseMove(&bar_, QPoint(bar_.width() - 3, bar_.GetIconRect(1).center().y()));
    EXPECT_FALSE(bar_.IsDragging());
    QTest::mouseRelease(&bar_, Qt::LeftButton, {}, bar_.GetIconRect(4).center());
    EXPECT_TRUE(recorder_.messages.empty());
    EXPECT_EQ(Labels(), start);
}

TEST_F(SideBarTest, DownArrowRepeatsUntilTheLastItemShows) {
    Fill(30);
    // Thirty items overflow the area, so only the down arrow shows at first.
    ASSERT_TRUE(bar_.DownArrowShown());
    EXPECT_FALSE(bar_.UpArrowShown());
    const QPoint arrow = bar_.DownArrowRect().center();
    QTest::mousePress(&bar_, Qt::LeftButton, {}, arrow);
    int ticks = 0;
    // Holding the arrow scrolls one item per 300 ms tick; the 40-tick cap ends the loop if the
    // arrow never hides.
    while (bar_.DownArrowShown() && ticks < 40) {
        win::AdvanceClock(clock_, 300);
        ++ticks;
        EXPECT_EQ(bar_.FirstVisibleItem(), ticks);
    }
    EXPECT_FALSE(bar_.DownArrowShown());
    const int first = bar_.FirstVisibleItem();
    // Three more periods with the button still held: scrolling has stopped at the bottom.
    win::AdvanceClock(clock_, 900);
    EXPECT_EQ(bar_.FirstVisibleItem(), first) << "the loop ended at the bottom";
    QTest::mouseRelease(&bar_, Qt::LeftButton, {}, arrow);
    // Once the list has scrolled, the up arrow shows.
    EXPECT_TRUE(bar_.UpArrowShown());
}

TEST_F(SideBarTest, ContextMenuEntriesAndTranslation) {
    TempDir folder;
    OverrideProgramFolder(folder.Str());
    {
        // The language file names Deutsch as the default and translates only large icon, so the
        // other entries keep their English text.
        std::ofstream(folder.Str() + "language.ini")
            << "[Language]\nDefault=Deutsch\n[Deutsch]\nlarge icon=Grosse Symbole\n";
    }
    Fill(2);
    struct Case {
        DWORD flags;
        int kind;
        int index;
        std::vector<QString> texts;
    };
    // With no hit, only the two view entries appear. An item or folder hit adds a separator (empty
    // text) and whichever remove and rename entries the flags allow.
    const Case cases[] = {
        {0x3FC, CSideBarCtrl::kHitNone, -1, {"small icon", "Grosse Symbole"}},
        {0x3FC, CSideBarCtrl::kHitItem, 1, {"small icon", "Grosse Symbole", "", "remove item", "raname item"}},
        {0x3FC, CSideBarCtrl::kHitFolder, 0, {"small icon", "Grosse Symbole", "", "remove item", "raname item"}},
        {0x3EC, CSideBarCtrl::kHitFolder, 0, {"small icon", "Grosse Symbole", "", "raname item"}},
        {0x340, CSideBarCtrl::kHitItem, 1, {"small icon", "Grosse Symbole"}},
    };
    for (const Case& c : cases) {
        // Clears the low 16 flag bits and sets the case's flags.
        bar_.ModifyFlags(0xFFFF, c.flags);
        auto menu = bar_.BuildContextMenu(c.kind, c.index);
        std::vector<QString> texts;
        for (QAction* a : menu->actions()) texts.push_back(a->text());
        EXPECT_EQ(texts, c.texts) << c.kind;
        // Large-icon view: "small icon" enabled, "large icon" disabled.
        EXPECT_TRUE(menu->actions()[0]->isEnabled());
        EXPECT_FALSE(menu->actions()[1]->isEnabled());
        EXPECT_FALSE(menu->LoadToolbar(128)) << "the program has no toolbar resource";
    }
    // Remove through the menu's command.
    bar_.BuildContextMenu(CSideBarCtrl::kHitItem, 0);
    bar_.OnCommand(CSideBarCtrl::kCmdRemove);
    EXPECT_EQ(Labels(), (std::vector<WString>{u"stu1"}));
    // Switching to small icons swaps which view entry is enabled.
    bar_.OnCommand(CSideBarCtrl::kCmdSmallIcon);
    EXPECT_TRUE(bar_.IsSmallIconView());
    auto menu = bar_.BuildContextMenu(CSideBarCtrl::kHitNone, -1);
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    OverrideProgramFolder("");
}

TEST_F(SideBarTest, RenameAsksTheOwner) {
    Fill(2);
    // Both editing flags are set so StartRename works on items and on folders.
    bar_.ModifyFlags(0, CSideBarCtrl::kEditItems | CSideBarCtrl::kEditFolders);
    struct Case {
        int kind;
        LRESULT answer;
        Qt::Key end;
        bool notified;
        WString label;
    };
    // Return with a reply of 1 renames; with a reply of 0 the owner is told but the text stays;
    // Escape sends nothing.
    const Case cases[] = {
        {CSideBarEdit::kKindItem, 1, Qt::Key_Return, true, u"Renamed"},
        {CSideBarEdit::kKindItem, 0, Qt::Key_Return, true, u"stu1"},
        {CSideBarEdit::kKindItem, 1, Qt::Key_Escape, false, u"stu1"},
        {CSideBarEdit::kKindFolder, 1, Qt::Key_Return, true, u"Renamed"},
    };
    for (const Case& c : cases) {
        // Texts are reset so each case starts from stu1 and OnLine.
        bar_.SetItemText(1, u"stu1");
        bar_.SetFolderText(0, u"OnLine");
        recorder_.messages.clear();
        answer_ = c.answer;
        bar_.StartRename(c.kind, c.kind == CSideBarEdit::kKindItem ? 1 : 0);
        ASSERT_NE(bar_.RenameEditor(), nullptr);
        CSideBarEdit* editor = bar_.RenameEditor();
        editor->setText("Renamed");
        QTest::keyClick(editor, c.end);
        // Lets queued events run before the owner's messages are checked.
        QApplication::processEvents();
        EXPECT_EQ(!recorder_.messages.empty(), c.notified);
        if (c.kind == CSideBarEdit::kKindItem) {
            EXPECT_EQ(bar_.GetItemText(1), c.label);
            if (c.notified) EXPECT_EQ(recorder_.messages.back().wParam, WPARAM(CSideBarCtrl::kItemRenamed));
        } else {
            EXPECT_EQ(bar_.GetFolderText(0), c.label);
            EXPECT_EQ(recorder_.messages.back().wParam, WPARAM(CSideBarCtrl::kFolderRenamed));
        }
    }
    // An empty text sends nothing.
    recorder_.messages.clear();
    // Renaming item 0 to an empty text stops before the owner is asked.
    bar_.StartRename(CSideBarEdit::kKindItem, 0);
    bar_.RenameEditor()->clear();
    QTest::keyClick(bar_.RenameEditor(), Qt::Key_Return);
    EXPECT_TRUE(recorder_.messages.empty());
}

TEST_F(SideBarTest, Screenshot) {
    bar_.AddFolder(u"OnLine", 0);
    bar_.InsertItem(0, -1, u"ALL", 0, 0);
    for (auto name : {u"Alice", u"Bob", u"Carol", u"Dave"}) bar_.InsertItem(0, -1, name, 2, 1);
    // Clicks Bob (index 2) so the shots show a selected item, first in large icons and then in
    // small ones.
    QTest::mouseClick(&bar_, Qt::LeftButton, {}, bar_.GetIconRect(2).center());
    EXPECT_TRUE(widgettest::SaveShot(bar_, "side-bar"));
    bar_.SetSmallIconView(true);
    EXPECT_TRUE(widgettest::SaveShot(bar_, "side-bar-small-icons"));
}

}  // namespace
