// The teacher's step handler on the players, the end of a step, opening a
// path handed over at start, and the reset.
#include <gtest/gtest.h>

#include "ControllerFixture.h"
#include "platform/ini/Profile.h"
#include "station/controller/MediaFlags.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/MediaPackets.h"

using namespace classroom;

namespace {

// These tests feed the teacher controller step records through synchronous WM_LM_STEP messages
// that carry a StepRecord pointer, and player notifications tagged with kMasterPlayerId. The
// effects are read from the fakes' call log, from master_ fields and from Probe. StartLesson puts
// the station into a lesson of the given mode; without it a step builds nothing. Timer-driven
// opening and Reset are checked through dll.ini and the packets sent.
class ControllerSteps : public ControllerFixture {};

// A file cast opens only with its play range; the record sent to the
// students carries the media types the master probed.
TEST_F(ControllerSteps, AFileCastWaitsForItsRangeAndTheStudentsGetTheProbedTypes) {
    Make();
    StartLesson(TeachMode::Material);
    // The probed type blocks are filled with recognizable bytes so the outgoing record can be
    // checked, and noVideoSender leaves the master without a video stream to send.
    master_->audioType.fill(0xA1);
    master_->videoType.fill(0xB2);
    master_->noVideoSender = true;

    StepRecord open;
    open.masterActive = 1;
    open.masterAction = action::kOpen;
    open.masterCast.playFile = 1;
    open.masterCast.sendAudio = 1;
    open.masterCast.sendVideo = 1;
    // An open step that plays a file probes the formats at once but keeps the request and builds
    // no graph until a play range arrives.
    auto sent = Run([&] { win::SendMessage(ctrl_->Hwnd(), WM_LM_STEP, 0, reinterpret_cast<LPARAM>(&open)); });
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "master.ProbeCastFormats"), 1);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "master.BuildCastGraph"), 0) << "deferred";
    EXPECT_TRUE(Probe().DeferredFileCast());
    int records = 0;
    for (const auto& p : sent) {
        if (p.Type() != kTypeStep) continue;
        ++records;
        const auto body = p.Body();
        // The step record follows 8 bytes of body header.
        auto record = StepRecord::Parse(std::span(body).subspan(8));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->audioType[0], 0xA1);
        EXPECT_EQ(record->videoType[kVideoTypeBlockSize - 1], 0xB2);
        // The students hear of the streams that come only.
        EXPECT_EQ(record->masterCast.sendAudio, 1);
        // The request asked for video, but with no video sender the record tells the students
        // audio only.
        EXPECT_EQ(record->masterCast.sendVideo, 0);
    }
    EXPECT_EQ(records, 1);

    // The play step gives the range. It builds the graph from the kept open request and plays from
    // 5,000,000.
    StepRecord play;
    play.masterActive = 1;
    play.masterAction = action::kPlay;
    play.masterStart = 5'000'000;
    play.masterStop = 9'000'000;
    win::SendMessage(ctrl_->Hwnd(), WM_LM_STEP, 0, reinterpret_cast<LPARAM>(&play));
    EXPECT_FALSE(Probe().DeferredFileCast());
    ASSERT_EQ(master_->played.size(), 1u);
    EXPECT_EQ(master_->played[0].first, 5'000'000);
    EXPECT_EQ(master_->cast.playFile, 1) << "built from the kept request";
}

TEST_F(ControllerSteps, StepsRunOnlyWhileRecording) {
    Make();
    StepRecord open;
    open.masterActive = 1;
    open.masterAction = action::kOpen;
    auto sent = Run([&] { win::SendMessage(ctrl_->Hwnd(), WM_LM_STEP, 0, reinterpret_cast<LPARAM>(&open)); });
    // With no lesson started, the open step builds no graph and sends no step packet.
    EXPECT_TRUE(log_.empty() || std::count(log_.begin(), log_.end(), "master.BuildCastGraph") == 0);
    for (const auto& p : sent) EXPECT_NE(p.Type(), kTypeStep);
}

