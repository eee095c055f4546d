// A controller in the student role, as the other end of the protocol: the
// late-join record, the formats, and what each command word does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "ControllerFixture.h"
#include "platform/ini/Profile.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/MediaPackets.h"
#include "ui/skin/SkinPanel.h"
#include "ui/skin/SkinTypes.h"

using namespace classroom;

namespace {

// These tests run a controller in the student role, with every packet delivered as if from the
// teacher at the second address of hosts_. Word sends a bare command word, and Record builds a
// complete late-join record for a given address. Effects are read from the lesson controller's
// state, the skin panel's controls and switches, the fakes' log and fields, the host's recorded
// moves and skins, and dll.ini. The talk test also needs a program directory given through the
// environment and reads a call log written by the audio library.
class ControllerStudent : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        // If the base fixture skipped the test, no controller is made and own_ and teacher_ stay
        // 0.
        if (IsSkipped()) return;
        Make(Role::Student);
        own_ = ctrl_->LessonCtrl().OwnAddress();
        teacher_ = Ip(hosts_->Address(1));
    }
    void Word(CommandWord word) { Deliver(StudentCommandPacket(word), teacher_); }
    // The skin returns a BOOL, so it is compared against FALSE rather than read as bool.
    bool Enabled(const char16_t* name) { return ctrl_->SkinPanel()->Skin().IsControlEnabled(name) != FALSE; }

    // The record targets the given station with teach mode 102 and identical master and slave
    // formats. It opens the master on a file range from 10,000,000 to 20,000,000 with audio sent
    // and grabbed, and carries the PC07/Ann login entry.
    LateJoin Record(std::uint32_t address) {
        LateJoin record;
        record.address = address;
        record.teachMode = 102;
        record.master.length = 60'000'000;  // 6 s
        record.master.format.channels = 1;
        record.slave = record.master;
        StepRecord step;
        step.masterActive = 1;
        step.masterAction = action::kOpen;
        step.masterStart = 10'000'000;
        step.masterStop = 20'000'000;
        step.masterCast.playFile = 1;
        step.masterCast.sendAudio = 1;
        step.masterCast.grabAudio = 1;
        step.slaveActive = 1;
        step.slaveAction = action::kOpen;
        record.step = step.Bytes();
        record.entry.computerName = u"PC07";
        record.entry.displayName = u"Ann";
        return record;
    }

    std::uint32_t own_ = 0;
    std::uint32_t teacher_ = 0;
};

TEST_F(ControllerStudent, TheFirstLateJoinRecordTakesUpTheLesson) {
    // Addressed to own_, so the record is taken as this station's own.
    Deliver(LateJoinPacket(Record(own_)), teacher_);
    EXPECT_TRUE(Probe().LateJoinDone());
    EXPECT_TRUE(ctrl_->LessonCtrl().IsLoggedIn());
    EXPECT_EQ(ctrl_->LessonCtrl().GetState(), ClassState::InClass);
    EXPECT_EQ(ctrl_->LessonCtrl().GetMode(), TeachMode::Material);
    EXPECT_EQ(ctrl_->LessonCtrl().GetStationState(), StationState::Recording);
    // The lead is the master length in milliseconds: 60,000,000 / 10,000 = 6000.
    EXPECT_EQ(master_->recordLeadMs, 6000.f);
    // The open step is built as a receiving graph, then its range plays at once.
    EXPECT_EQ(master_->cast.recvFile, 1);
    EXPECT_EQ(master_->cast.playFile, 0);
    EXPECT_EQ(master_->cast.File(), ctrl_->MasterTrackPath());
    ASSERT_EQ(master_->played.size(), 1u);
    EXPECT_EQ(master_->played[0], (std::pair<std::int64_t, std::int64_t>{10'000'000, 20'000'000}));
    EXPECT_EQ(slave_->cast.captureAudio, 1) << "the student's own voice";
    EXPECT_EQ(slave_->cast.audioPort, kStudentAudioPort);
    // What 10026 would bring is taken from the record.
    EXPECT_EQ(ctrl_->LessonCtrl().DisplayName(), u"Ann");
    // Once the record has logged the student in, Quit is disabled.
    EXPECT_FALSE(Enabled(u"Quit"));

    const std::size_t logged = log_.size();
    Deliver(LateJoinPacket(Record(own_)), teacher_);
    // The log size staying the same shows that nothing ran for the second record.
    EXPECT_EQ(log_.size(), logged) << "a second late-join record is ignored";
}

