// The controller's message entry, its packet dispatcher and the handlers of
// class-room packets at the teacher and, as the other end of the protocol,
// at a student station.
#include <algorithm>

#include "platform/base/DebugLog.h"
#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "platform/ipc/NamedMutex.h"
#include "station/common/PathUtils.h"
#include "station/common/Translation.h"
#include "station/controller/CLangMachine.h"
#include "station/controller/PlayStateFields.h"
#include "station/controller/WireText.h"
#include "station/protocol/ItemPackets.h"
#include "station/protocol/MediaPackets.h"
#include "ui/skin/SkinCommands.h"
#include "ui/skin/SkinPanel.h"
#include "ui/skin/SkinTypes.h"
#include "ui/status/WorkStateLed.h"

// The build fails if the skin notification id and the reserved constant ever differ, because
// WindowProc matches on WM_SKIN_NOTIFY.
static_assert(WM_SKIN_NOTIFY == kSkinNotifyMessageId, "the skin notification keeps its reserved id");

using namespace classroom;

namespace {

// Copies an entry with both name fields cut to kNameChars - 1 characters, so names read from a
// packet fit the fixed-width entry. All other fields are copied as they are.
RosterEntry BoundedEntry(const RosterEntry& entry) {
    RosterEntry out = entry;
    out.computerName = Bounded(entry.computerName, RosterEntry::kNameChars - 1);
    out.displayName = Bounded(entry.displayName, RosterEntry::kNameChars - 1);
    return out;
}

}  // namespace

void CLangMachine::OnAudioFrame(const classroom::ClassPacket& packet) {
    // Types above 10 are not dispatched; the receive thread leaves at once.
    (void)packet;
}

// Every message returns 0, unknown ones included.
LRESULT CLangMachine::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_LM_PACKET:
        // A zero lParam skips the packet, because there is nothing to read.
        if (lParam != 0) OnPacket(PacketFromLParam(lParam));
        return 0;
    case WM_LM_STEP:
        // lParam is dereferenced as a StepRecord, so whoever posts WM_LM_STEP must pass a valid
        // record pointer or 0.
        if (lParam != 0) OnStep(*reinterpret_cast<StepRecord*>(lParam));
        return 0;
    case WM_LM_NEXTITEM: OnNextItem(static_cast<int>(lParam)); return 0;
    case WM_LM_PLAYEND: OnPlayEnd(static_cast<int>(lParam)); return 0;
    case WM_LM_GRAPHEVENT: OnGraphEvent(static_cast<int>(lParam)); return 0;
    case WM_LM_PLAYTICK: OnPlayTick(); return 0;
    case WM_WAVE_CLICK: OnWaveClick(); return 0;
    case WM_WAVE_SELCHANGE: OnWaveSelChange(); return 0;
    // wParam is reduced to 0 or 1 before it reaches OnSeatLayoutMsg.
    case WM_LM_SEATLAYOUT: OnSeatLayoutMsg(wParam != 0 ? 1 : 0, static_cast<std::uint32_t>(lParam)); return 0;
    case WM_LM_FTDIALOG: OnFileTransferDlg(static_cast<int>(lParam)); return 0;
    case WM_LM_FULLSCREEN:
        // The full-screen switch follows the master's actual state. It shows off when there is no
        // master.
        Switch(skin::name::MyFullScreen, Master() != nullptr && Master()->IsFullScreen());
        return 0;
    case WM_SKIN_NOTIFY: {
        // The name is at most 63 characters and valid only during the call.
        WString name;
        if (lParam != 0) {
            const auto* text = reinterpret_cast<const char16_t*>(lParam);
            // Copying stops at a zero character or at skin::kMaxNameChars, whichever comes first,
            // so an unterminated buffer is never read beyond that limit. A zero lParam gives an
            // empty name.
            for (std::size_t i = 0; i < skin::kMaxNameChars && text[i] != 0; ++i) name.push_back(text[i]);
        }
        OnSkinNotify(wParam, name);
        return 0;
    }
    case WM_LM_FINISHQUIT: FinishQuit(); return 0;
    default: return 0;
    }
}

// The commands of the controller itself; the rest of the skin's commands
// belong to the command dispatcher.
void CLangMachine::OnSkinNotify(WPARAM event, WStringView name) {
    // Only click events act, and command indices not listed here are ignored.
    if (event != SKIN_EVENT_CLICK) return;
    switch (skin::CommandIndex(name)) {
    case 0: OnHelp(); break;
    case 1: OnMini(); break;
    case 2: OnQuit(); break;
    case 3: OnListStudents(); break;
    case 21: OnStop(); break;
    case 60:
    // Both volume commands apply all volumes the same way.
    case 61: ApplyVolumes(); break;
    default: break;
    }
}

