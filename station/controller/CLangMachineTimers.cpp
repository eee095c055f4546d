// The controller's timers: invitations and the online check, the waveform
// resend, one-shot delays, the answer collection and the reclaim wait.
#include <algorithm>

#include "platform/base/DebugLog.h"
#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "station/common/Translation.h"
#include "station/controller/CLangMachine.h"
#include "ui/skin/SkinPanel.h"
#include "ui/status/WorkStateLed.h"
#include "ui/skin/SkinCommands.h"

// These are one-shot timers: each is killed in its own OnTimer case before it acts.
void CLangMachine::StartOpenMediaTimer() { win::SetTimer(Hwnd(), kTimerOpenMedia, 1500); }
void CLangMachine::StartLanguageSyncTimer() { win::SetTimer(Hwnd(), kTimerLanguageSync, 500); }
void CLangMachine::StartSoundOptionTimer() { win::SetTimer(Hwnd(), kTimerSoundOptions, 1000); }
void CLangMachine::StartDirectoryTimer() { win::SetTimer(Hwnd(), kTimerDirectories, 1000); }

// Resetting the counter gives every start six full resends.
void CLangMachine::StartWaveResendTimer() {
    waveResendCounter_ = 0;
    win::SetTimer(Hwnd(), kTimerWaveResend, kWaveResendPeriodMs);
}

// bookmarkDelayTime is already in milliseconds (1 .. 10 s). When it fires, digit entry is turned
// on.
void CLangMachine::StartDigitEntryTimer() {
    win::SetTimer(Hwnd(), kTimerDigitEntry, static_cast<UINT>(settings_.bookmarkDelayTime));
}

void CLangMachine::OnTimer(UINT_PTR id) {
    switch (id) {
    case kTimerInvite: OnInviteTick(); break;
    case kTimerExamClock: OnExamClockTick(); break;
    case kTimerExamStep: OnExamStepTick(); break;
    case kTimerCollect: OnCollectTick(); break;
    case kTimerWaveResend: OnWaveResendTick(); break;
    case kTimerEnableLive:
        win::KillTimer(Hwnd(), id);
        Enable(skin::name::RealTimeTeaching, true);
        break;
    case kTimerDigitEntry:
        win::KillTimer(Hwnd(), id);
        digitEntry_ = true;
        break;
    case kTimerOnlineCheck: OnOnlineCheckTick(); break;
    // Every 100 ms the count timer stops itself once the wait has ended. When all students have
    // answered, it kills both reclaim timers.
    case kTimerReclaimCount:
        if (!reclaimWait_.IsWaiting()) {
            win::KillTimer(Hwnd(), id);
        } else if (reclaimWait_.CheckAllAnswered(seatLayout_->GetStudentCount())) {
            win::KillTimer(Hwnd(), kTimerReclaimCount);
            win::KillTimer(Hwnd(), kTimerReclaimTimeout);
        }
        break;
    case kTimerReclaimTimeout:
        // The timeout fires once. If the wait is still open, it stops the count timer and expires
        // the wait.
        win::KillTimer(Hwnd(), kTimerReclaimTimeout);
        if (reclaimWait_.IsWaiting()) {
            win::KillTimer(Hwnd(), kTimerReclaimCount);
            reclaimWait_.Expire();
        }
        break;
    case kTimerOpenMedia: {
        win::KillTimer(Hwnd(), id);
        // The path is read with up to 260 characters. An empty entry opens nothing.
        const WString path = ini::ReadString(DllIni(), u"Setting", u"OpenMedia", u"", 260);
        if (!path.empty()) OpenMedia(path);
        break;
    }
    case kTimerLanguageSync:
        win::KillTimer(Hwnd(), id);
        if (role_ == Role::Teacher) OnLanguageSyncTick();
        break;
    case kTimerEnableRecord:
        win::KillTimer(Hwnd(), id);
        if (lesson_.GetMode() == TeachMode::Live) Enable(skin::name::Record, true);
        break;
    case kTimerSoundOptions:
        // The sound options are applied by the sound-option feature, which
        // this program does not have yet.
        win::KillTimer(Hwnd(), id);
        break;
    case kTimerEnableInClass:
        win::KillTimer(Hwnd(), id);
        if (role_ == Role::Teacher) Enable(skin::name::InClass, true);
        break;
    case kTimerDirectories:
        win::KillTimer(Hwnd(), id);
        if (role_ == Role::Teacher) SendDirectorySettings();
        break;
    default:
        break;
    }
}

