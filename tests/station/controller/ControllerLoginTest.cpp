// The teacher's packet dispatcher: logins with their answers, the roster and
// the companion program, logouts and monitoring, chat lines, and no effect
// after Quit.
#include <gtest/gtest.h>

#include "ControllerFixture.h"
#include "platform/ini/Profile.h"
#include "platform/ipc/NamedMutex.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/ItemPackets.h"

using namespace classroom;

namespace {

// These tests drive a teacher-role controller through the shared fixture. Make builds it, Login
// and Deliver feed it incoming packets, Run executes a lambda and returns the packets sent during
// it, and Advance moves the timers forward. Each test counts the sent packets by type and by the
// command word at body offset 8, then checks the seat layout and what the fake host recorded as
// broadcasts and chat lines. The loop test shares one controller across its cases, so each
// iteration sets the lesson state before it logs in and kills the wave-resend timer afterwards.
class ControllerLogin : public ControllerFixture {};

// What a login gets, by the logged-in byte and the lesson state.
TEST_F(ControllerLogin, LoginAnswersByLessonState) {
    // Each row gives the expected number of packets of each kind sent in answer to one login, and
    // says whether one resend period later the wave-resend counter must have risen.
    struct Case {
        const char* what;
        std::uint8_t loggedIn;
        StationState station;
        ClassState classState;
        TeachMode mode;
        int replies;     // 102
        int lateJoins;   // 104
        int loginStates; // 10026
        bool waveResend;
    };
    const Case cases[] = {
        {"no lesson", 0, StationState::NotPrepared, ClassState::InClass, TeachMode::None, 1, 0, 0, false},
        {"already logged in", 1, StationState::NotPrepared, ClassState::InClass, TeachMode::None, 0, 0, 0, false},
        {"material lesson", 0, StationState::Recording, ClassState::InClass, TeachMode::Material, 0, 1, 1, true},
        {"live lesson", 0, StationState::Recording, ClassState::InClass, TeachMode::Live, 0, 1, 1, false},
        {"recording without a source", 0, StationState::Recording, ClassState::InClass, TeachMode::None, 1, 0, 0, false},
        {"after class", 0, StationState::Recording, ClassState::AfterClass, TeachMode::Material, 1, 0, 0, false},
    };
    // All rows use one controller, so "already logged in" comes only from the byte in the login
    // packet, never from a station the controller saw earlier.
    Make();
    std::uint32_t next = Ip("10.2.0.1");
    for (const Case& c : cases) {
        Run([&] {
            ctrl_->LessonCtrl().SetStationState(c.station);
            ctrl_->LessonCtrl().SetClassState(c.classState);
            ctrl_->LessonCtrl().SetTeachMode(c.mode);
        });
        const std::uint32_t ip = next++;
        auto sent = Run([&] { Login(ip, "PC" + std::to_string(ip & 0xFF), c.loggedIn); });
        EXPECT_EQ(CountPackets(sent, kTypeControl, kCmdLoginReply), c.replies) << c.what;
        EXPECT_EQ(CountPackets(sent, kTypeControl, kCmdLateJoin), c.lateJoins) << c.what;
        EXPECT_EQ(CountPackets(sent, kTypeCommand, ToU32(CommandWord::LoginState)), c.loginStates) << c.what;
        for (const auto& p : sent) {
            // Any reply must target only the station that logged in and carry 1 in the accept
            // field at offset 16. In the "already logged in" row no reply exists, so this check
            // does not run.
            if (p.Type() == kTypeControl && p.BodyU32(8) == kCmdLoginReply) {
                EXPECT_EQ(p.Targets(), std::vector<std::uint32_t>{ip}) << c.what;
                EXPECT_EQ(p.BodyU32(16), 1u) << "accepted: " << c.what;
            }
        }
        // Whatever answer is sent, the student is entered as online and answered in every row.
        auto student = ctrl_->SeatLayout().FindStudent(ip);
        ASSERT_TRUE(student) << c.what;
        EXPECT_EQ(student->online, 1);
        EXPECT_EQ(student->state, kStudentAnswered);
        // The counter is sampled before exactly one resend period passes, so only a timer started
        // by this login can raise it. Only the material row expects that.
        const int before = Probe().WaveResendCounter();
        Advance(CLangMachine::kWaveResendPeriodMs);
        EXPECT_EQ(Probe().WaveResendCounter() > before, c.waveResend) << c.what;
        // Killing the timer inside Run keeps a material row's resends from raising the counter in
        // the next row.
        Run([&] { win::KillTimer(ctrl_->Hwnd(), CLangMachine::kTimerWaveResend); });
    }
}

TEST_F(ControllerLogin, AFullSeatLayoutRefusesTheLogin) {
    Make();
    // This fills the layout to kMaxStudents from address 0x0A030000 upward, a range that cannot
    // clash with the 10.4 address of the late login.
    for (int i = 0; i < CSeatLayoutDlg::kMaxStudents; ++i) ctrl_->SeatLayout().AddStudent(0x0A030000u + i, u"S");
    auto sent = Run([&] { Login(Ip("10.4.0.1"), "LATE"); });
    ASSERT_EQ(CountPackets(sent, kTypeControl, kCmdLoginReply), 1);
    for (const auto& p : sent) {
        // A refusal is still exactly one reply, with 0 in the accept field, and no seat entry is
        // made.
        if (p.BodyU32(8) == kCmdLoginReply) {
            EXPECT_EQ(p.BodyU32(16), 0u) << "refused";
        }
    }
    EXPECT_FALSE(ctrl_->SeatLayout().FindStudent(Ip("10.4.0.1")));
}

// With the companion program holding "QUORVEL" the roster of public.ini
// names the students; an unknown student is announced to the companion once.
TEST_F(ControllerLogin, RosterNamesAndTheCompanionBroadcast) {
    // The roster lists "pc07" while the login sends "PC07", yet the reply is expected to carry
    // "Ann", so the name lookup must ignore case.
    WriteFile(folder_.Str() + "public.ini",
              "[StuInfo]\nCount=2\n[StuComputerName]\nStu0=pc07\nStu1=PC08\n[StuName]\nStu0=Ann\nStu1=Bob\n");
    // The mutex is held before Make because the roster is expected to be loaded right after
    // construction. The next test shows that without the mutex it is not loaded.
    ipc::NamedMutex companion;
    ASSERT_EQ(companion.Create("QUORVEL", true), ipc::MutexOpen::Created);
    Make();
    ASSERT_TRUE(ctrl_->SeatLayout().IsRosterLoaded());

    auto sent = Run([&] { Login(Ip("10.5.0.7"), "PC07"); });
    ASSERT_EQ(CountPackets(sent, kTypeControl, kCmdLoginReply), 1);
    for (const auto& p : sent) {
        if (p.BodyU32(8) != kCmdLoginReply) continue;
        const auto body = p.Body();
        // The reply payload starts 12 bytes into the body, after the fields read through BodyU32,
        // and holds the roster entry sent back to the student.
        auto reply = ReadLoginReply(std::span(body).subspan(12));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->entry.computerName, u"PC07");
        EXPECT_EQ(reply->entry.displayName, u"Ann");
    }
    // A name found in the roster sends nothing to the companion.
    EXPECT_TRUE(host_.broadcasts.empty());
    EXPECT_EQ(ctrl_->SeatLayout().FindStudent(Ip("10.5.0.7"))->displayName, u"Ann");

