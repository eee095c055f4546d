// The senders of the class-room channel: one per packet, each with its
// guard. "Teacher" means only at a teacher station, "in class" only while
// the class state is 101, "mode" only while a teach mode is chosen.
#include <algorithm>

#include "station/lesson/CLessonCtrl.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/ExamPackets.h"
#include "station/protocol/ItemPackets.h"
#include "station/protocol/MediaPackets.h"

using namespace classroom;

namespace {

// Words a teacher may send outside class.
bool AllowedOutsideClass(CommandWord word) {
    // Only the class-state words, station close, quit and the full-screen switches pass; every
    // other word needs the InClass state.
    switch (word) {
    case CommandWord::InClass:
    case CommandWord::AfterClass:
    case CommandWord::ClassPaused:
    case CommandWord::CloseStation:
    case CommandWord::EnableQuit:
    case CommandWord::DisableFullScreen:
    case CommandWord::EnableFullScreen: return true;
    default: return false;
    }
}

}  // namespace

// Every sender ends here, and the chosen socket decides the group and port the packet goes to.
void CLessonCtrl::SendOn(LessonSocket which, const OutPacket& packet) { Socket(which).Send(packet); }

// Invitations and replies have no guard and go out on the login group in any state.
void CLessonCtrl::SendLoginInvite() { SendOn(LessonSocket::LoginSender, LoginInvitePacket()); }

void CLessonCtrl::SendLoginReply(std::uint32_t address, std::uint32_t result, const RosterEntry& entry) {
    SendOn(LessonSocket::LoginSender, LoginReplyPacket({address, result, entry}));
}

// Carries the station's own address, which is zero when Init could not read it.
void CLessonCtrl::SendLogout() { SendOn(LessonSocket::LoginSender, LogoutPacket(ownAddress_)); }

void CLessonCtrl::SendMonitorSelect(std::uint32_t address) {
    // After class nothing is sent and monitored_ keeps its last value. Otherwise it is recorded
    // before sending, so MonitoredStudent reflects the request even if the packet is lost.
    if (classState_ == ClassState::AfterClass) return;
    monitored_ = address;
    SendOn(LessonSocket::LoginSender, MonitorSelectPacket(address));
}

void CLessonCtrl::SendLateJoin(std::uint32_t address, const RecordFormat* master, const RecordFormat* slave,
                               const WavePlayStateBytes& playState, const RosterEntry& entry) {
    // Both formats are required. They and the play state are copied into the record together with
    // currentStep_, which SendStepRecord keeps up to date.
    if (!Teacher() || !InClass() || !HasMode() || !master || !slave) return;
    LateJoin record;
    record.address = address;
    record.teachMode = static_cast<std::uint32_t>(teachMode_);
    record.master = *master;
    record.slave = *slave;
    record.playState = playState;
    record.step = currentStep_.Bytes();
    record.entry = entry;
    SendOn(LessonSocket::LoginSender, LateJoinPacket(record));
}

// Chat has no guard, so either side may send it.
void CLessonCtrl::SendChat(const ChatBlock& block) { SendOn(LessonSocket::LoginSender, ChatPacket(block)); }

void CLessonCtrl::SendNotice(const NoticeBlock& block) {
    // Teacher() needs both the Teacher role given to Init and teacherFlag_, which SetTeacherFlag
    // can clear.
    if (!Teacher()) return;
    SendOn(LessonSocket::LoginSender, NoticePacket(block));
}

void CLessonCtrl::SendStudentCommand(CommandWord word) {
    if (!Teacher()) return;
    // For example, EnableQuit goes out after class, but TeachModeLive is dropped until the class
    // state is InClass.
    if (!InClass() && !AllowedOutsideClass(word)) return;
    SendOn(LessonSocket::LessonSender, StudentCommandPacket(word));
}

void CLessonCtrl::SendCommandTo(std::span<const std::uint32_t> addresses, CommandWord word) {
    // Unlike SendStudentCommand, this lets no word through outside class.
    if (!Teacher() || !InClass()) return;
    SendOn(LessonSocket::LessonSender, CommandToPacket(addresses, word));
}