// Five invitations 200 ms apart, then the online check every 2 s.
void CLangMachine::OnInviteTick() {
    // Ticks 1 .. 5 each send an invitation. The sixth tick sends none, resets the counter and
    // moves to the online check, which reuses the counter from zero.
    ++inviteCounter_;
    if (inviteCounter_ <= 5) {
        lesson_.SendLoginInvite();
        return;
    }
    win::KillTimer(Hwnd(), kTimerInvite);
    inviteTimer_ = 0;
    inviteCounter_ = 0;
    win::SetTimer(Hwnd(), kTimerOnlineCheck, kOnlineCheckPeriodMs);
}

// Every 2 s an invitation; students still pending at the sixteenth tick
// (they did not answer since the third) leave the online list.
void CLangMachine::OnOnlineCheckTick() {
    // With roster checking off, a tick neither counts nor invites.
    if (!rosterCheck_) return;
    ++inviteCounter_;
    // Ticks 1 .. 3 mark every student pending. At tick 16, students still pending are removed and
    // the names are reapplied if any left. The counter then restarts, so the cycle repeats every
    // sixteen ticks.
    if (inviteCounter_ >= 1 && inviteCounter_ <= 3) seatLayout_->MarkAll(kStudentPending);
    if (inviteCounter_ >= 16) {
        const std::vector<std::uint32_t> removed = seatLayout_->RemoveSilent();
        if (!removed.empty()) seatLayout_->ApplyRosterNames();
        inviteCounter_ = 0;
    }
    lesson_.SendLoginInvite();
}

void CLangMachine::OnWaveResendTick() {
    ++waveResendCounter_;
    if (Master() != nullptr) {
        const std::span<const std::uint8_t> envelope = Master()->EnvelopeBytes();
        // Each tick sends the whole envelope from offset 0, with its size capped to 32 bits,
        // followed by the marks. The sixth tick stops the timer.
        lesson_.SendWaveData(envelope, 0, static_cast<std::uint32_t>(std::min<std::size_t>(envelope.size(), UINT32_MAX)));
        const std::vector<float> marks = Master()->GetMarks();
        lesson_.SendMarkList(marks);
    }
    if (waveResendCounter_ >= 6) {
        waveResendCounter_ = 0;
        win::KillTimer(Hwnd(), kTimerWaveResend);
    }
}

void CLangMachine::OnExamClockTick() {
    --examCountdown_;
    // The countdown keeps falling below zero, but only values of 0 or more are shown.
    if (examCountdown_ >= 0 && status_->HasWindow()) status_->SetExamTime(examCountdown_);
}

// The multi-question run needs the question editor's items; without them
// the exam stops at its first step.
void CLangMachine::OnExamStepTick() {
    StopExamClock();
    if (skin_ != nullptr) panel_->SetAnswerButtons(FALSE, FALSE);
}

// Both exam timers are killed and their stored ids cleared, so a zero id means not running.
void CLangMachine::StopExamClock() {
    win::KillTimer(Hwnd(), kTimerExamClock);
    win::KillTimer(Hwnd(), kTimerExamStep);
    examClockTimer_ = 0;
    examStepTimer_ = 0;
}