TEST_F(ControllerSteps, ThePlayEndOfTheLastStepStopsThePlayers) {
    Make();
    master_->atEnd = false;
    // A graph event for the master does not release it while it is not at its end.
    win::SendMessage(ctrl_->Hwnd(), WM_LM_GRAPHEVENT, 0, kMasterPlayerId);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "master.ReleaseGraph"), 0) << "not at its end yet";
    master_->atEnd = true;
    win::SendMessage(ctrl_->Hwnd(), WM_LM_GRAPHEVENT, 0, kMasterPlayerId);
    // Once the master is at its end and no further step is queued, it is stopped.
    EXPECT_GE(std::count(log_.begin(), log_.end(), "master.StopPlay"), 1) << "nothing queued: Stop";
}

TEST_F(ControllerSteps, APlayEndCountsOnlyWhileItsPlayerPlays) {
    Make();
    master_->playState = 1;  // stopped (or released) before the message arrived
    win::SendMessage(ctrl_->Hwnd(), WM_LM_PLAYEND, 0, kMasterPlayerId);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "master.ReleaseGraph"), 0);
    // Only when playState equals kPlayStatePlaying does the play end release the graph.
    master_->playState = kPlayStatePlaying;
    win::SendMessage(ctrl_->Hwnd(), WM_LM_PLAYEND, 0, kMasterPlayerId);
    EXPECT_GE(std::count(log_.begin(), log_.end(), "master.ReleaseGraph"), 1);
}

TEST_F(ControllerSteps, OpenMediaEmptiesTheStoredPathAndTellsTheStudents) {
    const std::string ini = folder_.Str() + "dll.ini";
    Make();
    StartLesson(TeachMode::Material);
    // The path is written after Make, so it is only picked up when the timer fires within the 1500
    // ms advance. The key is then emptied, not removed, since reading it gives "" and not "unset".
    ini::WriteString(ini, u"Setting", u"OpenMedia", u"c:\\lessons\\missing.mp3");
    ctrl_->StartOpenMediaTimer();
    auto sent = Advance(1500);
    EXPECT_EQ(ini::ReadString(ini, u"Setting", u"OpenMedia", u"unset", 260), u"");
    EXPECT_EQ(CountPackets(sent, kTypeCommand, ToU32(CommandWord::OpenMedia)), 1);
    // The media name is the file part of the path, even though the file does not exist.
    EXPECT_EQ(ctrl_->CurrentMediaName(), u"missing.mp3");
}

// The media windows refuse a full screen to sound-only material: the flag
// follows every opened file by its extension.
TEST_F(ControllerSteps, OpenedMaterialIsSoundOnlyByItsExtension) {
    Make();
    // The cases cover extensions in any letter case, only the last extension counting (.wav.avi is
    // video), a dot in a directory name and a path with no extension.
    const struct {
        const char16_t* path;
        bool audioOnly;
    } cases[] = {
        {u"c:\\lessons\\unit1.MP3", true},       {u"/data/lesson.wav", true},
        {u"/data/film.avi", false},                 {u"/data/talk.wav.avi", false},
        {u"/data/lessons.mp3/readme", false},        {u"/data/noext", false},
        {u"c:\\lessons\\song.Wav", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        // The flag is preset to the opposite value, so each case proves that OpenMedia wrote it.
        g_bAudioOnlyMaterial = !c.audioOnly;
        ctrl_->OpenMedia(c.path);
        EXPECT_EQ(g_bAudioOnlyMaterial.load(), c.audioOnly);
    }
}

TEST_F(ControllerSteps, ResetReturnsTheStationToNotPrepared) {
    Make();
    StartLesson(TeachMode::Material);
    // The nonzero length lets the test see that Reset clears the master format.
    Probe().MasterFormat().length = 5;
    auto sent = Run([&] { ctrl_->Reset(); });
    // Reset sends word 1004 once, closes the master's media and returns the station to
    // NotPrepared.
    EXPECT_EQ(CountPackets(sent, kTypeCommand, 1004), 1);
    EXPECT_EQ(ctrl_->LessonCtrl().GetStationState(), StationState::NotPrepared);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "master.CloseMedia"), 1);
    EXPECT_EQ(Probe().MasterFormat().length, 0);
}

}  // namespace