void CLessonCtrl::SendCommandArg(CommandWord word, std::uint32_t value) {
    if (!Teacher()) return;
    // Only the teacher guard applies, so argument commands go out in any class state.
    SendOn(LessonSocket::LessonSender, CommandArgPacket(word, value));
}

void CLessonCtrl::SendTeachMode() {
    if (!Teacher() || !InClass()) return;
    // Any mode other than Live and Material sends TeachModeNone.
    switch (teachMode_) {
    case TeachMode::Live: SendStudentCommand(CommandWord::TeachModeLive); break;
    case TeachMode::Material: SendStudentCommand(CommandWord::TeachModeMaterial); break;
    default: SendStudentCommand(CommandWord::TeachModeNone); break;
    }
}

void CLessonCtrl::SendClassState() {
    if (!Teacher()) return;
    // Sending through SendStudentCommand means AfterClass and ClassPaused get through its
    // outside-class allowance while the teacher is not in class.
    switch (classState_) {
    case ClassState::AfterClass: SendStudentCommand(CommandWord::AfterClass); break;
    case ClassState::InClass: SendStudentCommand(CommandWord::InClass); break;
    case ClassState::Paused: SendStudentCommand(CommandWord::ClassPaused); break;
    default: SendStudentCommand(CommandWord::TeachModeNone); break;
    }
}

void CLessonCtrl::SendVolume(std::uint32_t code, std::uint32_t value) {
    // Volume changes reach students only while in class; outside class they are dropped, not held
    // back.
    if (!Teacher() || !InClass()) return;
    SendOn(LessonSocket::LessonSender, VolumePacket(code, value));
}

void CLessonCtrl::SendVolumeBlock(std::uint32_t code, std::span<const std::uint8_t> bytes) {
    if (!Teacher() || !InClass()) return;
    SendOn(LessonSocket::LessonSender, VolumeBlockPacket(code, bytes));
}

void CLessonCtrl::SendPrepareFormats(const RecordFormat* master, const RecordFormat* slave) {
    if (!Teacher() || !InClass() || !HasMode() || !master || !slave) return;
    SendOn(LessonSocket::LessonSender, FormatsPacket(*master, *slave));
}

void CLessonCtrl::SendStepRecord(const StepRecord& record) {
    if (!Teacher() || !InClass() || !HasMode()) return;
    // The packet goes out before currentStep_ changes. Only open, play and stop actions of the
    // master change the record kept for late joiners.
    SendOn(LessonSocket::LessonSender, StepRecordPacket(record.Bytes()));
    // Keep what a late joiner needs to take up the running step.
    switch (record.masterAction) {
    case action::kOpen:
        // Open replaces the whole record, including the slave side.
        currentStep_ = record;
        break;
    case action::kPlay:
        // Play keeps the opened media and updates only the master range.
        currentStep_.masterStart = record.masterStart;
        currentStep_.masterStop = record.masterStop;
        break;
    case action::kStop:
        // Stop clears the record, so a student joining afterwards receives an empty step.
        currentStep_ = StepRecord{};
        break;
    default:
        break;
    }
}

void CLessonCtrl::SendStepList(std::span<const std::int32_t> codes) {
    if (!Teacher() || !InClass() || !HasMode()) return;
    SendOn(LessonSocket::LessonSender, StepListPacket(codes));
}

void CLessonCtrl::SendMarkList(std::span<const float> marks) {
    if (!Teacher() || !InClass() || !HasMode()) return;
    SendOn(LessonSocket::LessonSender, MarkListPacket(marks));
}

void CLessonCtrl::SendMediaInfo(const WavePlayStateBytes& playState, std::uint8_t flag) {
    if (!Teacher() || !InClass() || !HasMode()) return;
    SendOn(LessonSocket::LessonSender, MediaInfoPacket(flag, playState));
}