void CLangMachine::OnLanguageSyncTick() {
    WString name = ini::ReadString(DllIni(), u"Setting", u"Skin", u"", 260);
    const std::string languageIni = LanguageFilePath();
    if (!name.empty()) {
        // "default" in any letter case is written and sent as English. An empty entry writes
        // English but sends "default".
        if (EqualsNoCase(name, u"default")) name = u"English";
        ini::WriteString(languageIni, u"Language", u"Default", name);
    } else {
        name = u"default";
        ini::WriteString(languageIni, u"Language", u"Default", u"English");
    }
    classroom::LanguageBlock block;
    // The name is cut to kNameChars - 1 characters.
    block.name = name.substr(0, classroom::LanguageBlock::kNameChars - 1);
    lesson_.SendCmd10019(block);
}

void CLangMachine::SendDirectorySettings() {
    const std::string ini = DllIni();
    // Each directory has its own default. The temporary and transfer paths are read with up to 520
    // characters, the others with up to 260.
    std::array<WString, 5> paths = {
        ini::ReadString(ini, u"Setting", u"StudentOpenDir", u"c:\\Media", 260),
        ini::ReadString(ini, u"Setting", u"StudentSaveDir", u"c:\\Media", 260),
        ini::ReadString(ini, u"Setting", u"TempDir", u"c:\\temp\\voxlore", 520),
        ini::ReadString(ini, u"Setting", u"FTPDir", u"c:\\temp\\voxloreftp", 520),
        ini::ReadString(ini, u"Setting", u"CollectDir", u"c:\\CollectDir", 260),
    };
    lesson_.SendDirectories(paths);
}

// ---- answer collection (timer 4)

void CLangMachine::StartCollection() {
    std::vector<std::uint32_t> ids;
    // The ids are copied once. The 100 ms timer then walks this copy, not the live seat list.
    for (const StudentRecord& s : seatLayout_->Students()) ids.push_back(s.id);
    collection_.Start(std::move(ids));
    win::SetTimer(Hwnd(), kTimerCollect, 100);
}

// One student per tick, walked by the ids the collection started with, so a
// student who leaves meanwhile shifts nobody past the walk.
void CLangMachine::OnCollectTick() {
    // A student is asked only while still seated, online and without a delivered answer.
    const CAnswerCollection::Step step = collection_.Tick([this](std::uint32_t id) {
        auto s = seatLayout_->FindStudent(id);
        return s && s->online != 0 && s->delivered == 0;
    });
    if (step.finished) {
        win::KillTimer(Hwnd(), kTimerCollect);
        return;
    }
    if (step.ask) {
        const std::uint32_t id = *step.ask;
        lesson_.SendCommandTo(std::span<const std::uint32_t>(&id, 1), classroom::CommandWord::AnswerSheet);
    }
}

// ---- reclaim wait (timers 11 and 13)

void CLangMachine::BeginReclaimWait() {
    reclaimWait_.Begin();
    // Count checks run every 100 ms. The timeout is reclaimWaitTime, at least one second.
    win::SetTimer(Hwnd(), kTimerReclaimCount, 100);
    win::SetTimer(Hwnd(), kTimerReclaimTimeout, static_cast<UINT>(settings_.reclaimWaitTime));
}

void CLangMachine::WaitReclaimReplies() {
    if (!reclaimWait_.IsWaiting()) return;
    // Waits on the wait's Done handle while keeping messages flowing, so the reclaim timers can
    // still fire. Afterwards both timers are killed and the wait ended.
    win::WaitForObjectWithMessageLoop(reclaimWait_.Done(), 20);
    win::KillTimer(Hwnd(), kTimerReclaimCount);
    win::KillTimer(Hwnd(), kTimerReclaimTimeout);
    reclaimWait_.End();
}

void CLangMachine::OnReclaimAnswer(std::uint32_t address, const classroom::CollectionBlock& block) {
    // Each answer gives the others the full wait again.
    if (reclaimWait_.OnAnswer(address, block))
        win::SetTimer(Hwnd(), kTimerReclaimTimeout, static_cast<UINT>(settings_.reclaimWaitTime));
}
