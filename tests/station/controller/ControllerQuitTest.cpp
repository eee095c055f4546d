// Quit and teardown: the question to close the students, the packets of
// each answer, one end of quit however it is reached, and no object
// destroyed while its handler runs.
#include <gtest/gtest.h>

#include "ControllerFixture.h"
#include "platform/ini/Profile.h"
#include "platform/ipc/NamedMutex.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/ItemPackets.h"
#include "ui/skin/SkinTypes.h"

using namespace classroom;

namespace {

// These tests reach quit in three ways: a synchronous skin click on "Quit", a direct Teardown, or
// OnEndSession. boxes_ supplies queued answers to the question box and records what was shown, and
// host_ counts each end of quit. The end of quit is posted, not run inside the click, so tests
// compare host_.quits before and after win::PumpMessages. Log entries from the fakes show how many
// times each player was destroyed, and the close mutex shows whether a quit is running.
class ControllerQuit : public ControllerFixture {
protected:
    // Quit clicked on the skin: the notification the skin engine sends.
    std::vector<SentPacket> ClickQuit() {
        return Run([&] {
            win::SendMessage(ctrl_->Hwnd(), WM_SKIN_NOTIFY, SKIN_EVENT_CLICK, reinterpret_cast<LPARAM>(u"Quit"));
        });
    }
    // This flattens a batch in send order. Command packets give the word at body offset 8 as a
    // positive int, items packets give theirs negated, and other types are dropped, so a notice
    // followed by word 506 reads {-kCmdNotice, 506}.
    std::vector<int> Commands(const std::vector<SentPacket>& sent) {
        std::vector<int> out;
        for (const auto& p : sent) {
            if (p.Type() == kTypeCommand) out.push_back(static_cast<int>(p.BodyU32(8)));
            if (p.Type() == kTypeItems) out.push_back(-static_cast<int>(p.BodyU32(8)));
        }
        return out;
    }
    // This owns the helper window that deletes the controller in
    // TheHostMayDisposeOfTheControllerAtTheEndOfQuit. That test resets it before finishing.
    std::unique_ptr<win::FunctionTarget> deferred_;
};

TEST_F(ControllerQuit, WithoutStudentsNothingIsAskedAndTheStationEnds) {
    Make();
    auto sent = ClickQuit();
    // With no student logged in, no question is asked and no command or items packet goes out.
    EXPECT_EQ(boxes_.Count(), 0u);
    EXPECT_TRUE(Commands(sent).empty());
    EXPECT_TRUE(ctrl_->IsClosing());
    EXPECT_EQ(host_.quits, 0) << "the end of quit waits until the skin's handler returned";
    // Pumping runs the posted end of quit, which counts one quit, finishes the quit, returns the
    // station to NotPrepared and writes dll.ini.
    win::PumpMessages();
    EXPECT_EQ(host_.quits, 1);
    EXPECT_TRUE(ctrl_->IsQuitFinished());
    EXPECT_EQ(ctrl_->LessonCtrl().GetStationState(), StationState::NotPrepared);
    EXPECT_EQ(ini::ReadString(folder_.Str() + "dll.ini", u"Setting", u"BranchCount", u"", 8), u"4");
    // The close mutex is free again.
    ipc::NamedMutex closeMutex;
    // Creating the mutex and getting Created back shows that the controller no longer holds it.
    EXPECT_EQ(closeMutex.Create(CLangMachine::kCloseMutexName, true), ipc::MutexOpen::Created);
}

TEST_F(ControllerQuit, YesClosesTheStudentsWithThreeCommands1001) {
    Make();
    Login(Ip("10.1.0.1"), "A");
    boxes_.QueueAnswer(win::IDYES);
    auto sent = ClickQuit();
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Texts()[0], u"Close students at once?");
    EXPECT_EQ(boxes_.Boxes()[0].type & win::MB_TYPEMASK, win::MB_YESNO);
    EXPECT_EQ(boxes_.Boxes()[0].type & win::MB_ICONMASK, win::MB_ICONQUESTION);
    // Yes sends word 1001 in three packets, each marked with three copies.
    EXPECT_EQ(Commands(sent), (std::vector<int>{1001, 1001, 1001}));
    for (const auto& p : sent) {
        if (p.Type() == kTypeCommand) {
            EXPECT_EQ(p.copies, 3);
        }
    }
}

TEST_F(ControllerQuit, NoSendsTheNoticeTheClassEndAndTheReleaseWords) {
    Make();
    Login(Ip("10.1.0.1"), "A");
    boxes_.QueueAnswer(win::IDNO);
    auto sent = ClickQuit();
    // The expected sequence is the notice, word 506, then five 10001/10003 pairs, twelve entries
    // in all.
    std::vector<int> expected = {-static_cast<int>(kCmdNotice), 506};
    for (int i = 0; i < 5; ++i) {
        expected.push_back(10001);
        expected.push_back(10003);
    }
    // The notice travels on the login channel, the words on the lesson
    // channel; each channel keeps its order.
    std::vector<int> got = Commands(sent);
    // The notice is removed before the order is compared, because only its count of one is fixed,
    // not its place among the lesson words.
    std::vector<int> words(got.begin(), got.end());
    std::erase(words, -static_cast<int>(kCmdNotice));
    std::vector<int> expectedWords(expected.begin() + 1, expected.end());
    EXPECT_EQ(words, expectedWords);
    EXPECT_EQ(std::count(got.begin(), got.end(), -static_cast<int>(kCmdNotice)), 1);
    EXPECT_EQ(ctrl_->LessonCtrl().GetState(), ClassState::AfterClass);
}