void CLangMachine::OnPacket(const ClassPacket& packet) {
    // Once closing has been set, for example by CloseStation, every packet is dropped.
    if (lesson_.IsClosing()) return;
    const std::span<const std::uint8_t> body = packet.body;
    switch (packet.type) {
    case kTypeControl:
        // Types 0, 1 and 2 share the command-body layout and differ only in magic. A body with the
        // wrong magic, or one that fails to parse, is dropped.
        if (auto command = ParseCommandBody(body, kMagicControl)) OnControlPacket(packet, command->args, command->command);
        break;
    case kTypeCommand:
        if (auto command = ParseCommandBody(body, kMagicCommand)) OnTeacherCommand(command->command, command->args);
        break;
    case kTypeVolume:
        if (auto command = ParseCommandBody(body, kMagicVolume)) OnVolumePacket(command->command, command->args);
        break;
    case kTypeMedia: OnMediaPacket(body); break;
    case kTypeStep:
        // The raw step bytes are validated first, then decoded into a StepRecord.
        if (auto bytes = ParseStepRecord(body)) OnStepPacket(StepRecord::Read(*bytes));
        break;
    case kTypeFormats: OnFormatsPacket(body); break;
    case kTypeMarks:
        if (auto marks = ParseMarkList(body)) {
            // Both players receive the same mark list.
            for (IMediaWindow* player : {Master(), Slave()}) {
                if (player != nullptr) player->SetMarks(*marks);
            }
        }
        break;
    case kTypeSteps:
        if (auto codes = ParseStepList(body)) lesson_.BuildStepList(*codes);
        break;
    case kTypeItems: OnItemPacket(packet.sender, body); break;
    default: break;  // 3 and 11, 12; type 5 belongs to the exam feature
    }
}

// ---- type 0: login and roster

void CLangMachine::OnControlPacket(const ClassPacket&, std::span<const std::uint8_t> args, std::uint32_t command) {
    // The role decides what happens. The teacher acts only on Login and Logout. A student acts on
    // Invite, LoginReply, MonitorSelect, LateJoin and Logout.
    const bool teacher = role_ == Role::Teacher;
    switch (command) {
    case kCmdInvite:
        if (!teacher) lesson_.Login();
        break;
    case kCmdLogin:
        if (teacher) {
            if (auto login = ReadLoginRequest(args)) OnStudentLogin(login->address, login->loggedIn, login->computerName);
        }
        break;
    case kCmdLoginReply:
        // A reply that is for another address, or that is seen at the teacher, is ignored.
        if (auto reply = ReadLoginReply(args); reply && !teacher && reply->address == lesson_.OwnAddress()) {
            lesson_.OnLoginResult(reply->result);
            const RosterEntry entry = BoundedEntry(reply->entry);
            if (!entry.displayName.empty()) lesson_.SetDisplayName(entry.displayName);
            // A nonzero result disables the same three buttons that EnableQuit turns back on.
            if (reply->result != 0) {
                Enable(skin::name::Quit, false);
                Enable(skin::name::ChatSwitch, false);
                Enable(skin::name::ExamSwitch, false);
            }
        }
        break;
    case kCmdMonitorSelect:
        if (auto address = ReadAddressArg(args); address && !teacher) OnMonitorPacket(*address);
        break;
    case kCmdLateJoin:
        if (auto record = ReadLateJoin(args); record && !teacher) OnLateJoin(*record);
        break;
    case kCmdLogout:
        if (auto address = ReadAddressArg(args)) {
            if (teacher) {
                OnStudentLogout(*address);
            } else {
                lesson_.OnLoginResult(0);
                lesson_.SetClassState(ClassState::AfterClass);
            }
        }
        break;
    default:
        break;
    }
}

