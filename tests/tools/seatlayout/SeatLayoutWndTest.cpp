// The seat layout's panel: "ALL" first and the students sorted by name,
// each item with its own student's id; a click posts the choice; the slide
// out and back in on the timer; the hidden Monitor button; a screenshot with
// students online.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "platform/base/Clock.h"
#include "platform/widgets/QtText.h"
#include "platform/win/Messages.h"
#include "station/protocol/WindowMessages.h"
#include "tools/seatlayout/CSeatLayoutDlg.h"
#include "tools/seatlayout/CSeatLayoutWnd.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/SideBarCtrl.h"

namespace {

struct Posted {
    WPARAM index;
    LPARAM id;
};

class SeatLayoutWndTest : public testing::Test {
protected:
    void SetUp() override {
        Clock::Replace(&clock_);
        data_.SetNotifyWnd(target_.Hwnd());
        data_.SetSlideRect(CRect(300, 50, 1100, 650));
        wnd_.Create(nullptr);
    }
    void TearDown() override { Clock::Replace(nullptr); }
    std::vector<std::pair<std::string, DWORD>> BarItems() {
        win::PumpMessages();
        std::vector<std::pair<std::string, DWORD>> out;
        CSideBarCtrl& bar = wnd_.Bar();
        for (int i = 0; i < bar.GetItemCount(); ++i) out.emplace_back(ToUtf8(bar.GetItemText(i)), bar.GetItemData(i));
        return out;
    }
    // Runs the slide to its end on the manual clock.
    void Slide() {
        wnd_.ToggleSlide();
        win::AdvanceClock(clock_, 100);
        for (int i = 0; i < 40 && wnd_.IsSliding(); ++i) win::AdvanceClock(clock_, 10);
        EXPECT_FALSE(wnd_.IsSliding());
    }

    ManualClock clock_;
    std::vector<Posted> posted_;
    win::FunctionTarget target_{[this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_LM_SEATLAYOUT) posted_.push_back({w, l});
        return 0;
    }};
    CSeatLayoutDlg data_;
    CSeatLayoutWnd wnd_{data_};
};

TEST_F(SeatLayoutWndTest, ItemsSortedWithTheirOwnIds) {
    EXPECT_TRUE(data_.HasWindow());
    EXPECT_EQ(BarItems(), (std::vector<std::pair<std::string, DWORD>>{{"ALL", 0}}));
    data_.AddStudent(0x0A000005, u"Carol");
    data_.AddStudent(0x0A000003, u"Bob");
    data_.AddStudent(0x0A000004, u"Alice");
    data_.AddStudent(0x0A000006, u"Bob");  // a second Bob keeps its own id
    EXPECT_EQ(BarItems(), (std::vector<std::pair<std::string, DWORD>>{
                              {"ALL", 0}, {"Alice", 0x0A000004}, {"Bob", 0x0A000003}, {"Bob", 0x0A000006}, {"Carol", 0x0A000005}}));

    // Choosing the second Bob posts its own id; "ALL" posts 0; no item, nothing.
    wnd_.ChooseItem(3);
    wnd_.ChooseItem(0);
    wnd_.ChooseItem(9);
    win::PumpMessages();
    ASSERT_EQ(posted_.size(), 2u);
    EXPECT_EQ(posted_[0].index, 3u);
    EXPECT_EQ(posted_[0].id, 0x0A000006);
    EXPECT_EQ(posted_[1].index, 0u);
    EXPECT_EQ(posted_[1].id, 0);

    // A logout rebuilds; a second login of a listed id changes nothing.
    data_.RemoveStudent(0x0A000003);
    const int rebuilds = data_.RebuildCount();
    data_.StudentOnline(0x0A000005, u"Carol");
    EXPECT_EQ(data_.RebuildCount(), rebuilds);
    EXPECT_EQ(BarItems().size(), 4u);
}

TEST_F(SeatLayoutWndTest, ClickOnTheBarPostsTheChoice) {
    data_.AddStudent(0x0A000007, u"Dora");
    win::PumpMessages();
    Slide();
    CSideBarCtrl& bar = wnd_.Bar();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.GetIconRect(1).center());
    win::PumpMessages();
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].index, 1u);
    EXPECT_EQ(posted_[0].id, 0x0A000007);

    // Monitor ticked posts the last chosen item; unticked posts "ALL".
    posted_.clear();
    wnd_.Button(CSeatLayoutWnd::kTutorship).SetCheck(1);
    wnd_.OnMonitor(true);
    EXPECT_EQ(wnd_.Button(CSeatLayoutWnd::kTutorship).GetCheck(), 0);
    wnd_.OnMonitor(false);
    win::PumpMessages();
    ASSERT_EQ(posted_.size(), 2u);
    EXPECT_EQ(posted_[0].id, 0x0A000007);
    EXPECT_EQ(posted_[1].index, 0u);
    Slide();
}

TEST_F(SeatLayoutWndTest, SlidesOutBesideTheOwnerAndBack) {
    struct Case {
        CRect owner;
        int outX;  // where the panel stops when out
    };
    // Room on the left: the panel leaves the owner's left edge leftwards;
    // otherwise rightwards (28 steps of 4 pixels).
    const Case cases[] = {{CRect(300, 50, 1100, 650), 300 - 112}, {CRect(40, 20, 840, 620), 40 + 112}};
    for (const Case& c : cases) {
        data_.SetSlideRect(c.owner);
        EXPECT_FALSE(wnd_.IsOut());
        wnd_.ToggleSlide();
        EXPECT_TRUE(wnd_.IsSliding());
        win::AdvanceClock(clock_, 100);
        EXPECT_TRUE(wnd_.isVisible());
        EXPECT_EQ(wnd_.geometry().size(), QSize(112, 600));
        int steps = 1;
        while (wnd_.IsSliding() && steps < 60) {
            win::AdvanceClock(clock_, 10);
            ++steps;
        }
        EXPECT_EQ(steps, 28) << "28 steps of 4 pixels";
        EXPECT_EQ(wnd_.x(), c.outX);
        EXPECT_EQ(wnd_.y(), c.owner.top);
        data_.ToggleSlide();  // as the controller does
        win::AdvanceClock(clock_, 100);
        for (int i = 0; i < 60 && wnd_.IsSliding(); ++i) win::AdvanceClock(clock_, 10);
        EXPECT_FALSE(wnd_.isVisible());
        EXPECT_FALSE(wnd_.IsOut());
    }
}

TEST_F(SeatLayoutWndTest, ScreenshotWithStudentsOnline) {
    data_.SetTitle(u"OnLine");
    for (auto [id, name] : std::vector<std::pair<std::uint32_t, const char16_t*>>{
             {0x0A000011, u"Wang Fang"}, {0x0A000012, u"Li Lei"}, {0x0A000013, u"Han Meimei"}, {0x0A000014, u"Zhang Wei"}}) {
        data_.AddStudent(id, name);
    }
    win::PumpMessages();
    Slide();
    wnd_.ChooseItem(2);
    const char* build = std::getenv("LX_BUILD_DIR");
    const std::string folder = std::string(build != nullptr ? build : ".") + "/artifacts";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(wnd_.grab().save(QString::fromStdString(folder + "/seat-layout.png")));
    EXPECT_EQ(ToUtf8(wnd_.Bar().GetFolderText(0)), "OnLine");
}

}  // namespace
