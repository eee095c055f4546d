// The command words of type-1 packets: at a student every word the teacher
// sends, at the teacher only a student's answer to a collection request.
// One handler per group of words; each returns false for a word of another
// group, and words of no group are ignored.
#include <algorithm>

#include "platform/ini/Profile.h"
#include "station/common/PathUtils.h"
#include "station/controller/CLangMachine.h"
#include "station/controller/WireText.h"
#include "station/protocol/CommandWords.h"
#include "ui/skin/SkinCommands.h"
#include "ui/skin/SkinPanel.h"
#include "ui/status/WorkStateLed.h"

using namespace classroom;

// Entry point for type-1 packets. An unknown value is dropped before the role check. At the
// teacher, only a ReclaimInfo answer can reach OnReclaimAnswer, and every word returns early, so
// none of the student handlers run there.
void CLangMachine::OnTeacherCommand(std::uint32_t value, std::span<const std::uint8_t> args) {
    const std::optional<CommandWord> word = ToCommandWord(value);
    if (!word) return;
    if (role_ == Role::Teacher) {
        if (*word == CommandWord::ReclaimInfo) {
            // A parse failure and an answer with address 0 are both ignored.
            if (auto answer = ReadReclaimInfo(args); answer && answer->address != 0)
                OnReclaimAnswer(answer->address, answer->block);
        }
        return;
    }
    // The handlers are chained with ||, so evaluation stops at the first one that returns true. A
    // word that none of them claims passes through all six with no effect. The result of the
    // expression is discarded.
    OnTeachingWord(*word) || OnPlayerWord(*word) || OnPanelWord(*word) || OnCollectionWord(*word, args) ||
        OnSettingsWord(*word, args) || OnTalkWord(*word, args);
    // AnswerSheet and SoundOptions belong to the exam and sound-option features.
}

// Teach mode, class state, full screen, exercise modes and teaching sources.
bool CLangMachine::OnTeachingWord(CommandWord word) {
    switch (word) {
    case CommandWord::TeachModeNone: lesson_.SetTeachMode(TeachMode::None); return true;
    case CommandWord::TeachModeLive: lesson_.SetTeachMode(TeachMode::Live); return true;
    case CommandWord::TeachModeMaterial: lesson_.SetTeachMode(TeachMode::Material); return true;
    case CommandWord::FullScreenOn:
    case CommandWord::FullScreenOff:
        // The toggle runs only when the current state differs from the one requested. For
        // FullScreenOn the test is IsFullScreen() == false, and for FullScreenOff it is == true,
        // so a repeated word leaves the window as it is. The main window is brought to the front
        // before the toggle.
        if (Master() != nullptr && Master()->IsFullScreen() == (word == CommandWord::FullScreenOff)) {
            if (host_ != nullptr) host_->BringMainWindowToFront();
            Master()->ToggleFullScreen();
        }
        return true;
    case CommandWord::InClass: ApplyClassState(ClassState::InClass); return true;
    case CommandWord::AfterClass: ApplyClassState(ClassState::AfterClass); return true;
    case CommandWord::ClassPaused: ApplyClassState(ClassState::Paused); return true;
    // The two teaching switches are set as a pair, one shown on and the other off.
    case CommandWord::RealTimeTeaching:
        ShowSwitch(skin::name::RealTimeTeaching, true);
        ShowSwitch(skin::name::MaterialTeaching, false);
        return true;
    case CommandWord::MaterialTeaching:
        ShowSwitch(skin::name::MaterialTeaching, true);
        ShowSwitch(skin::name::RealTimeTeaching, false);
        return true;
    default:
        break;
    }
    // Only words that no case above matched reach this point. An exercise-mode word maps through
    // ExerciseModeIndex to a name in skin::kExerciseModes, and that name both updates the panel
    // and selects the switch to show.
    if (!IsExerciseModeWord(word)) return false;
    const WStringView name = skin::kExerciseModes[ExerciseModeIndex(word)];
    if (skin_ != nullptr) panel_->UpdateForCommand(name);
    ShowSwitch(name, true);
    return true;
}