void CLangMachine::OnStudentLogin(std::uint32_t address, std::uint8_t loggedIn, const WString& name) {
    // The name is bounded to kNameChars here, while BoundedEntry uses kNameChars - 1.
    const WString computerName = Bounded(name, StudentRecord::kNameChars);
    auto answered = [](StudentRecord& r) { r.state = kStudentAnswered; };
    // For a station that reports itself already logged in, the student is marked online and
    // answered, and the function returns before any reply is sent.
    if (loggedIn == 1) {
        seatLayout_->StudentOnline(address, computerName);
        seatLayout_->UpdateStudent(address, answered);
        return;
    }

    // The roster is asked before the seat layout adds the name to it.
    RosterEntry entry;
    entry.computerName = computerName;
    // A roster match supplies the display name. Otherwise a nonempty roster makes the computer
    // name serve as the display name. With an empty roster, displayName stays empty.
    if (auto display = seatLayout_->RosterName(computerName)) {
        entry.displayName = *display;
    } else if (!seatLayout_->Roster().empty()) {
        ipc::NamedMutex companion;
        // Create reports AlreadyExists when the named mutex is already present. Only then is the
        // registered message broadcast, carrying the student's address. The handle is closed right
        // afterwards in either case.
        if (companion.Create(CSeatLayoutDlg::kMutexName, true) == ipc::MutexOpen::AlreadyExists) {
            if (host_ != nullptr) host_->BroadcastMessage(win::RegisterWindowMessage(kQuorvelMessageName), 0, address);
            DebugLog("controller", "HWND_BROADCAST");
        }
        companion.Close();
        entry.displayName = computerName;
    }

    // A full seat layout refuses the login (result 0) instead of leaving the
    // student waiting for an answer that never comes.
    const bool listed = seatLayout_->AddStudent(address, computerName);
    // A refused student is not marked as answered.
    if (listed) seatLayout_->UpdateStudent(address, answered);
    const std::uint32_t result = listed ? 1 : 0;

    // A lesson runs only with a teaching source: without one the late-join
    // record cannot be sent, so the student gets the ordinary reply.
    const bool lessonRunning = lesson_.GetStationState() == StationState::Recording &&
                               lesson_.GetState() == ClassState::InClass && lesson_.GetMode() != TeachMode::None;
    if (!listed || !lessonRunning) {
        lesson_.SendLoginReply(address, result, entry);
        return;
    }
    WavePlayStateBytes playState{};
    // playState stays zero-filled when there is no master.
    if (Master() != nullptr) Master()->GetPlayInfo(playState);
    lesson_.SendLateJoin(address, &masterFormat_, &slaveFormat_, playState, entry);
    // Only material teaching starts the wave resend timer.
    if (lesson_.GetMode() == TeachMode::Material) StartWaveResendTimer();
    // The login state is still sent, but OnLateJoin also applies it locally from the late-join
    // record.
    lesson_.SendLoginState(address, entry);
}

void CLangMachine::OnStudentLogout(std::uint32_t address) {
    // The monitored check is taken before the removal.
    const bool monitored = lesson_.MonitoredStudent() == address;
    seatLayout_->RemoveStudent(address);
    if (!monitored || lesson_.GetState() != ClassState::InClass) return;
    // When the monitored student leaves during class, monitoring moves to the student in seat 1,
    // or to nobody (0, 0) when the layout is empty.
    if (auto first = seatLayout_->Student(1)) {
        OnSeatLayoutMsg(1, first->id);
    } else {
        OnSeatLayoutMsg(0, 0);
    }
}

void CLangMachine::OnMonitorPacket(std::uint32_t address) {
    DebugLog("controller", "Rec teacher monitor msg");
    lesson_.OnMonitorSelect(address);
    const bool selected = lesson_.IsSelected();
    // Three outcomes follow. Nobody: audio send off, receiver on. This station selected: both on.
    // Another student selected: both off.
    const bool nobody = address == kMonitorNobody;
    if (Slave() != nullptr) Slave()->EnableAudioSend(!nobody && selected);
    if (Master() != nullptr) Master()->SetReceiverActive(nobody || selected);
    if (status_->HasWindow()) {
        status_->SetOperateTitle(u"");
        status_->SetCurOperate(FALSE, u"", 0);
        // The monitor title is set only when this station is selected and the slave's cast
        // captures audio.
        if (selected && Slave() != nullptr && Slave()->GetCastRequest().captureAudio != 0)
            status_->SetOperateTitle(GetLangString(u"monitor"));
    }
}

