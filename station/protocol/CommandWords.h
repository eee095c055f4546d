// The command words of type-1 packets (magic 123459): every word the
// teacher sends on 236.2.5.N:2070 and the student's answer on 2069. Senders
// and receivers both use these names; a word read from the wire becomes a
// CommandWord only through ToCommandWord, which refuses words not listed.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace classroom {

enum class CommandWord : std::uint32_t {
    // Teach mode and full screen.
    TeachModeNone = 500,
    TeachModeLive = 501,
    TeachModeMaterial = 502,
    FullScreenOn = 503,
    FullScreenOff = 504,
    // Class state.
    InClass = 505,
    AfterClass = 506,
    ClassPaused = 507,
    // Exercise modes: the skin switch of the same name goes on.
    ModeRecord = 508,
    ModePlay = 509,
    ModeRepeatRead = 510,
    ModeRepeatRecord = 511,
    ModeFollowRead = 512,
    ModeCompare = 513,
    ModeSynFollowRead = 514,
    ModeSynCompare = 515,
    ModeMyMethod = 516,
    // Teaching-source switches and the score window.
    RealTimeTeaching = 517,
    MaterialTeaching = 518,
    ShowScore = 519,
    HideScore = 520,
    // The file-transfer dialog.
    TransferCollect = 525,
    TransferClose = 526,
    TransferReceive = 563,
    TransferCloseAgain = 564,
    // Player control.
    Stop = 1000,
    CloseStation = 1001,
    Pause = 1002,
    Resume = 1003,
    Reset = 1004,
    AnswerSheet = 1005,  // addressed: the student sends its answer sheet
    // Panel controls.
    EnableQuit = 10001,
    DisableFullScreen = 10002,
    EnableFullScreen = 10003,
    // Words with arguments (and the talk engine's own pair).
    TalkListen = 10006,
    TalkClose = 10007,
    WindowShape = 10008,
    ReclaimRequest = 10009,
    ReclaimInfo = 10010,  // the student's answer, at the teacher
    ReclaimCommand = 10011,
    Directories = 10012,
    ClearPlayRate = 10014,
    AutoOpenSlaveMedia = 10018,
    Language = 10019,
    ChangeLanguage = 10020,
    WfmName = 10021,
    WindowPos = 10022,
    OpenMedia = 10023,
    SoundOptions = 10025,
    LoginState = 10026,
};

// Every word, in order of value.
inline constexpr std::array kCommandWords = {
    CommandWord::TeachModeNone, CommandWord::TeachModeLive, CommandWord::TeachModeMaterial,
    CommandWord::FullScreenOn, CommandWord::FullScreenOff, CommandWord::InClass, CommandWord::AfterClass,
    CommandWord::ClassPaused, CommandWord::ModeRecord, CommandWord::ModePlay, CommandWord::ModeRepeatRead,
    CommandWord::ModeRepeatRecord, CommandWord::ModeFollowRead, CommandWord::ModeCompare,
    CommandWord::ModeSynFollowRead, CommandWord::ModeSynCompare, CommandWord::ModeMyMethod,
    CommandWord::RealTimeTeaching, CommandWord::MaterialTeaching, CommandWord::ShowScore, CommandWord::HideScore,
    CommandWord::TransferCollect, CommandWord::TransferClose, CommandWord::TransferReceive,
    CommandWord::TransferCloseAgain, CommandWord::Stop, CommandWord::CloseStation, CommandWord::Pause,
    CommandWord::Resume, CommandWord::Reset, CommandWord::AnswerSheet, CommandWord::EnableQuit,
    CommandWord::DisableFullScreen, CommandWord::EnableFullScreen, CommandWord::TalkListen,
    CommandWord::TalkClose, CommandWord::WindowShape, CommandWord::ReclaimRequest, CommandWord::ReclaimInfo,
    CommandWord::ReclaimCommand, CommandWord::Directories, CommandWord::ClearPlayRate,
    CommandWord::AutoOpenSlaveMedia, CommandWord::Language, CommandWord::ChangeLanguage, CommandWord::WfmName,
    CommandWord::WindowPos, CommandWord::OpenMedia, CommandWord::SoundOptions, CommandWord::LoginState,
};

constexpr std::uint32_t ToU32(CommandWord word) { return static_cast<std::uint32_t>(word); }

// The word of a received value; nothing for a value that is no word.
constexpr std::optional<CommandWord> ToCommandWord(std::uint32_t value) {
    for (CommandWord word : kCommandWords) {
        if (ToU32(word) == value) return word;
    }
    return std::nullopt;
}

// The exercise-mode words in order (ModeRecord .. ModeMyMethod).
constexpr bool IsExerciseModeWord(CommandWord word) {
    return ToU32(word) >= ToU32(CommandWord::ModeRecord) && ToU32(word) <= ToU32(CommandWord::ModeMyMethod);
}
constexpr std::size_t ExerciseModeIndex(CommandWord word) {
    return ToU32(word) - ToU32(CommandWord::ModeRecord);
}

namespace detail {
constexpr bool AscendingWords() {
    for (std::size_t i = 1; i < kCommandWords.size(); ++i) {
        if (ToU32(kCommandWords[i - 1]) >= ToU32(kCommandWords[i])) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::AscendingWords(), "kCommandWords: every word once, in order of value");

}  // namespace classroom