// Stop, close, pause, resume and reset.
bool CLangMachine::OnPlayerWord(CommandWord word) {
    switch (word) {
    case CommandWord::Stop: StudentStop(); return true;
    case CommandWord::CloseStation:
        // Close the student program: the same end as the teacher's quit.
        lesson_.SetClosing(true);
        // quitStarted_ lets the finish-quit message be posted only once, even if the word arrives
        // again. The shutdown itself runs later, from WindowProc through FinishQuit, after this
        // handler has returned.
        if (!quitStarted_) {
            quitStarted_ = true;
            win::PostMessage(Hwnd(), WM_LM_FINISHQUIT, 0, 0);
        }
        return true;
    case CommandWord::Pause:
        for (IMediaWindow* player : {Master(), Slave()}) {
            if (player != nullptr) player->Pause();
        }
        return true;
    case CommandWord::Resume:
        // When a cast is deferred, Resume builds the master's cast graph from
        // deferredStep_.masterCast and leaves the slave untouched. Only without a deferred cast
        // are both players resumed.
        if (deferredCast_ && Master() != nullptr) {
            Master()->BuildCastGraph(deferredStep_.masterCast);
        } else {
            for (IMediaWindow* player : {Master(), Slave()}) {
                if (player != nullptr) player->Resume();
            }
        }
        return true;
    case CommandWord::Reset: Reset(); return true;
    default: return false;
    }
}

// The panel's controls, the score window and the file-transfer dialog.
bool CLangMachine::OnPanelWord(CommandWord word) {
    switch (word) {
    case CommandWord::ShowScore:
        // With no score service the call is skipped, but the word is still claimed.
        if (services_.score != nullptr) services_.score->Popup();
        return true;
    case CommandWord::HideScore:
        if (services_.score != nullptr) services_.score->Hide();
        return true;
    // The file-transfer window opens after this handler has let the
    // receive thread go.
    case CommandWord::TransferCollect: win::PostMessage(Hwnd(), WM_LM_FTDIALOG, 0, kTransferDialogCollect); return true;
    case CommandWord::TransferClose:
    // Both close words post the same dialog request.
    case CommandWord::TransferCloseAgain: win::PostMessage(Hwnd(), WM_LM_FTDIALOG, 0, kTransferDialogClose); return true;
    case CommandWord::TransferReceive: win::PostMessage(Hwnd(), WM_LM_FTDIALOG, 0, kTransferDialogReceive); return true;
    // These are the three buttons that a nonzero login reply or ApplyLoginState disables.
    case CommandWord::EnableQuit:
        Enable(skin::name::Quit, true);
        Enable(skin::name::ChatSwitch, true);
        Enable(skin::name::ExamSwitch, true);
        return true;
    case CommandWord::DisableFullScreen: Enable(skin::name::MyFullScreen, false); return true;
    case CommandWord::EnableFullScreen: Enable(skin::name::MyFullScreen, true); return true;
    case CommandWord::ClearPlayRate:
        // Clearing the rate label goes together with disabling both speed buttons.
        if (host_ != nullptr) host_->ClearPlayRateLabel();
        Enable(skin::name::MinusSpeed, false);
        Enable(skin::name::IncreaseSpeed, false);
        return true;
    default: return false;
    }
}

// A collection request and the collection phase.
bool CLangMachine::OnCollectionWord(CommandWord word, std::span<const std::uint8_t> args) {
    switch (word) {
    case CommandWord::ReclaimRequest:
        // A parse failure, a requestKind of 52, or a formatCode other than 12 produces no answer.
        // The word is still claimed in every case, so it ends the chain.
        if (auto request = ReadReclaimRequest(args); request && request->requestKind != 52) {
            // WAV only: an MP3 answer needs the MP3 conversion of the track.
            if (request->formatCode == 12) {
                CollectionBlock answer;
                answer.formatCode = request->formatCode;
                // The path is cut to one character less than the block's capacity.
                answer.path = slaveTrack_.substr(0, CollectionBlock::kPathChars - 1);
                // GetFileLength is clamped at zero before the unsigned conversion. A negative
                // result such as -1 is therefore sent as length 0, not wrapped to a huge value.
                answer.fileLength = static_cast<std::uint64_t>(std::max<std::int64_t>(GetFileLength(slaveTrack_), 0));
                answer.address = lesson_.OwnAddress();
                lesson_.SendReclaimInfo(lesson_.OwnAddress(), answer);
            }
        }
        return true;
    case CommandWord::ReclaimCommand:
        // Any value other than 101 is stored as 102, so this word only ever sets reclaimPhase_ to
        // one of those two. A missing argument leaves the phase unchanged.
        if (auto value = ReadU32Arg(args)) reclaimPhase_ = *value == 101 ? 101 : 102;
        return true;
    default: return false;
    }
}