// A second Quit, the dialog's teardown afterwards and a repeated teardown:
// one question, one end of quit, Close and Destroy repeatable.
TEST_F(ControllerQuit, EveryWayOutRunsTheQuitOnce) {
    Make();
    Login(Ip("10.1.0.1"), "A");
    boxes_.QueueAnswer(win::IDYES);
    ClickQuit();
    // A second click while closing sends nothing and asks nothing.
    EXPECT_TRUE(Commands(ClickQuit()).empty());
    ctrl_->Teardown();  // before the posted end ran
    ctrl_->Teardown();
    win::PumpMessages();
    EXPECT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(host_.quits, 1);
    // The fakes log each Destroy call, so each player is expected to be destroyed once despite two
    // Teardowns and a click.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "master.Destroy"), 1);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "slave.Destroy"), 1);
}

TEST_F(ControllerQuit, TeardownWithoutQuitAsksAndEndsOnce) {
    Make();
    Login(Ip("10.1.0.1"), "A");
    boxes_.QueueAnswer(win::IDYES);
    // Teardown alone, with no click, is expected to ask the question, send the three 1001 words
    // and end the quit.
    auto sent = RunClosing([&] { ctrl_->Teardown(); });
    EXPECT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(Commands(sent), (std::vector<int>{1001, 1001, 1001}));
    EXPECT_EQ(host_.quits, 1);
    // A later Teardown finds the quit already ended and does not count another.
    ctrl_->Teardown();
    EXPECT_EQ(host_.quits, 1);
}

// The host ends the dialog from its end of quit; the controller goes when
// the event loop is back at the top, not inside its own handler.
TEST_F(ControllerQuit, TheHostMayDisposeOfTheControllerAtTheEndOfQuit) {
    Make();
    bool insideNotify = false;
    bool quitInsideNotify = false;
    // The host's end-of-quit releases ctrl_ and posts a message to a helper window. That window's
    // handler tears the controller down and deletes it on a later pump, outside the skin notify
    // handler.
    host_.onQuit = [&] {
        // This records whether the end of quit ran while SendMessage was still inside the
        // controller's handler.
        quitInsideNotify = insideNotify;
        auto* self = ctrl_.release();
        win::FunctionTarget* later = nullptr;
        later = new win::FunctionTarget([self, &later](UINT, WPARAM, LPARAM) -> LRESULT {
            self->Teardown();
            delete self;
            return 0;
        });
        win::PostMessage(later->Hwnd(), WM_USER, 0, 0);
        deferred_.reset(later);
    };
    insideNotify = true;
    win::SendMessage(ctrl_->Hwnd(), WM_SKIN_NOTIFY, SKIN_EVENT_CLICK, reinterpret_cast<LPARAM>(u"Quit"));
    insideNotify = false;
    // Pumping twice gives both the posted end of quit and the deletion it posts a turn.
    win::PumpMessages();
    win::PumpMessages();
    EXPECT_EQ(host_.quits, 1);
    EXPECT_FALSE(quitInsideNotify);
    EXPECT_EQ(ctrl_, nullptr);
    deferred_.reset();
}

TEST_F(ControllerQuit, AQuitUnderWayElsewhereMakesQuitReturnAtOnce) {
    Make();
    Login(Ip("10.1.0.1"), "A");
    ipc::NamedMutex other;
    // Holding the close mutex here stands for a quit under way elsewhere. The click then asks
    // nothing, does not start closing and ends nothing.
    ASSERT_EQ(other.Create(CLangMachine::kCloseMutexName, true), ipc::MutexOpen::Created);
    ClickQuit();
    win::PumpMessages();
    EXPECT_EQ(boxes_.Count(), 0u);
    EXPECT_FALSE(ctrl_->IsClosing());
    EXPECT_EQ(host_.quits, 0);
}

TEST_F(ControllerQuit, OnlyARealSessionEndLogsOut) {
    Make();
    // OnEndSession(false) returns false, sends no logout and does not close. OnEndSession(true)
    // returns true, sends one logout and starts closing.
    auto asked = Run([&] { EXPECT_FALSE(ctrl_->OnEndSession(false)); });
    EXPECT_EQ(CountPackets(asked, kTypeControl, kCmdLogout), 0);
    EXPECT_FALSE(ctrl_->IsClosing());
    auto ended = Run([&] { EXPECT_TRUE(ctrl_->OnEndSession(true)); });
    EXPECT_EQ(CountPackets(ended, kTypeControl, kCmdLogout), 1);
    EXPECT_TRUE(ctrl_->IsClosing());
}

TEST_F(ControllerQuit, ConstructionUnloadsTheMirrorDriverAndLoadsTheHook) {
    struct Case {
        const char16_t* mirrorSleep;
        int settle;
    };
    // Each case writes MirrorSleep and then builds a controller on its own FakeHost. The settle
    // time is the clamped value: 100 rises to 500, 9000 drops to 4000 and 1200 is kept.
    for (const Case& c : {Case{u"100", 500}, Case{u"9000", 4000}, Case{u"1200", 1200}}) {
        ini::WriteString(folder_.Str() + "dll.ini", u"Setting", u"MirrorSleep", c.mirrorSleep);
        FakeHost host;
        CLangMachine ctrl(&host);
        EXPECT_EQ(host.unloads, 1);
        EXPECT_EQ(host.hookLoads, 1);
        EXPECT_EQ(host.settleMs, c.settle);
    }
}

}  // namespace