    // PC09 is not in the roster. One registered-message broadcast goes out with the student's
    // address as its lParam, and the shown name falls back to the computer name.
    Login(Ip("10.5.0.9"), "PC09");
    ASSERT_EQ(host_.broadcasts.size(), 1u);
    EXPECT_EQ(host_.broadcasts[0].msg, win::RegisterWindowMessage(u"DLLTOQUORVEL"));
    EXPECT_EQ(static_cast<std::uint32_t>(host_.broadcasts[0].l), Ip("10.5.0.9"));
    EXPECT_EQ(ctrl_->SeatLayout().FindStudent(Ip("10.5.0.9"))->displayName, u"PC09");

    // Chat lines show the roster name of their sender; the teacher relays them.
    ChatBlock chat{Ip("10.5.0.7"), u"PC07: hello\r\n"};
    // The "PC07:" prefix is replaced by the roster name in the shown line, and the line is relayed
    // as one items packet carrying the chat command.
    auto relayed = Run([&] { Deliver(ChatPacket(chat), Ip("10.5.0.7")); });
    ASSERT_EQ(host_.chat.size(), 1u);
    EXPECT_EQ(host_.chat[0], u"Ann: hello\r\n");
    EXPECT_EQ(CountPackets(relayed, kTypeItems, kCmdChat), 1);
    Deliver(ChatPacket({Ip("10.5.0.9"), u"PC11: who\r\n"}), Ip("10.5.0.9"));
    EXPECT_EQ(host_.chat.back(), u"PC11: who\r\n") << "a name not in the roster stays";
    // The third line comes from the station's own address, so the shown count stays at two.
    Deliver(ChatPacket({ctrl_->LessonCtrl().OwnAddress(), u"Teacher: mine\r\n"}), ctrl_->LessonCtrl().OwnAddress());
    EXPECT_EQ(host_.chat.size(), 2u) << "the station's own line is not shown";
}