void CLangMachine::OnLateJoin(const LateJoin& record) {
    // lateJoinDone_ lets a late-join record be applied once; later records are ignored.
    if (lateJoinDone_) return;
    lateJoinDone_ = true;
    lesson_.SetClassState(ClassState::InClass);
    if (record.address == lesson_.OwnAddress()) lesson_.OnLoginResult(1);
    // Only values from 100 through 102 are cast to TeachMode. Any other value leaves the current
    // mode.
    if (record.teachMode >= 100 && record.teachMode <= 102) lesson_.SetTeachMode(static_cast<TeachMode>(record.teachMode));
    // Recording starts only from NotPrepared, so a station already preparing or recording keeps
    // its tracks.
    if (lesson_.GetStationState() == StationState::NotPrepared) {
        lesson_.SetStationState(StationState::Prepared);
        StartStudentRecording(record.master, record.slave);
    }
    for (IMediaWindow* player : {Master(), Slave()}) {
        if (player != nullptr) player->SetWaveState(record.playState);
    }
    StepRecord step = StepRecord::Read(record.step);
    OnStepPacket(step);
    const RosterEntry entry = BoundedEntry(record.entry);
    lesson_.SetDisplayName(entry.displayName);
    // After the step is applied, an open action on the master is replayed as play with the slave
    // inactive.
    if (step.masterAction == action::kOpen) {
        step.masterAction = action::kPlay;
        step.slaveActive = 0;
        OnStepPacket(step);
    }
    // The login state (10026) the teacher sends next travels on the lesson
    // channel, which this station only opened just now: take it from here.
    ApplyLoginState({record.address, entry});
}

void CLangMachine::ApplyLoginState(const LoginState& state) {
    // A login state for another address changes nothing.
    if (state.address != lesson_.OwnAddress()) return;
    const RosterEntry entry = BoundedEntry(state.entry);
    if (!entry.displayName.empty()) lesson_.SetDisplayName(entry.displayName);
    Enable(skin::name::Quit, false);
    Enable(skin::name::ChatSwitch, false);
    Enable(skin::name::ExamSwitch, false);
}

// The student twin of the teacher's recording start: both lesson tracks are
// recorded with the formats received.
void CLangMachine::StartStudentRecording(const RecordFormat& master, const RecordFormat& slave) {
    waitingForFormats_ = false;
    if (Master() == nullptr || Slave() == nullptr) return;
    // The integer division drops the remainder before the float conversion: 25,009,999 gives
    // 2500.0. The master's value is used for both tracks.
    const float leadMs = static_cast<float>(master.length / 10000);
    Master()->StartRecordFile(masterTrack_, leadMs, master.format);
    Slave()->StartRecordFile(slaveTrack_, leadMs, slave.format);
    lesson_.SetStationState(StationState::Recording);
}

void CLangMachine::OnFormatsPacket(std::span<const std::uint8_t> body) {
    auto formats = ParseFormats(body);
    if (!formats) return;
    for (IMediaWindow* player : {Master(), Slave()}) {
        // The received-wave flag is cleared on both players before the state check, so every
        // formats packet resets it.
        if (player != nullptr) player->SetReceivedWaveData(false);
    }
    // Only the first formats packet, seen while NotPrepared, starts recording.
    if (lesson_.GetStationState() != StationState::NotPrepared) return;
    lesson_.SetStationState(StationState::Prepared);
    StartStudentRecording(formats->master, formats->slave);
    DebugLog("controller", "FT_AudioFrame NotPrepared");
}

void CLangMachine::OnMediaPacket(std::span<const std::uint8_t> body) {
    const auto magic = PeekMagic(body);
    if (!magic) return;
    if (*magic == kMagicPlayState) {
        auto info = ParseMediaInfo(body);
        if (!info) return;
        if (Master() != nullptr) Master()->SetWaveState(info->state);
        if (Slave() != nullptr && Slave()->IsOpen()) Slave()->SetWaveState(info->state);
        // Sync text is cleared only when the preview goes from set to a flag of 0.
        if (info->flag == 0 && lesson_.GetSyncTextPreview() && host_ != nullptr) host_->ClearSyncText();
        lesson_.SetSyncTextPreview(info->flag);
        const int current = playstate::CurrentMark(info->state);
        // The count is the last mark plus one, so a last mark of 4 with current 2 is logged as
        // "2/5".
        const int count = playstate::LastMark(info->state) + 1;
        DebugLogf("controller", "%d/%d", current, count);
        if (status_->HasWindow()) {
            status_->SetInfoSentence(current, count);
            const float position = playstate::CursorMs(info->state);
            const float length = playstate::LengthMs(info->state);
            // Time is shown only when the position is nonnegative and the length is positive.
            if (position >= 0 && length > 0) status_->SetInfoTime(position, length);
        }
    } else if (*magic == kMagicWaveData) {
        if (Master() == nullptr) return;
        // The piece is parsed against the master's envelope size. The wave is marked received and
        // redrawn only when the write succeeds.
        auto piece = ParseWavePiece(body, Master()->EnvelopeBytes().size());
        if (!piece) return;
        if (Master()->WriteEnvelope(piece->offset, piece->bytes)) {
            Master()->SetReceivedWaveData(true);
            Master()->RedrawWave(0);
        }
    }
}