void CLessonCtrl::SendWaveData(std::span<const std::uint8_t> envelope, std::uint32_t offset, std::uint32_t length) {
    if (!Teacher() || !InClass() || !HasMode() || envelope.empty()) return;
    // The size is capped at UINT32_MAX to fit the 32-bit length SplitWaveRange takes. Each piece
    // it returns indexes envelope by its own offset and length and is sent as a packet of its own.
    auto envelopeLength = static_cast<std::uint32_t>(std::min<std::size_t>(envelope.size(), UINT32_MAX));
    for (const WaveRange& piece : SplitWaveRange(envelopeLength, offset, length))
        SendOn(LessonSocket::LessonSender, WavePiecePacket(piece.offset, envelope.subspan(piece.offset, piece.length)));
}

void CLessonCtrl::SendTextItem(const TextItem& item) {
    if (!Teacher() || !InClass() || !HasMode()) return;
    SendOn(LessonSocket::LessonSender, TextItemPacket(item));
}

void CLessonCtrl::SendItemList(std::uint32_t kind, std::span<const float> times) {
    if (!Teacher() || !InClass() || !HasMode()) return;
    SendOn(LessonSocket::LessonSender, ItemListPacket(kind, times));
}

void CLessonCtrl::SendExamBlock(const ExamState& state) {
    if (!Teacher() || !InClass() || !HasMode()) return;
    SendOn(LessonSocket::LessonSender, ExamStatePacket(state));
}

void CLessonCtrl::SendExamAnswer(const ExamAnswer& sheet) {
    // There is no Teacher guard here. A student sends its sheet whenever a mode is set, while a
    // station with teacherFlag_ must also be in class.
    if (!HasMode()) return;
    if (teacherFlag_ && !InClass()) return;
    SendOn(LessonSocket::LessonSender, ExamAnswerPacket(sheet));
}

void CLessonCtrl::SendReclaimRequest(const CollectionBlock& block) {
    // The reclaim request has no guard and goes out in any role and state, as does the reclaim
    // command below.
    SendOn(LessonSocket::LessonSender, ReclaimRequestPacket(block));
}

void CLessonCtrl::SendReclaimInfo(std::uint32_t value, const CollectionBlock& block) {
    if (role_ != Role::Student) return;
    // Only a student answers, and it first waits up to about 201 ms, as Login does.
    SpreadWait();
    SendOn(LessonSocket::LessonSender, ReclaimInfoPacket(value, block));
}

void CLessonCtrl::SendReclaimCommand(std::uint32_t value) {
    SendOn(LessonSocket::LessonSender, ReclaimCommandPacket(value));
}

void CLessonCtrl::SendDirectories(const std::array<WString, 5>& paths) {
    // The five paths go out in the order the array holds them, in any class state.
    if (!Teacher()) return;
    SendOn(LessonSocket::LessonSender, DirectoriesPacket(paths));
}

void CLessonCtrl::SendCmd10019(const LanguageBlock& block) {
    if (!Teacher()) return;
    SendOn(LessonSocket::LessonSender, LanguagePacket(block));
}

void CLessonCtrl::SendChangeLanguage(std::uint32_t value) {
    if (!Teacher()) return;
    SendOn(LessonSocket::LessonSender, ChangeLanguagePacket(value));
}

void CLessonCtrl::SendWfmName(WStringView name) {
    // An empty name sends nothing.
    if (!Teacher() || name.empty()) return;
    SendOn(LessonSocket::LessonSender, WfmNamePacket(name));
}

void CLessonCtrl::SendWindowPos(std::int32_t x, std::int32_t y) {
    if (!Teacher()) return;
    SendOn(LessonSocket::LessonSender, WindowPosPacket(x, y));
}

void CLessonCtrl::SendOpenMedia(WStringView path) {
    // An empty path sends nothing.
    if (!Teacher() || path.empty()) return;
    SendOn(LessonSocket::LessonSender, OpenMediaPacket(path));
}

void CLessonCtrl::SendSoundOptions(const SoundOptionBlock& block) {
    if (!Teacher()) return;
    SendOn(LessonSocket::LessonSender, SoundOptionsPacket(block));
}

void CLessonCtrl::SendLoginState(std::uint32_t address, const RosterEntry& entry) {
    // This is teacher only, with no class-state or mode guard.
    if (!Teacher()) return;
    SendOn(LessonSocket::LessonSender, LoginStatePacket(address, entry));
}