TEST_F(ControllerLogin, WithoutTheCompanionPublicIniIsNotRead) {
    WriteFile(folder_.Str() + "public.ini", "[StuInfo]\nCount=1\n[StuComputerName]\nStu0=PC07\n[StuName]\nStu0=Ann\n");
    Make();
    EXPECT_FALSE(ctrl_->SeatLayout().IsRosterLoaded());
    Login(Ip("10.5.0.7"), "PC07");
    EXPECT_EQ(ctrl_->SeatLayout().FindStudent(Ip("10.5.0.7"))->displayName, u"PC07");
    EXPECT_TRUE(host_.broadcasts.empty());
}

// Chat text from the network ends at its terminator and within the block.
TEST_F(ControllerLogin, ChatTextIsBoundedAndTerminated) {
    Make();
    // The chat body is built by hand: a 4-byte sender address, then kTextChars UTF-16 'x' units
    // with no terminator, which makes 4 + 2·kTextChars bytes. The reader has to stop at the end of
    // the block.
    std::vector<std::uint8_t> args(4 + 2 * ChatBlock::kTextChars, 0);
    StoreU32(args.data(), Ip("10.6.0.1"));
    for (std::size_t i = 0; i < ChatBlock::kTextChars; ++i) StoreU16(args.data() + 4 + 2 * i, u'x');
    ByteWriter w = BeginBody(kMagicItems, kCmdChat);
    w.Bytes(args);
    OutPacket packet = MakePacket(kTypeItems, w, 1);
    Deliver(packet, Ip("10.6.0.1"));
    // Either outcome passes: the unterminated line is dropped, or it is shown cut to at most
    // kTextChars - 1 characters.
    ASSERT_LE(host_.chat.size(), 1u);
    if (!host_.chat.empty()) {
        EXPECT_LE(host_.chat[0].size(), ChatBlock::kTextChars - 1);
    }

    // Text after the embedded NUL must not reach the host.
    ChatBlock early{Ip("10.6.0.1"), WString(u"hi") + u'\0' + u"hidden"};
    Deliver(ChatPacket(early), Ip("10.6.0.1"));
    ASSERT_FALSE(host_.chat.empty());
    EXPECT_EQ(host_.chat.back(), u"hi");
}

// When the monitored student leaves during class, the first remaining one is
// monitored; with nobody left, the whole class (8080).
TEST_F(ControllerLogin, LogoutOfTheMonitoredStudentMovesTheMonitor) {
    Make();
    // a logs in before b, so once a leaves, b is the first remaining student.
    const std::uint32_t a = Ip("10.7.0.1"), b = Ip("10.7.0.2");
    Login(a, "A");
    Login(b, "B");
    // Explain mode is switched on and the monitor is first set to a; the logout handling is
    // exercised under these conditions.
    Run([&] {
        ctrl_->LessonCtrl().SetExplain(true);
        ctrl_->LessonCtrl().SendMonitorSelect(a);
    });
    // This collects, in send order, the address at body offset 12 of every monitor-select control
    // packet in a batch.
    auto monitored = [](const std::vector<SentPacket>& sent) {
        std::vector<std::uint32_t> out;
        for (const auto& p : sent) {
            if (p.Type() == kTypeControl && p.BodyU32(8) == kCmdMonitorSelect) out.push_back(p.BodyU32(12));
        }
        return out;
    };
    EXPECT_EQ(monitored(Run([&] { Deliver(LogoutPacket(a), a); })), std::vector<std::uint32_t>{b});
    EXPECT_EQ(slave_->caption, u"B");
    // With nobody left, the select names kMonitorNobody, and the seat layout is empty.
    EXPECT_EQ(monitored(Run([&] { Deliver(LogoutPacket(b), b); })), std::vector<std::uint32_t>{kMonitorNobody});
    EXPECT_EQ(ctrl_->SeatLayout().GetStudentCount(), 0);
}

TEST_F(ControllerLogin, AfterQuitNoPacketHasAnyEffect) {
    Make();
    // OnQuit is called directly, not through the skin, before any student has logged in.
    ctrl_->OnQuit();
    auto sent = Run([&] { Login(Ip("10.8.0.1"), "LATE"); });
    EXPECT_EQ(CountPackets(sent, kTypeControl, kCmdLoginReply), 0);
    EXPECT_EQ(ctrl_->SeatLayout().GetStudentCount(), 0);
    // Pumping lets any posted work run while the test still owns the controller.
    win::PumpMessages();
}

}  // namespace
