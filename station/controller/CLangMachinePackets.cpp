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
#include "station/protocol/ItemPackets.h"
#include "station/protocol/MediaPackets.h"
#include "ui/skin/SkinCommands.h"
#include "ui/skin/SkinPanel.h"
#include "ui/skin/SkinTypes.h"
#include "ui/status/WorkStateLed.h"

using namespace classroom;

namespace {

// A wide text from the network: up to its first NUL and at most max characters.
WString Bounded(WStringView text, std::size_t max) {
    const auto nul = text.find(u'\0');
    if (nul != WStringView::npos) text = text.substr(0, nul);
    return WString(text.substr(0, max));
}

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

LRESULT CLangMachine::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_LM_PACKET:
        if (lParam != 0) OnPacket(PacketFromLParam(lParam));
        return 0;
    case WM_LM_STEP:
        if (lParam != 0) OnStep(*reinterpret_cast<StepRecord*>(lParam));
        return 0;
    case WM_LM_NEXTITEM: OnNextItem(static_cast<int>(lParam)); return 0;
    case WM_LM_PLAYEND: OnPlayEnd(static_cast<int>(lParam)); return 0;
    case WM_LM_GRAPHEVENT: OnGraphEvent(static_cast<int>(lParam)); return 0;
    case WM_LM_PLAYTICK: OnPlayTick(); return 0;
    case WM_WAVE_CLICK: OnWaveClick(); return 0;
    case WM_WAVE_SELCHANGE: OnWaveSelChange(); return 0;
    case WM_LM_SEATLAYOUT: OnSeatLayoutMsg(wParam != 0 ? 1 : 0, static_cast<std::uint32_t>(lParam)); return 0;
    case WM_LM_FTDIALOG: OnFileTransferDlg(static_cast<int>(lParam)); return 0;
    case WM_LM_FULLSCREEN:
        Switch(u"MyFullScreen", Master() != nullptr && Master()->IsFullScreen());
        return 0;
    case WM_SKIN_NOTIFY: {
        // The name is at most 63 characters and valid only during the call.
        WString name;
        if (lParam != 0) {
            const auto* text = reinterpret_cast<const char16_t*>(lParam);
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
    if (event != SKIN_EVENT_CLICK) return;
    switch (skin::CommandIndex(name)) {
    case 0: OnHelp(); break;
    case 1: OnMini(); break;
    case 2: OnQuit(); break;
    case 3: OnListStudents(); break;
    case 21: OnStop(); break;
    case 60:
    case 61: ApplyVolumes(); break;
    default: break;
    }
}

void CLangMachine::OnPacket(const ClassPacket& packet) {
    if (lesson_.IsClosing()) return;
    const std::span<const std::uint8_t> body = packet.body;
    switch (packet.type) {
    case kTypeControl:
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
        if (auto bytes = ParseStepRecord(body)) OnStepPacket(StepRecord::Read(*bytes));
        break;
    case kTypeFormats: OnFormatsPacket(body); break;
    case kTypeMarks:
        if (auto marks = ParseMarkList(body)) {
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
        if (auto reply = ReadLoginReply(args); reply && !teacher && reply->address == lesson_.OwnAddress()) {
            lesson_.OnLoginResult(reply->result);
            const RosterEntry entry = BoundedEntry(reply->entry);
            if (!entry.displayName.empty()) lesson_.SetDisplayName(entry.displayName);
            if (reply->result != 0) {
                Enable(u"Quit", false);
                Enable(u"ChatSwitch", false);
                Enable(u"ExamSwitch", false);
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
    const WString computerName = Bounded(name, StudentRecord::kNameChars);
    auto answered = [](StudentRecord& r) { r.state = kStudentAnswered; };
    if (loggedIn == 1) {
        seatLayout_->StudentOnline(address, computerName);
        seatLayout_->UpdateStudent(address, answered);
        return;
    }

    // The roster is asked before the seat layout adds the name to it.
    RosterEntry entry;
    entry.computerName = computerName;
    if (auto display = seatLayout_->RosterName(computerName)) {
        entry.displayName = *display;
    } else if (!seatLayout_->Roster().empty()) {
        ipc::NamedMutex companion;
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
    if (Master() != nullptr) Master()->GetPlayInfo(playState);
    lesson_.SendLateJoin(address, &masterFormat_, &slaveFormat_, playState, entry);
    if (lesson_.GetMode() == TeachMode::Material) StartWaveResendTimer();
    lesson_.SendLoginState(address, entry);
}

void CLangMachine::OnStudentLogout(std::uint32_t address) {
    const bool monitored = lesson_.MonitoredStudent() == address;
    seatLayout_->RemoveStudent(address);
    if (!monitored || lesson_.GetState() != ClassState::InClass) return;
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
    const bool nobody = address == kMonitorNobody;
    if (Slave() != nullptr) Slave()->EnableAudioSend(!nobody && selected);
    if (Master() != nullptr) Master()->SetReceiverActive(nobody || selected);
    if (status_->HasWindow()) {
        status_->SetOperateTitle(u"");
        status_->SetCurOperate(FALSE, u"", 0);
        if (selected && Slave() != nullptr && Slave()->GetCastRequest().captureAudio != 0)
            status_->SetOperateTitle(GetLangString(u"monitor"));
    }
}

void CLangMachine::OnLateJoin(const LateJoin& record) {
    if (lateJoinDone_) return;
    lateJoinDone_ = true;
    lesson_.SetClassState(ClassState::InClass);
    if (record.address == lesson_.OwnAddress()) lesson_.OnLoginResult(1);
    if (record.teachMode >= 100 && record.teachMode <= 102) lesson_.SetTeachMode(static_cast<TeachMode>(record.teachMode));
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
    if (state.address != lesson_.OwnAddress()) return;
    const RosterEntry entry = BoundedEntry(state.entry);
    if (!entry.displayName.empty()) lesson_.SetDisplayName(entry.displayName);
    Enable(u"Quit", false);
    Enable(u"ChatSwitch", false);
    Enable(u"ExamSwitch", false);
}

// The student twin of the teacher's recording start: both lesson tracks are
// recorded with the formats received.
void CLangMachine::StartStudentRecording(const RecordFormat& master, const RecordFormat& slave) {
    waitingForFormats_ = false;
    if (Master() == nullptr || Slave() == nullptr) return;
    const float leadMs = static_cast<float>(master.length / 10000);
    Master()->StartRecordFile(masterTrack_, leadMs, master.format);
    Slave()->StartRecordFile(slaveTrack_, leadMs, slave.format);
    lesson_.SetStationState(StationState::Recording);
}

void CLangMachine::OnFormatsPacket(std::span<const std::uint8_t> body) {
    auto formats = ParseFormats(body);
    if (!formats) return;
    for (IMediaWindow* player : {Master(), Slave()}) {
        if (player != nullptr) player->SetReceivedWaveData(false);
    }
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
        if (info->flag == 0 && lesson_.GetSyncTextPreview() && host_ != nullptr) host_->ClearSyncText();
        lesson_.SetSyncTextPreview(info->flag);
        const int current = playstate::CurrentMark(info->state);
        const int count = playstate::LastMark(info->state) + 1;
        DebugLogf("controller", "%d/%d", current, count);
        if (status_->HasWindow()) {
            status_->SetInfoSentence(current, count);
            const float position = playstate::CursorMs(info->state);
            const float length = playstate::LengthMs(info->state);
            if (position >= 0 && length > 0) status_->SetInfoTime(position, length);
        }
    } else if (*magic == kMagicWaveData) {
        if (Master() == nullptr) return;
        auto piece = ParseWavePiece(body, Master()->EnvelopeBytes().size());
        if (!piece) return;
        if (Master()->WriteEnvelope(piece->offset, piece->bytes)) {
            Master()->SetReceivedWaveData(true);
            Master()->RedrawWave(0);
        }
    }
}

// ---- type 1: command words (at a student; 10010 at the teacher)

void CLangMachine::OnTeacherCommand(std::uint32_t word, std::span<const std::uint8_t> args) {
    if (role_ == Role::Teacher) {
        if (word == kWordReclaimInfo) {
            if (auto answer = ReadReclaimInfo(args); answer && answer->address != 0) OnReclaimAnswer(answer->address, answer->block);
        }
        return;
    }
    static constexpr const char16_t* kModeSwitches[] = {u"Record", u"Play", u"RepeatRead", u"RepeatRecord",
                                                        u"FollowRead", u"Compare", u"SynFollowRead",
                                                        u"SynCompare", u"MyMethod"};
    switch (word) {
    case 500: lesson_.SetTeachMode(TeachMode::None); break;
    case 501: lesson_.SetTeachMode(TeachMode::Live); break;
    case 502: lesson_.SetTeachMode(TeachMode::Material); break;
    case 503:
    case 504:
        if (Master() != nullptr && Master()->IsFullScreen() == (word == 504)) {
            if (host_ != nullptr) host_->BringMainWindowToFront();
            Master()->ToggleFullScreen();
        }
        break;
    case 505: ApplyClassState(ClassState::InClass); break;
    case 506: ApplyClassState(ClassState::AfterClass); break;
    case 507: ApplyClassState(ClassState::Paused); break;
    case 508: case 509: case 510: case 511: case 512: case 513: case 514: case 515: case 516: {
        const WStringView name = kModeSwitches[word - 508];
        if (skin_ != nullptr) panel_->UpdateForCommand(name);
        ShowSwitch(name, true);
        break;
    }
    case 517:
        ShowSwitch(u"RealTimeTeaching", true);
        ShowSwitch(u"MaterialTeaching", false);
        break;
    case 518:
        ShowSwitch(u"MaterialTeaching", true);
        ShowSwitch(u"RealTimeTeaching", false);
        break;
    case 519:
        if (services_.score != nullptr) services_.score->Popup();
        break;
    case 520:
        if (services_.score != nullptr) services_.score->Hide();
        break;
    // The file-transfer window opens after this handler has let the
    // receive thread go.
    case 525: win::PostMessage(Hwnd(), WM_LM_FTDIALOG, 0, 2); break;
    case 526:
    case 564: win::PostMessage(Hwnd(), WM_LM_FTDIALOG, 0, 0); break;
    case 563: win::PostMessage(Hwnd(), WM_LM_FTDIALOG, 0, 1); break;
    case 1000: StudentStop(); break;
    case 1001:
        // Close the student program: the same end as the teacher's quit.
        lesson_.SetClosing(true);
        if (!quitStarted_) {
            quitStarted_ = true;
            win::PostMessage(Hwnd(), WM_LM_FINISHQUIT, 0, 0);
        }
        break;
    case 1002:
        for (IMediaWindow* player : {Master(), Slave()}) {
            if (player != nullptr) player->Pause();
        }
        break;
    case 1003:
        if (deferredCast_ && Master() != nullptr) {
            Master()->BuildCastGraph(deferredStep_.masterCast);
        } else {
            for (IMediaWindow* player : {Master(), Slave()}) {
                if (player != nullptr) player->Resume();
            }
        }
        break;
    case 1004: Reset(); break;
    case 10001:
        Enable(u"Quit", true);
        Enable(u"ChatSwitch", true);
        Enable(u"ExamSwitch", true);
        break;
    case 10002: Enable(u"MyFullScreen", false); break;
    case 10003: Enable(u"MyFullScreen", true); break;
    case kWordWindowShape:
        if (auto mode = ReadU32Arg(args); mode && skin_ != nullptr) {
            const int shape = *mode == 101 ? 3 : *mode == 102 ? 2 : 1;
            panel_->SetWindowShape(shape);
        }
        break;
    case kWordReclaimRequest:
        if (auto request = ReadReclaimRequest(args); request && request->requestKind != 52) {
            // WAV only: an MP3 answer needs the MP3 conversion of the track.
            if (request->formatCode == 12) {
                CollectionBlock answer;
                answer.formatCode = request->formatCode;
                answer.path = slaveTrack_.substr(0, CollectionBlock::kPathChars - 1);
                answer.fileLength = static_cast<std::uint64_t>(std::max<std::int64_t>(GetFileLength(slaveTrack_), 0));
                answer.address = lesson_.OwnAddress();
                lesson_.SendReclaimInfo(lesson_.OwnAddress(), answer);
            }
        }
        break;
    case kWordReclaimCommand:
        if (auto value = ReadU32Arg(args)) reclaimPhase_ = *value == 101 ? 101 : 102;
        break;
    case kWordDirectories:
        if (auto dirs = ReadDirectories(args)) {
            static constexpr const char16_t* kKeys[] = {u"StudentOpenDir", u"StudentSaveDir", u"TempDir", u"FTPDir",
                                                        u"CollectDir"};
            for (std::size_t i = 0; i < dirs->size(); ++i) {
                const WString value = Bounded((*dirs)[i], 263);
                if (!value.empty()) ini::WriteString(DllIni(), u"Setting", kKeys[i], value);
            }
        }
        break;
    case CTalkCommands::kTalkListen:
    case CTalkCommands::kTalkClose:
        if (auto pair = ReadTwoU32Args(args)) talkCommands_.OnCommand(word, (*pair)[0], (*pair)[1]);
        break;
    case 10014:
        if (host_ != nullptr) host_->ClearPlayRateLabel();
        Enable(u"MinusSpeed", false);
        Enable(u"IncreaseSpeed", false);
        break;
    case 10018: settings_.autoOpenSlaveMedia = 1; break;
    case kWordLanguage:
        if (auto block = ReadLanguage(args)) {
            const WString name = Bounded(block->name, LanguageBlock::kNameChars - 1);
            if (!name.empty()) {
                lesson_.SetClassState(ClassState::AfterClass);
                if (host_ != nullptr) host_->ReloadSkin(name);
            }
        }
        break;
    case kWordChangeLanguage:
        if (auto value = ReadU32Arg(args)) Enable(u"ChangeLanguage", *value != 0);
        break;
    case kWordWfmName:
        if (auto path = ReadPathArg(args)) lesson_.DeleteWaveformCache(Bounded(path->path, PathBlock::kPathChars - 1));
        break;
    case kWordWindowPos:
        if (auto pos = ReadTwoU32Args(args)) {
            const int x = std::max(static_cast<std::int32_t>((*pos)[0]), 0);
            const int y = std::max(static_cast<std::int32_t>((*pos)[1]), 0);
            const WString value = FormatW("%d %d", x, y);
            if (ini::ReadString(DllIni(), u"Setting", u"WindowStartPos", u"", 64) != value) {
                ini::WriteString(DllIni(), u"Setting", u"WindowStartPos", value);
                if (host_ != nullptr) host_->MoveMainWindow(x, y);
            }
        }
        break;
    case kWordOpenMedia:
        if (auto path = ReadPathArg(args); path && status_->HasWindow())
            status_->SetInfoFileName(Bounded(path->path, PathBlock::kPathChars - 1));
        break;
    case kWordLoginState:
        if (auto state = ReadLoginState(args)) ApplyLoginState(*state);
        break;
    default:
        break;  // 1005 and 10025 belong to the exam and sound-option features
    }
}

void CLangMachine::ApplyClassState(ClassState state) {
    lesson_.SetClassState(state);
    panel_->m_bInClass = state == ClassState::InClass ? TRUE : FALSE;
    panel_->m_bPauseClass = state == ClassState::Paused ? TRUE : FALSE;
    ShowSwitch(u"InClass", state == ClassState::InClass);
    ShowSwitch(u"PauseClass", state == ClassState::Paused);
}

void CLangMachine::StudentStop() {
    for (IMediaWindow* player : {Master(), Slave()}) {
        if (player != nullptr) player->ReleaseGraph();
    }
    lesson_.FreeSteps();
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
    Enable(u"ExamOne", false);
    Enable(u"ExamAll", false);
    SyncSlaveMarks();
}

// ---- type 2: volume and play range (at a student)

void CLangMachine::ApplyVolumeFromStudentPacket(WStringView slider, IMediaWindow* player, int percent) {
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
    if (role_ == Role::Teacher) return;
    switch (code) {
    case kCodeVolumeMaster:
        if (auto value = ReadVolumeValue(args)) {
            settings_.volumeMaster = static_cast<int>(std::min<std::uint32_t>(*value, 100));
            ApplyVolumeFromStudentPacket(u"VolumeMaster", Master(), settings_.volumeMaster);
        }
        break;
    case kCodeVolumeSlave:
        if (auto value = ReadVolumeValue(args)) {
            settings_.volumeSlave = static_cast<int>(std::min<std::uint32_t>(*value, 100));
            ApplyVolumeFromStudentPacket(u"VolumeSlave", Slave(), settings_.volumeSlave);
        }
        break;
    case kCodePlayRange:
        if (auto range = ReadPlayRange(args)) {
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
    if (!command || command->command != kCmdChat) return;
    auto chat = ReadChat(command->args);
    if (!chat || chat->address == lesson_.OwnAddress()) return;
    ChatBlock block = *chat;
    block.line = Bounded(chat->line, ChatBlock::kTextChars - 1);
    if (host_ != nullptr) host_->AppendChatMessage(ChatLineWithRosterName(block.line));
    if (role_ == Role::Teacher) lesson_.SendChat(block);
}
