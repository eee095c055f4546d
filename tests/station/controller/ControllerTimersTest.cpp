// The controller's timers over a manual clock: invitations and the online
// check, the waveform resend, the one-shot delays, the answer collection and
// the reclaim wait.
#include <gtest/gtest.h>

#include "ControllerFixture.h"
#include "platform/ini/Profile.h"
#include "station/common/Translation.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/ItemPackets.h"
#include "station/protocol/MediaPackets.h"
#include "ui/skin/SkinPanel.h"

using namespace classroom;

namespace {

// Adds nothing to ControllerFixture. Judging by the calls, Advance moves the manual clock and
// returns the packets sent meanwhile, while created_ holds those sent during Make.
class ControllerTimers : public ControllerFixture {};

// Trace: one invitation at creation plus one per period for five ticks makes six in all. The sixth
// tick sends none and clears both the timer id and the counter. From then on the online check
// takes over with a 2000 ms period.
TEST_F(ControllerTimers, FiveInvitationsThenTheOnlineCheckEveryTwoSeconds) {
    Make();
    EXPECT_EQ(CountPackets(created_, kTypeControl, kCmdInvite), 1) << "one invitation at creation";
    ASSERT_NE(Probe().InviteTimerId(), 0u);
    for (int tick = 1; tick <= 5; ++tick) {
        auto sent = Advance(CLangMachine::kInvitePeriodMs);
        EXPECT_EQ(CountPackets(sent, kTypeControl, kCmdInvite), 1) << "tick " << tick;
    }
    auto sixth = Advance(CLangMachine::kInvitePeriodMs);
    EXPECT_EQ(CountPackets(sixth, kTypeControl, kCmdInvite), 0) << "the sixth tick hands over";
    EXPECT_EQ(Probe().InviteTimerId(), 0u);
    EXPECT_EQ(Probe().InviteCounter(), 0);
    // Splitting 2000 ms into 1999 and 1 pins the first online-check invitation to exactly 2000 ms
    // after the handover, not a millisecond earlier.
    EXPECT_EQ(CountPackets(Advance(1999), kTypeControl, kCmdInvite), 0);
    EXPECT_EQ(CountPackets(Advance(1), kTypeControl, kCmdInvite), 1) << "timer 8, 2 s later";
    EXPECT_EQ(CountPackets(Advance(2000), kTypeControl, kCmdInvite), 1);
}

// Students answer (or not) the invitations of timer 8; at its sixteenth
// tick those that stayed silent since the third are removed.
TEST_F(ControllerTimers, SilentStudentsLeaveTheOnlineListAtTheSixteenthTick) {
    Make();
    // Six invite periods use up the five invitations and the handover tick, so every later
    // kOnlineCheckPeriodMs step below is one online-check tick.
    Advance(6 * CLangMachine::kInvitePeriodMs);
    const std::uint32_t always = Ip("10.1.0.1"), never = Ip("10.1.0.2"), late = Ip("10.1.0.3"), early = Ip("10.1.0.4");
    // These first logins, without a third argument, seat all four students before the check starts
    // counting answers.
    for (auto [ip, name] : {std::pair{always, "A"}, std::pair{never, "B"}, std::pair{late, "C"}, std::pair{early, "D"}}) {
        Login(ip, name);
    }
    ASSERT_EQ(ctrl_->SeatLayout().GetStudentCount(), 4);
    // Trace: A answers after ticks 1 to 15, C only after tick 5, D only after tick 2, and B never.
    // The break skips answering after tick 16, so that tick judges. A and C answered after the
    // third tick and stay; B and D did not and are removed.
    for (int tick = 1; tick <= 16; ++tick) {
        Advance(CLangMachine::kOnlineCheckPeriodMs);
        if (tick == 16) break;
        Login(always, "A", 1);
        if (tick == 5) Login(late, "C", 1);
        if (tick == 2) Login(early, "D", 1);
    }
    std::vector<std::uint32_t> left;
    for (const auto& s : ctrl_->SeatLayout().Students()) left.push_back(s.id);
    // The comparison is order-sensitive, so it also checks that the survivors keep their login
    // order.
    EXPECT_EQ(left, (std::vector<std::uint32_t>{always, late}));
    EXPECT_EQ(Probe().InviteCounter(), 0) << "a new cycle starts";
}

TEST_F(ControllerTimers, WithoutTheRosterCheckTimerEightSendsAndPrunesNothing) {
    Make();
    // Turning the check off only after the handover isolates timer 8. Twenty ticks, more than the
    // sixteen that prune, then send no invitation and leave the silent student seated.
    EXPECT_TRUE(ctrl_->RosterCheck()) << "set from the start";
    Advance(6 * CLangMachine::kInvitePeriodMs);
    // This student never answers, so with the check on it would be pruned at the sixteenth tick.
    Login(Ip("10.1.0.9"), "S9");
    ctrl_->SetRosterCheck(false);
    for (int tick = 1; tick <= 20; ++tick) {
        EXPECT_EQ(CountPackets(Advance(CLangMachine::kOnlineCheckPeriodMs), kTypeControl, kCmdInvite), 0);
    }
    EXPECT_EQ(ctrl_->SeatLayout().GetStudentCount(), 1);
}

// Runs the resend during a material-mode lesson with a 100-sample envelope and three marks. Each
// of the six periods must carry exactly one waveform piece and one marks packet.
TEST_F(ControllerTimers, WaveResendSendsEnvelopeAndMarksSixTimesThenStops) {
    Make();
    StartLesson(TeachMode::Material);
    master_->envelope.assign(100, 7);
    master_->marks = {0.f, 1000.f, 2500.f};
    ctrl_->StartWaveResendTimer();
    for (int send = 1; send <= 6; ++send) {
        auto sent = Advance(CLangMachine::kWaveResendPeriodMs);
        int pieces = 0, markLists = 0;
        for (const auto& p : sent) {
            // Only media packets whose body starts with kMagicWaveData count as waveform pieces;
            // other media traffic is ignored.
            if (p.Type() == kTypeMedia && p.BodyU32(0) == kMagicWaveData) ++pieces;
            if (p.Type() == kTypeMarks) {
                ++markLists;
                // The value at body offset 8 must equal the three marks set above.
                EXPECT_EQ(p.BodyU32(8), 3u);
            }
        }
        EXPECT_EQ(pieces, 1) << "send " << send;
        EXPECT_EQ(markLists, 1) << "send " << send;
    }
    // Three further periods with no marks packet show that the resend stops after the sixth send
    // rather than merely running late.
    auto after = Advance(3 * CLangMachine::kWaveResendPeriodMs);
    for (const auto& p : after) EXPECT_NE(p.Type(), kTypeMarks);
    EXPECT_EQ(Probe().WaveResendCounter(), 0);
}

// Timer 15 sends the skin as the language and sets the language file.
TEST_F(ControllerTimers, LanguageSyncSendsTheSkinNameAsLanguage) {
    // Each case holds the Skin value written to dll.ini, the name expected in the packet, and the
    // Default expected in the language file.
    struct Case {
        const char16_t* skin;
        const char* sent;
        const char16_t* language;
    };
    Make();
    // Trace: skin "default" is sent as English and stored as English. An empty skin is sent as
    // "default" while the file still gets English. Deutsch is sent and stored unchanged.
    for (const Case& c : {Case{u"default", "English", u"English"}, Case{u"", "default", u"English"},
                          Case{u"Deutsch", "Deutsch", u"Deutsch"}}) {
        ini::WriteString(ProgramFolder() + "dll.ini", u"Setting", u"Skin", c.skin);
        ctrl_->StartLanguageSyncTimer();
        auto sent = Advance(500);
        ASSERT_EQ(CountPackets(sent, kTypeCommand, ToU32(CommandWord::Language)), 1) << c.sent;
        for (const auto& p : sent) {
            if (p.Type() != kTypeCommand || p.BodyU32(8) != ToU32(CommandWord::Language)) continue;
            const auto body = p.Body();
            // The language block follows the 12-byte command header, whose offset 8 holds the
            // command word matched above.
            auto block = ReadLanguage(std::span(body).subspan(12));
            ASSERT_TRUE(block);
            EXPECT_EQ(ToUtf8(block->name), c.sent);
        }
        EXPECT_EQ(ini::ReadString(LanguageFilePath(), u"Language", u"Default", u"", 64), c.language);
        // Each round restarts the timer, and a silent second 500 ms shows it kills itself after
        // one tick.
        EXPECT_EQ(CountPackets(Advance(500), kTypeCommand, ToU32(CommandWord::Language)), 0) << "one-shot";
    }
}

TEST_F(ControllerTimers, DigitEntryComesBackAfterTheBookmarkDelay) {
    // Written before Make so the controller reads it at creation. A value of 3 becomes a 3000 ms
    // delay, checked at 2999 and at 3000 ms.
    ini::WriteInt(folder_.Str() + "dll.ini", u"Setting", u"BookmarkDelayTime", 3);
    Make();
    ctrl_->SetDigitEntry(false);
    ctrl_->StartDigitEntryTimer();
    win::AdvanceClock(clock_, 2999);
    EXPECT_FALSE(ctrl_->DigitEntry());
    win::AdvanceClock(clock_, 1);
    EXPECT_TRUE(ctrl_->DigitEntry());
}

// The one-shot timers that enable a skin control a moment later.
TEST_F(ControllerTimers, OneShotTimersEnableTheirControlOnce) {
    // Each case holds the timer id, its period in ms, the skin control it enables, and the teach
    // mode set before it fires.
    struct Case {
        UINT_PTR id;
        UINT period;
        const char16_t* control;
        TeachMode mode;
    };
    Make();
    CSkin& skin = ctrl_->SkinPanel()->Skin();
    // The Record case sets Live mode first, because timer 16 enables Record only in live teaching.
    // The other two cases run with no mode.
    for (const Case& c : {Case{CLangMachine::kTimerEnableLive, 4000, u"RealTimeTeaching", TeachMode::None},
                          Case{CLangMachine::kTimerEnableRecord, 4000, u"Record", TeachMode::Live},
                          Case{CLangMachine::kTimerEnableInClass, 2000, u"InClass", TeachMode::None}}) {
        ctrl_->LessonCtrl().SetTeachMode(c.mode);
        skin.EnableControl(c.control, FALSE);
        win::SetTimer(ctrl_->Hwnd(), c.id, c.period);
        // Each case checks one millisecond before the period and then the exact period. It then
        // checks three further periods after the control is disabled again, which would catch a
        // repeating timer re-enabling it.
        win::AdvanceClock(clock_, c.period - 1);
        EXPECT_FALSE(skin.IsControlEnabled(c.control)) << ToUtf8(c.control);
        win::AdvanceClock(clock_, 1);
        EXPECT_TRUE(skin.IsControlEnabled(c.control)) << ToUtf8(c.control);
        skin.EnableControl(c.control, FALSE);
        win::AdvanceClock(clock_, 3 * c.period);
        EXPECT_FALSE(skin.IsControlEnabled(c.control)) << "killed after its tick";
    }
}

// Counterpart of the Record case above: in material mode the same tick leaves Record disabled.
TEST_F(ControllerTimers, TimerSixteenEnablesRecordOnlyInLiveTeaching) {
    Make();
    CSkin& skin = ctrl_->SkinPanel()->Skin();
    skin.EnableControl(u"Record", FALSE);
    ctrl_->LessonCtrl().SetTeachMode(TeachMode::Material);
    win::SetTimer(ctrl_->Hwnd(), CLangMachine::kTimerEnableRecord, 4000);
    win::AdvanceClock(clock_, 4000);
    EXPECT_FALSE(skin.IsControlEnabled(u"Record"));
}

// Timer 4 asks one online student per tick that has not delivered, walking
// the students by id: a student who leaves does not make the walk skip the
// next one.
TEST_F(ControllerTimers, CollectionAsksEachWaitingStudentOnceByIdAndEndsFourTicksLater) {
    Make();
    StartLesson(TeachMode::Material);
    const std::uint32_t a = Ip("10.1.0.1"), b = Ip("10.1.0.2"), c = Ip("10.1.0.3"), d = Ip("10.1.0.4");
    for (auto [ip, name] : {std::pair{a, "A"}, std::pair{b, "B"}, std::pair{c, "C"}, std::pair{d, "D"}}) Login(ip, name);
    // B counts as delivered before collection starts, so the walk must pass over B.
    ctrl_->SeatLayout().UpdateStudent(b, [](StudentRecord& r) { r.delivered = 1; });
    Run([&] { ctrl_->StartCollection(); });

    auto asked = [&](const std::vector<SentPacket>& sent) {
        std::vector<std::uint32_t> targets;
        for (const auto& p : sent) {
            if (p.Type() == kTypeCommand && p.BodyU32(8) == ToU32(CommandWord::AnswerSheet)) {
                auto t = p.Targets();
                targets.insert(targets.end(), t.begin(), t.end());
            }
        }
        return targets;
    };
    // Trace: tick 1 asks A, and A then leaves. Tick 2 asks C, since B has delivered, and tick 3
    // asks D. Each ask names a single target.
    EXPECT_EQ(asked(Advance(100)), std::vector<std::uint32_t>{a});
    ctrl_->SeatLayout().RemoveStudent(a);  // the list shifts under the walk
    EXPECT_EQ(asked(Advance(100)), std::vector<std::uint32_t>{c}) << "B delivered already";
    EXPECT_EQ(asked(Advance(100)), std::vector<std::uint32_t>{d});
    // After the last waiting student, three 100 ms ticks leave the collection open. The fourth
    // sets CollectionFinished and clears IsCollecting.
    for (int tick = 1; tick <= 3; ++tick) {
        EXPECT_TRUE(asked(Advance(100)).empty());
        EXPECT_FALSE(ctrl_->CollectionFinished().IsSet()) << tick;
    }
    Advance(100);
    EXPECT_TRUE(ctrl_->CollectionFinished().IsSet()) << "four ticks after the last";
    EXPECT_FALSE(ctrl_->IsCollecting());
}

TEST_F(ControllerTimers, ReclaimWaitEndsWhenEveryStudentAnsweredOrTheTimeRanOut) {
    // Stored as the string "5" and read as seconds, which gives the 5000 ms time-out checked
    // below.
    ini::WriteString(folder_.Str() + "dll.ini", u"Setting", u"ReclaimWaitTime", u"5");
    Make();
    const std::uint32_t a = Ip("10.1.0.1"), b = Ip("10.1.0.2");
    Login(a, "A");
    Login(b, "B");
    // Delivers a reclaim info packet from the given address as that student's answer; the block
    // carries only the address.
    auto answer = [&](std::uint32_t ip) {
        CollectionBlock block;
        block.address = ip;
        Deliver(ReclaimInfoPacket(ip, block), ip);
    };

    // Nobody answers: the wait ends by time-out, which runs from its start.
    ctrl_->BeginReclaimWait();
    ASSERT_TRUE(ctrl_->IsReclaimWaiting());
    win::AdvanceClock(clock_, 4999);
    EXPECT_FALSE(ctrl_->IsReclaimWaitOver());
    win::AdvanceClock(clock_, 1);
    EXPECT_TRUE(ctrl_->IsReclaimWaitOver());
    // Called once the wait is over. It clears IsReclaimWaiting, so the next BeginReclaimWait
    // starts fresh.
    ctrl_->WaitReclaimReplies();
    EXPECT_FALSE(ctrl_->IsReclaimWaiting());

    // One answer restarts the time-out; the second ends the wait on the next 100-ms tick.
    ctrl_->BeginReclaimWait();
    win::AdvanceClock(clock_, 4000);
    answer(a);
    answer(a);  // a repeat counts once
    win::AdvanceClock(clock_, 4000);
    // At 8000 ms since the start but only 4000 since A's answer, the restarted time-out has not
    // fired, and A's repeat left a single entry.
    EXPECT_FALSE(ctrl_->IsReclaimWaitOver());
    EXPECT_EQ(ctrl_->ReclaimAnswers().size(), 1u);
    answer(b);
    // With both seated students answered, the next 100 ms tick ends the wait long before any
    // time-out.
    win::AdvanceClock(clock_, 100);
    EXPECT_TRUE(ctrl_->IsReclaimWaitOver());
    ctrl_->WaitReclaimReplies();

    // More answers than students (one left meanwhile) end it too.
    ctrl_->BeginReclaimWait();
    answer(a);
    answer(b);
    // Removing B leaves one student against two answers; answers outnumbering students also end
    // the wait on the next tick.
    ctrl_->SeatLayout().RemoveStudent(b);
    win::AdvanceClock(clock_, 100);
    EXPECT_TRUE(ctrl_->IsReclaimWaitOver());
    ctrl_->WaitReclaimReplies();
}

}  // namespace
