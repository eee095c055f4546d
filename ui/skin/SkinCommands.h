// The 70 control names the classroom controller knows, in the order of its
// command indexes: one list gives each name its index (skin::kQuit) and its
// text (skin::name::Quit), so neither is ever written by hand.
#pragma once
#include <array>

#include "platform/base/Text.h"

#define LX_SKIN_COMMANDS(X)                                                                              \
    X(Help) X(Mini) X(Quit) X(ListStudents) X(WorkStateLed) X(RealTimeTeaching) X(MaterialTeaching)      \
    X(InClass) X(PauseClass) X(Save) X(RepeatRead) X(RepeatRecord) X(FollowRead) X(Compare)              \
    X(SynFollowRead) X(SynCompare) X(MyMethod) X(Record) X(Play) X(ReCap) X(Pause) X(Stop) X(Previous)   \
    X(Forward) X(AddMark) X(DeleteMark) X(QA) X(SyncText) X(WaveShowMaster) X(WaveShowSlave)             \
    X(SeekingBar) X(Click1) X(Click2) X(Click3) X(Click4) X(Click5) X(Click6) X(Click7) X(Click8)        \
    X(Click9) X(Click0) X(ZoomIn) X(ZoomOut) X(ZoomFull) X(Setup) X(Loop) X(Continue) X(QPrev) X(QNext)  \
    X(AnswerA) X(AnswerB) X(AnswerC) X(AnswerD) X(AnswerE) X(AnswerF) X(ExamOne) X(ExamAll) X(Score)     \
    X(ExamSwitch) X(ChatSwitch) X(VolumeMaster) X(VolumeSlave) X(MyFullScreen) X(ClientFullScreen)       \
    X(ResetSpeed) X(MinusSpeed) X(IncreaseSpeed) X(ReClaim) X(MaxWindowSwitch) X(ChangeLanguage)

namespace skin {

// Command indexes.
enum Command : int {
#define LX_SKIN_INDEX(n) k##n,
    LX_SKIN_COMMANDS(LX_SKIN_INDEX)
#undef LX_SKIN_INDEX
    kCommandCount
};
static_assert(kCommandCount == 70);

// Control names.
namespace name {
#define LX_SKIN_NAME(n) inline constexpr const char16_t* n = u## #n;
LX_SKIN_COMMANDS(LX_SKIN_NAME)
#undef LX_SKIN_NAME
}  // namespace name

inline constexpr std::array<const char16_t*, kCommandCount> kCommandNames = {
#define LX_SKIN_ENTRY(n) name::n,
    LX_SKIN_COMMANDS(LX_SKIN_ENTRY)
#undef LX_SKIN_ENTRY
};

// The command index of a name (compared without regard to case), -1 for none.
int CommandIndex(WStringView name);

// The nine exercise-mode switches, in the order of the exercise-mode words.
inline constexpr std::array<const char16_t*, 9> kExerciseModes = {
    name::Record,  name::Play,          name::RepeatRead, name::RepeatRecord, name::FollowRead,
    name::Compare, name::SynFollowRead, name::SynCompare, name::MyMethod,
};

}  // namespace skin
