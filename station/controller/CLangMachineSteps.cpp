// Exercise steps on the two players: the teacher's step handler, a
// student's step packet, the end of a step, the next item and the
// notifications of the waveform and the seat layout.
#include <chrono>
#include <thread>

#include "platform/base/DebugLog.h"
#include "platform/ini/Profile.h"
#include "station/common/Translation.h"
#include "station/controller/CLangMachine.h"
#include "ui/skin/SkinPanel.h"
#include "ui/status/WorkStateLed.h"
#include "ui/skin/SkinCommands.h"

namespace {

// Blocks the calling thread for the given milliseconds. Zero or a negative value returns at once.
void Pause(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// True only when the player's active flag is set and its action is the wanted one. An inactive
// player never matches, whatever its action field holds.
bool Active(std::uint8_t active, std::int32_t playerAction, std::int32_t wanted) {
    return active != 0 && playerAction == wanted;
}

}  // namespace

// Gives the status window the step names and the current step index, then blanks its title and its
// current-operation text. Without a status window it does nothing.
void CLangMachine::ShowStepNames() {
    if (!status_->HasWindow()) return;
    status_->SetOperateList(&lesson_.StepNames(), lesson_.StepIndex());
    status_->SetOperateTitle(u"");
    status_->SetCurOperate(FALSE, u"", 0);
}

// The lead-in of a step that plays a range on a receiving or capturing
// player: BeepMotionDelayTime ms, shown as 0 .. 100 when a player captures.
void CLangMachine::StepWait(bool progress) {
    // The delay comes from ControllerSettings, which clamps it to 0 .. 500 ms, so zero turns the
    // lead-in off.
    const int delay = settings_.beepMotionDelayTime;
    if (delay <= 0) return;
    if (!progress || !status_->HasWindow()) {
        Pause(delay);
        return;
    }
    // Eleven updates show 0, 10, ... 100, and a pause of delay / 10 follows each one. For example,
    // 500 ms gives 50 ms pauses and 550 ms in all. A delay under 10 ms gives pauses of 0 and no
    // wait at all.
    for (int i = 0; i <= 10; ++i) {
        status_->SetCurOperate(TRUE, FormatW("%d", i * 10), i * 10);
        Pause(delay / 10);
    }
}

// Runs only while the station records. In class the record goes to the students at most once, and
// the player work follows. An opening master step is sent before the local build. A play step is
// sent before the lead-in wait. Any other non-stop step is sent before the players act. A stop
// step is sent last, after OnStop.
void CLangMachine::OnStep(StepRecord& record) {
    if (lesson_.GetStationState() != StationState::Recording) return;
    IMediaWindow* master = Master();
    IMediaWindow* slave = Slave();
    const bool masterOn = record.masterActive != 0;
    const bool slaveOn = record.slaveActive != 0;

    // An opening step clears both players' cast requests and drops any deferred file cast. Without
    // this, a later play step could build a stale deferred step.
    if (record.Opens()) {
        for (IMediaWindow* player : {master, slave}) {
            if (player != nullptr) player->ClearCastRequest();
        }
        deferredCast_ = false;
    }
    ShowStepNames();

    const bool inClass = lesson_.GetState() == ClassState::InClass;
    bool sent = false;
    // In class, an opening master step first sends the running step codes. It then probes the
    // master's cast formats, so the audio and video type blocks travel inside the record. The
    // pause (dispatchEventSleep, at least 600 ms) gives students time before the local graph is
    // built.
    if (inClass && Active(record.masterActive, record.masterAction, action::kOpen)) {
        lesson_.SendStepList(lesson_.RunningCodes());
        if (master != nullptr) {
            master->ProbeCastFormats(record.masterCast);
            record.audioType = master->AudioTypeBlock();
            record.videoType = master->VideoTypeBlock();
        }
        lesson_.SendStepRecord(record);
        sent = true;
        Pause(settings_.dispatchEventSleep);
    }

    const bool plays = Active(record.masterActive, record.masterAction, action::kPlay) ||
                       Active(record.slaveActive, record.slaveAction, action::kPlay);
    auto hearsAudio = [](IMediaWindow* p) {
        return p != nullptr && (p->GetCastRequest().captureAudio != 0 || p->GetCastRequest().recvAudio != 0);
    };
    auto capturesAudio = [](IMediaWindow* p) { return p != nullptr && p->GetCastRequest().captureAudio != 0; };
    // The lead-in runs only outside explain mode, on a play step where some player captures or
    // receives audio. A master play step is sent first, so students start their own lead-in at
    // about the same time.
    if (!lesson_.IsExplaining() && plays && (hearsAudio(master) || hearsAudio(slave))) {
        if (inClass && !sent && Active(record.masterActive, record.masterAction, action::kPlay)) {
            lesson_.SendStepRecord(record);
            sent = true;
        }
        // The progress display appears only when one of the players captures audio.
        StepWait(capturesAudio(master) || capturesAudio(slave));
    }

    const bool opensOrStops = Active(record.masterActive, record.masterAction, action::kOpen) ||
                              Active(record.slaveActive, record.slaveAction, action::kOpen) ||
                              Active(record.masterActive, record.masterAction, action::kStop) ||
                              Active(record.slaveActive, record.slaveAction, action::kStop);
    // An open or a stop on either player releases both graphs, so a new build never meets an old
    // graph.
    if (opensOrStops) {
        for (IMediaWindow* player : {master, slave}) {
            if (player != nullptr) player->ReleaseGraph();
        }
    }
    const bool stops = Active(record.masterActive, record.masterAction, action::kStop) ||
                       Active(record.slaveActive, record.slaveAction, action::kStop);
    // Only stop records remain unsent after this point. They go out at the end of the method.
    if (inClass && !sent && !stops) {
        lesson_.SendStepRecord(record);
        sent = true;
    }

    if (masterOn && master != nullptr) {
        switch (record.masterAction) {
        case action::kOpen:
            // Out of class the master builds at once. In class, a cast that plays a file is parked
            // in deferredStep_ and built at the next play step, with that step's range.
            if (!inClass) {
                master->BuildCastGraph(record.masterCast);
            } else if (record.masterCast.playFile != 0) {
                // A file cast waits for its play range.
                deferredStep_ = record;
                deferredCast_ = true;
            } else {
                master->BuildCastGraph(record.masterCast);
            }
            break;
        case action::kPlay:
            // The deferred build takes the play step's start and stop, then plays like any other
            // step. The flag is cleared so that the build happens once.
            if (deferredCast_) {
                deferredStep_.masterStart = record.masterStart;
                deferredStep_.masterStop = record.masterStop;
                master->BuildCastGraph(deferredStep_.masterCast);
                deferredCast_ = false;
            }
            master->PlayGraph(record.masterStart, record.masterStop);
            break;
        // Each player that stops calls OnStop, so a record that stops both calls it twice.
        case action::kStop: OnStop(); break;
        default: break;
        }
    }
    if (slaveOn && slave != nullptr) {
        switch (record.slaveAction) {
        case action::kOpen:
            // The slave keeps post-stop off only when the master opens in the same record.
            slave->SetPostStop(!(masterOn && record.masterAction == action::kOpen));
            slave->BuildCastGraph(record.slaveCast);
            break;
        case action::kPlay: slave->PlayGraph(record.slaveStart, record.slaveStop); break;
        case action::kStop: OnStop(); break;
        default: break;
        }
    }
    // Reached only by in-class stop records, which are sent after the players have stopped.
    if (inClass && !sent) lesson_.SendStepRecord(record);
}

// The record is taken by value because its casts are rewritten before the players use them.
void CLangMachine::OnStepPacket(StepRecord record) {
    if (lesson_.GetStationState() != StationState::Recording) return;
    IMediaWindow* master = Master();
    IMediaWindow* slave = Slave();
    // An opening step releases and clears both players, drops any deferred cast and leaves explain
    // mode. The master branch below may enter explain mode again.
    if (record.Opens()) {
        for (IMediaWindow* player : {master, slave}) {
            if (player == nullptr) continue;
            player->ReleaseGraph();
            player->ClearCastRequest();
        }
        deferredCast_ = false;
        lesson_.SetExplain(false);
    }
    ShowStepNames();

    const bool plays = Active(record.masterActive, record.masterAction, action::kPlay) ||
                       Active(record.slaveActive, record.slaveAction, action::kPlay);
    auto hearsAudio = [](IMediaWindow* p) {
        return p != nullptr && (p->GetCastRequest().captureAudio != 0 || p->GetCastRequest().recvAudio != 0);
    };
    if (plays && (hearsAudio(master) || hearsAudio(slave))) {
        // Unlike the teacher's side, only a capturing slave shows progress.
        StepWait(slave != nullptr && slave->GetCastRequest().captureAudio != 0);
    }

    if (record.masterActive != 0 && master != nullptr) {
        switch (record.masterAction) {
        case action::kOpen: {
            // The teacher's type blocks are set before the build, so the receiving graph matches
            // the sent formats.
            master->SetTypeBlocks(record.audioType, record.videoType);
            // What the teacher sends, this station receives.
            CastRequest cast = record.masterCast;
            cast.recvAudio = cast.captureAudio;
            cast.recvVideo = cast.captureVideo;
            cast.recvFile = cast.playFile;
            cast.captureAudio = 0;
            cast.captureVideo = 0;
            cast.playFile = 0;
            cast.captureToAvi = 0;
            cast.SetFile(masterTrack_);
            record.masterCast = cast;
            // A received file is also kept as the deferred step, yet the graph is still built at
            // once here.
            if (cast.recvFile != 0) {
                deferredStep_ = record;
                deferredCast_ = true;
            }
            // A cast without grabAudio puts the station in explain mode, which OnSeatLayoutMsg
            // requires.
            if (cast.grabAudio == 0) lesson_.SetExplain(true);
            master->BuildCastGraph(cast);
            break;
        }
        case action::kPlay: master->PlayGraph(record.masterStart, record.masterStop); break;
        case action::kStop: OnStop(); break;
        default: break;
        }
    }
    if (record.slaveActive != 0 && slave != nullptr) {
        switch (record.slaveAction) {
        case action::kOpen: {
            CastRequest cast = record.slaveCast;
            // With a file, the slave plays its own track and sends nothing. Otherwise it captures
            // only the microphone and sends only audio, on kStudentAudioPort.
            if (cast.playFile != 0) {
                cast.SetFile(slaveTrack_);
                cast.sendAudio = 0;
                cast.sendVideo = 0;
            } else {
                // The student's own voice goes to the teacher.
                cast.captureAudio = 1;
                cast.captureVideo = 0;
                cast.playFile = 0;
                cast.recvAudio = 0;
                cast.recvVideo = 0;
                cast.recvFile = 0;
                cast.sendAudio = 1;
                cast.sendVideo = 0;
                cast.audioPort = kStudentAudioPort;
            }
            slave->SetPostStop(false);
            slave->BuildCastGraph(cast);
            // Audio leaves the station only while this student is selected.
            slave->EnableAudioSend(lesson_.IsSelected());
            break;
        }
        case action::kPlay: slave->PlayGraph(record.slaveStart, record.slaveStop); break;
        case action::kStop: OnStop(); break;
        default: break;
        }
    }
}

// Unknown player ids, and events where CheckPlayEnd gives 0, are ignored. The end of the master's
// run also leaves both full-screen modes before the step ends.
void CLangMachine::OnGraphEvent(int player) {
    IMediaWindow* window = player == kMasterPlayerId ? Master() : player == kSlavePlayerId ? Slave() : nullptr;
    if (window == nullptr || window->CheckPlayEnd() == 0) return;
    if (player == kMasterPlayerId) {
        if (IsOn(skin::name::MyFullScreen)) Switch(skin::name::MyFullScreen, false);
        if (IsOn(skin::name::ClientFullScreen)) Switch(skin::name::ClientFullScreen, false);
    }
    EndStep(player);
}

void CLangMachine::OnPlayEnd(int player) {
    if (player != kMasterPlayerId && player != kSlavePlayerId) return;
    // The end of a run that was stopped or released meanwhile is stale.
    IMediaWindow* window = player == kMasterPlayerId ? Master() : Slave();
    // A missing window still ends the step. An existing window ends it only while it is playing.
    if (window != nullptr && window->PlayState() != kPlayStatePlaying) return;
    EndStep(player);
}

// In either exam mode, the end of the master's run only advances the step. Otherwise the run tries
// the next step, then the next item, and stops when neither remains, nonzero meaning one was
// started.
void CLangMachine::EndStep(int player) {
    IMediaWindow* window = player == kMasterPlayerId ? Master() : Slave();
    if (window != nullptr) window->ReleaseGraph();
    if (player == kMasterPlayerId && (IsOn(skin::name::ExamAll) || IsOn(skin::name::ExamOne))) {
        // The exam run goes on with its next group once its feature is there.
        lesson_.NextStep();
        return;
    }
    if (lesson_.NextStep() != 0) return;
    if (lesson_.NextItem() != 0) return;
    OnStop();
}

// The item is marked on both players, and the master's play state goes out with flag 1.
void CLangMachine::OnNextItem(int item) {
    for (IMediaWindow* player : {Master(), Slave()}) {
        if (player != nullptr) player->SetCurrentMark(item);
    }
    if (Master() != nullptr) {
        classroom::WavePlayStateBytes state{};
        Master()->GetPlayInfo(state);
        lesson_.SendMediaInfo(state, 1);
    }
    // In follow-read or compare with continuous play, the ranges collapse into one. It runs from
    // the start of the item's range (items count from 1) to the stop of the last range. For
    // example, item 2 of [a,b], [c,d], [e,f] gives [c,f]. An item outside the list leaves the
    // ranges as they are.
    if ((IsOn(skin::name::SynFollowRead) || IsOn(skin::name::SynCompare)) && lesson_.m_bContinuePlay) {
        const std::vector<PlayRange>& ranges = lesson_.PlayRanges();
        const int first = item - 1;
        if (first >= 0 && static_cast<std::size_t>(first) < ranges.size()) {
            lesson_.SetPlayRanges({PlayRange{ranges[static_cast<std::size_t>(first)].start, ranges.back().stop}});
        }
    }
    // The steps restart from the beginning and the first step starts.
    lesson_.StartSteps();
    lesson_.NextStep();

    int volume = ini::ReadInt(DllIni(), u"Audio", u"VolumeMaster", 80);
    // Below 1 becomes 0 and above 99 becomes 100. For example, 0 stays 0 and 150 becomes 100.
    // ReadLayout instead turns 0 into 80.
    volume = volume < 1 ? 0 : volume > 99 ? 100 : volume;
    settings_.volumeMaster = volume;
    if (skin_ != nullptr) {
        // The slider position scales the volume to the slider's maximum, with a maximum of 0 or
        // less taken as 80. For example, maximum 200 at volume 50 gives position 100.
        int track = skin_->GetSliderMax(skin::name::VolumeMaster);
        if (track <= 0) track = 80;
        skin_->SetSliderPos(skin::name::VolumeMaster, track * volume / 100, FALSE);
        ApplyVolumes();
    }
}

// Periodic updates send flag 0. Clicks, selections and new items send 1.
void CLangMachine::OnPlayTick() {
    if (Master() == nullptr) return;
    classroom::WavePlayStateBytes state{};
    Master()->GetPlayInfo(state);
    lesson_.SendMediaInfo(state, 0);
}

// A click also resends the master's full mark list.
void CLangMachine::OnWaveClick() {
    if (Master() == nullptr) return;
    classroom::WavePlayStateBytes state{};
    Master()->GetPlayInfo(state);
    lesson_.SendMediaInfo(state, 1);
    const std::vector<float> marks = Master()->GetMarks();
    lesson_.SendMarkList(marks);
}

void CLangMachine::OnWaveSelChange() {
    if (Master() == nullptr) return;
    classroom::WavePlayStateBytes state{};
    Master()->GetPlayInfo(state);
    lesson_.SendMediaInfo(state, 1);
}

// Outside explain mode this does nothing. A nonzero flag monitors the student and shows their name
// on the slave when the id is found. Zero restores the caption and monitors nobody.
void CLangMachine::OnSeatLayoutMsg(int flag, std::uint32_t id) {
    if (!lesson_.IsExplaining()) return;
    if (flag != 0) {
        if (auto student = seatLayout_->FindStudent(id); student && Slave() != nullptr) Slave()->SetCaption(student->displayName);
        lesson_.SendMonitorSelect(id);
    } else {
        if (Slave() != nullptr) Slave()->SetCaption(GetLangString(u"Seat Layout"));
        lesson_.SendMonitorSelect(classroom::kMonitorNobody);
    }
}

// Mode 0 closes the transfer, modes 1 and 2 open receiving in that mode, and any other mode is
// ignored.
void CLangMachine::OnFileTransferDlg(int mode) {
    if (services_.fileTransfer == nullptr) return;
    if (mode == 0) {
        services_.fileTransfer->Close();
    } else if (mode == 1 || mode == 2) {
        services_.fileTransfer->OpenReceiving(mode);
    }
}