TEST_F(ControllerStudent, FormatsStartTheRecordingOnlyWhenNotPrepared) {
    RecordFormat master;
    master.length = 30'000'000;
    Deliver(FormatsPacket(master, master), teacher_);
    EXPECT_EQ(ctrl_->LessonCtrl().GetStationState(), StationState::Recording);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "master.StartRecordFile"), 1);
    // A second formats packet while already recording does not start another recording file.
    Deliver(FormatsPacket(master, master), teacher_);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "master.StartRecordFile"), 1);
    Word(CommandWord::Reset);
    EXPECT_EQ(ctrl_->LessonCtrl().GetStationState(), StationState::NotPrepared);
    // After Reset the station waits for formats again, and the next formats packet ends that wait.
    EXPECT_TRUE(Probe().WaitingForFormats());
    Deliver(FormatsPacket(master, master), teacher_);
    EXPECT_FALSE(Probe().WaitingForFormats());
}

TEST_F(ControllerStudent, CommandWordsChangeModeClassAndControls) {
    struct Case {
        CommandWord word;
        TeachMode mode;
        ClassState state;
    };
    // The rows run in order and build on one another, since each word changes only the mode or
    // only the class state. ClassPaused, for example, keeps Material from the row before.
    for (const Case& c : {Case{CommandWord::TeachModeLive, TeachMode::Live, ClassState::AfterClass}, Case{CommandWord::InClass, TeachMode::Live, ClassState::InClass},
                          Case{CommandWord::TeachModeMaterial, TeachMode::Material, ClassState::InClass}, Case{CommandWord::ClassPaused, TeachMode::Material, ClassState::Paused},
                          Case{CommandWord::TeachModeNone, TeachMode::None, ClassState::Paused}, Case{CommandWord::AfterClass, TeachMode::None, ClassState::AfterClass}}) {
        Word(c.word);
        EXPECT_EQ(ctrl_->LessonCtrl().GetMode(), c.mode) << ToU32(c.word);
        EXPECT_EQ(ctrl_->LessonCtrl().GetState(), c.state) << ToU32(c.word);
    }
    Word(CommandWord::ModeRepeatRead);
    EXPECT_TRUE(ctrl_->SkinPanel()->GetSwitch(u"RepeatRead"));

    // A login state for own_ + 1 leaves Quit enabled. One for own_ disables Quit and takes the
    // display name.
    Deliver(LoginStatePacket(own_ + 1, {u"X", u"Other", 0}), teacher_);
    EXPECT_TRUE(Enabled(u"Quit")) << "another station's login state";
    Deliver(LoginStatePacket(own_, {u"PC07", u"Ann", 0}), teacher_);
    EXPECT_FALSE(Enabled(u"Quit"));
    EXPECT_EQ(ctrl_->LessonCtrl().DisplayName(), u"Ann");
    Word(CommandWord::EnableQuit);
    EXPECT_TRUE(Enabled(u"Quit"));

    // The test expects argument 101 to give shape 3 and argument 7 to give shape 1.
    Deliver(CommandArgPacket(CommandWord::WindowShape, 101), teacher_);
    EXPECT_EQ(ctrl_->SkinPanel()->CurrentShape(), 3);
    Deliver(CommandArgPacket(CommandWord::WindowShape, 7), teacher_);
    EXPECT_EQ(ctrl_->SkinPanel()->CurrentShape(), 1);

    Word(CommandWord::Pause);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "master.Pause"), 1);
    // Sending FullScreenOff while already out of full screen must leave it off.
    master_->fullScreen = false;
    Word(CommandWord::FullScreenOff);
    EXPECT_FALSE(master_->fullScreen) << "504 only leaves full screen";
    Word(CommandWord::FullScreenOn);
    EXPECT_TRUE(master_->fullScreen);
    Word(CommandWord::AutoOpenSlaveMedia);
    EXPECT_EQ(ctrl_->LessonCtrl().Settings().autoOpenSlaveMedia, 1);
}

// AutoOpenSlaveMedia lives in one place: what the teacher's word or a
// dropped file sets is what the quit writes to dll.ini.
TEST_F(ControllerStudent, AutoOpenSlaveMediaSurvivesTheQuit) {
    const std::string ini = folder_.Str() + "dll.ini";
    // Quit is clicked, the posted end is pumped and the quit must have finished, which writes
    // AutoOpenSlaveMedia to dll.ini.
    auto quit = [&] {
        Run([&] {
            win::SendMessage(ctrl_->Hwnd(), WM_SKIN_NOTIFY, SKIN_EVENT_CLICK, reinterpret_cast<LPARAM>(u"Quit"));
        });
        win::PumpMessages();
        ASSERT_TRUE(ctrl_->IsQuitFinished());
    };
    EXPECT_EQ(ctrl_->LessonCtrl().Settings().autoOpenSlaveMedia, 0);
    Word(CommandWord::AutoOpenSlaveMedia);
    quit();
    EXPECT_EQ(ini::ReadInt(ini, u"Setting", u"AutoOpenSlaveMedia", -1), 1);

    // Read back at the next start; a dropped file switches it off again.
    ctrl_.reset();
    Make(Role::Student);
    ASSERT_EQ(ctrl_->LessonCtrl().Settings().autoOpenSlaveMedia, 1);
    ctrl_->LessonCtrl().Settings().autoOpenSlaveMedia = 0;
    quit();
    EXPECT_EQ(ini::ReadInt(ini, u"Setting", u"AutoOpenSlaveMedia", -1), 0);
}