// Settings the teacher hands on: window shape and position, folders,
// language, the slave-media switch, the waveform cache, the media name and
// the station's roster entry.
bool CLangMachine::OnSettingsWord(CommandWord word, std::span<const std::uint8_t> args) {
    switch (word) {
    case CommandWord::WindowShape:
        if (auto mode = ReadU32Arg(args); mode && skin_ != nullptr) {
            // 101 selects the right shape, 102 the left, and any other value the max shape.
            const int shape = *mode == 101 ? CSkinPanel::kShapeRight
                              : *mode == 102 ? CSkinPanel::kShapeLeft
                                             : CSkinPanel::kShapeMax;
            panel_->SetWindowShape(shape);
        }
        return true;
    case CommandWord::Directories:
        if (auto dirs = ReadDirectories(args)) {
            static constexpr const char16_t* kKeys[] = {u"StudentOpenDir", u"StudentSaveDir", u"TempDir", u"FTPDir",
                                                        u"CollectDir"};
            // The i-th directory goes to the i-th key in kKeys, so ReadDirectories must yield no
            // more entries than the five keys listed.
            for (std::size_t i = 0; i < dirs->size(); ++i) {
                // Each value is cut to 263 characters. An empty value leaves its ini key unchanged
                // rather than clearing it.
                const WString value = Bounded((*dirs)[i], 263);
                if (!value.empty()) ini::WriteString(DllIni(), u"Setting", kKeys[i], value);
            }
        }
        return true;
    // This only sets the flag; nothing in these handlers clears it again.
    case CommandWord::AutoOpenSlaveMedia: lesson_.Settings().autoOpenSlaveMedia = 1; return true;
    case CommandWord::Language:
        if (auto block = ReadLanguage(args)) {
            const WString name = Bounded(block->name, LanguageBlock::kNameChars - 1);
            if (!name.empty()) {
                // A nonempty name moves the class state to AfterClass before the host reloads the
                // skin by that name. An empty name changes nothing.
                lesson_.SetClassState(ClassState::AfterClass);
                if (host_ != nullptr) host_->ReloadSkin(name);
            }
        }
        return true;
    case CommandWord::ChangeLanguage:
        // A nonzero value enables the change-language button and zero disables it.
        if (auto value = ReadU32Arg(args)) Enable(skin::name::ChangeLanguage, *value != 0);
        return true;
    case CommandWord::WfmName:
        if (auto path = ReadPathArg(args)) lesson_.DeleteWaveformCache(Bounded(path->path, PathBlock::kPathChars - 1));
        return true;
    case CommandWord::WindowPos:
        if (auto pos = ReadTwoU32Args(args)) {
            // Each coordinate is read as signed and clamped at zero, so 0xFFFFFFF6 (-10) becomes
            // 0.
            const int x = std::max(static_cast<std::int32_t>((*pos)[0]), 0);
            const int y = std::max(static_cast<std::int32_t>((*pos)[1]), 0);
            const WString value = FormatW("%d %d", x, y);
            // The stored text is compared first, so the ini write and the window move happen only
            // when the position changed. For example, x=100, y=50 is kept as "100 50", and a
            // second identical word does nothing.
            if (ini::ReadString(DllIni(), u"Setting", u"WindowStartPos", u"", 64) != value) {
                ini::WriteString(DllIni(), u"Setting", u"WindowStartPos", value);
                if (host_ != nullptr) host_->MoveMainWindow(x, y);
            }
        }
        return true;
    case CommandWord::OpenMedia:
        // The media name is set only when the status window exists. The word is claimed either
        // way.
        if (auto path = ReadPathArg(args); path && status_->HasWindow())
            status_->SetInfoFileName(Bounded(path->path, PathBlock::kPathChars - 1));
        return true;
    case CommandWord::LoginState:
        if (auto state = ReadLoginState(args)) ApplyLoginState(*state);
        return true;
    default: return false;
    }
}

// The talk engine's listen and close words.
bool CLangMachine::OnTalkWord(CommandWord word, std::span<const std::uint8_t> args) {
    // Only the two talk words are claimed here. Both arguments must parse before anything is
    // forwarded to talkCommands_.
    if (word != CommandWord::TalkListen && word != CommandWord::TalkClose) return false;
    if (auto pair = ReadTwoU32Args(args)) talkCommands_.OnCommand(word, (*pair)[0], (*pair)[1]);
    return true;
}