void CLangMachine::ApplyClassState(ClassState state) {
    lesson_.SetClassState(state);
    // The panel flags and switches mirror the state. AfterClass clears both.
    panel_->m_bInClass = state == ClassState::InClass ? TRUE : FALSE;
    panel_->m_bPauseClass = state == ClassState::Paused ? TRUE : FALSE;
    ShowSwitch(skin::name::InClass, state == ClassState::InClass);
    ShowSwitch(skin::name::PauseClass, state == ClassState::Paused);
}

void CLangMachine::StudentStop() {
    for (IMediaWindow* player : {Master(), Slave()}) {
        if (player != nullptr) player->ReleaseGraph();
    }
    lesson_.FreeSteps();
    // Clearing deferredCast_ makes a later Resume resume the players instead of building the cast
    // graph.
    deferredCast_ = false;
    if (status_->HasWindow()) {
        status_->SetOperateList(nullptr, 0);
        status_->SetOperateTitle(u"");
        status_->SetCurOperate(FALSE, u"", 0);
    }
    if (skin_ != nullptr) {
        panel_->ResetModeSwitches();
        panel_->EnablePlayGroup(FALSE);
    }
    Enable(skin::name::ExamOne, false);
    Enable(skin::name::ExamAll, false);
    SyncSlaveMarks();
}

// ---- type 2: volume and play range (at a student)

void CLangMachine::ApplyVolumeFromStudentPacket(WStringView slider, IMediaPlayer* player, int percent) {
    // The slider uses its own maximum, or 80 when it reports none. With a maximum of 200 and 30
    // percent, the slider goes to 60 and the player gets -(0.7)*4000 = -2800. At 100 percent the
    // player gets 0, and at 0 it gets -9999.
    percent = std::clamp(percent, 0, 100);
    if (skin_ != nullptr) {
        int track = skin_->GetSliderMax(slider);
        if (track <= 0) track = 80;
        skin_->SetSliderPos(slider, track * percent / 100, FALSE);
    }
    const double x = percent / 100.0;
    if (player != nullptr) player->SetVolume(x == 0.0 ? -9999 : static_cast<int>(-(1.0 - x) * 4000));
}

void CLangMachine::OnVolumePacket(std::uint32_t code, std::span<const std::uint8_t> args) {
    // A teacher ignores volume packets.
    if (role_ == Role::Teacher) return;
    switch (code) {
    case kCodeVolumeMaster:
        if (auto value = ReadVolumeValue(args)) {
            // Values above 100 are capped before they are stored.
            settings_.volumeMaster = static_cast<int>(std::min<std::uint32_t>(*value, 100));
            ApplyVolumeFromStudentPacket(skin::name::VolumeMaster, Master(), settings_.volumeMaster);
        }
        break;
    case kCodeVolumeSlave:
        if (auto value = ReadVolumeValue(args)) {
            settings_.volumeSlave = static_cast<int>(std::min<std::uint32_t>(*value, 100));
            ApplyVolumeFromStudentPacket(skin::name::VolumeSlave, Slave(), settings_.volumeSlave);
        }
        break;
    case kCodePlayRange:
        if (auto range = ReadPlayRange(args)) {
            // The master plays the given range while the slave resumes from where it was.
            if (Master() != nullptr) Master()->PlayGraph(range->start, range->stop);
            if (Slave() != nullptr) Slave()->Resume();
        }
        break;
    default:
        break;
    }
}

// ---- type 10: chat lines (items, item lists and notices belong to the
// item feature)

void CLangMachine::OnItemPacket(std::uint32_t, std::span<const std::uint8_t> body) {
    auto command = ParseCommandBody(body, kMagicItems);
    // Only chat commands are handled here; other item commands are dropped.
    if (!command || command->command != kCmdChat) return;
    auto chat = ReadChat(command->args);
    // Lines from this station's own address are dropped.
    if (!chat || chat->address == lesson_.OwnAddress()) return;
    ChatBlock block = *chat;
    block.line = Bounded(chat->line, ChatBlock::kTextChars - 1);
    if (host_ != nullptr) host_->AppendChatMessage(ChatLineWithRosterName(block.line));
    // After showing the line, the teacher relays the bounded block on through SendChat.
    if (role_ == Role::Teacher) lesson_.SendChat(block);
}