TEST_F(ControllerStudent, SettingsWordsWriteTheSettingsFile) {
    const std::string ini = folder_.Str() + "dll.ini";
    // The second of the five directories is empty, so StudentSaveDir is not written and reads back
    // as "unset".
    Deliver(DirectoriesPacket({u"c:\\Open", u"", u"c:\\Tmp", u"c:\\Ftp", u"c:\\Collect"}), teacher_);
    EXPECT_EQ(ini::ReadString(ini, u"Setting", u"StudentOpenDir", u"", 260), u"c:\\Open");
    EXPECT_EQ(ini::ReadString(ini, u"Setting", u"CollectDir", u"", 260), u"c:\\Collect");
    EXPECT_EQ(ini::ReadString(ini, u"Setting", u"StudentSaveDir", u"unset", 260), u"unset") << "empty ones are skipped";

    // A negative x is stored as 0. The next packet with 0 300 then matches and does not move the
    // window again.
    Deliver(WindowPosPacket(-20, 300), teacher_);
    EXPECT_EQ(ini::ReadString(ini, u"Setting", u"WindowStartPos", u"", 64), u"0 300");
    Deliver(WindowPosPacket(0, 300), teacher_);
    EXPECT_EQ(host_.moves.size(), 1u) << "an unchanged position does not move the window";

    ctrl_->LessonCtrl().SetClassState(ClassState::InClass);
    LanguageBlock language;
    language.name = u"Deutsch";
    // A nonempty language name reloads the skin once and moves the class to AfterClass.
    Deliver(LanguagePacket(language), teacher_);
    ASSERT_EQ(host_.skins.size(), 1u);
    EXPECT_EQ(host_.skins[0], u"Deutsch");
    EXPECT_EQ(ctrl_->LessonCtrl().GetState(), ClassState::AfterClass);
    Deliver(LanguagePacket(LanguageBlock{}), teacher_);
    EXPECT_EQ(host_.skins.size(), 1u) << "an empty name changes nothing";
}

TEST_F(ControllerStudent, CloseWordEndsTheStudentOnce) {
    Word(CommandWord::CloseStation);
    EXPECT_TRUE(ctrl_->IsClosing());
    // A second close word while closing does not add another end of quit.
    Word(CommandWord::CloseStation);
    win::PumpMessages();
    EXPECT_EQ(host_.quits, 1);
}

}  // namespace

// The talk commands reach the talk engine beside the program: 10006 closes,
// listens to the talk group and starts (the first close finds no library
// loaded yet: only creating loads it); a repeat of the listen pair is
// ignored; 10007 closes.
TEST_F(ControllerStudent, TalkCommandsDriveTheTalkEngine) {
    // LX_PROGRAM_DIR must name the directory holding audio.so, which is copied into the
    // controller's folder. LX_OUTSIDE_LOG is set only around the three packets, so the library's
    // call log covers just them.
    const char* programDir = std::getenv("LX_PROGRAM_DIR");
    ASSERT_NE(programDir, nullptr);
    std::filesystem::copy_file(std::string(programDir) + "/audio.so", folder_.File("audio.so"));
    const std::string log = folder_.File("outside.log");
    setenv("LX_OUTSIDE_LOG", log.c_str(), 1);

    // Two identical listen commands, then a close. The log must show one create-and-listen, one
    // start and one close.
    Deliver(TalkCommandPacket(CommandWord::TalkListen, 33554433, 14089), teacher_);
    Deliver(TalkCommandPacket(CommandWord::TalkListen, 33554433, 14089), teacher_);
    Deliver(TalkCommandPacket(CommandWord::TalkClose, 33554438, 14089), teacher_);
    unsetenv("LX_OUTSIDE_LOG");

    std::vector<std::string> calls;
    std::istringstream lines(ReadFile(log));
    // Each line is cut at " ->", and each call must begin with its expected text, checked with
    // rfind at position 0.
    for (std::string line; std::getline(lines, line);) calls.push_back(line.substr(0, line.find(" ->")));
    const std::vector<std::string> expected = {"audio AudioCreate_ListenFrom 236.2.1.44 7000",
                                               "audio AudioStart", "audio AudioClose"};
    ASSERT_EQ(calls.size(), expected.size()) << ReadFile(log);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(calls[i].rfind(expected[i], 0), 0u) << calls[i];
}
