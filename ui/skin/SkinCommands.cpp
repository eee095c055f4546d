#include "SkinCommands.h"

namespace skin {

const std::array<const char16_t*, kCommandCount> kCommandNames = {
    u"Help",          u"Mini",         u"Quit",           u"ListStudents",     u"WorkStateLed",
    u"RealTimeTeaching", u"MaterialTeaching", u"InClass",  u"PauseClass",       u"Save",
    u"RepeatRead",    u"RepeatRecord", u"FollowRead",     u"Compare",          u"SynFollowRead",
    u"SynCompare",    u"MyMethod",     u"Record",         u"Play",             u"ReCap",
    u"Pause",         u"Stop",         u"Previous",       u"Forward",          u"AddMark",
    u"DeleteMark",    u"QA",           u"SyncText",       u"WaveShowMaster",   u"WaveShowSlave",
    u"SeekingBar",    u"Click1",       u"Click2",         u"Click3",           u"Click4",
    u"Click5",        u"Click6",       u"Click7",         u"Click8",           u"Click9",
    u"Click0",        u"ZoomIn",       u"ZoomOut",        u"ZoomFull",         u"Setup",
    u"Loop",          u"Continue",     u"QPrev",          u"QNext",            u"AnswerA",
    u"AnswerB",       u"AnswerC",      u"AnswerD",        u"AnswerE",          u"AnswerF",
    u"ExamOne",       u"ExamAll",      u"Score",          u"ExamSwitch",       u"ChatSwitch",
    u"VolumeMaster",  u"VolumeSlave",  u"MyFullScreen",   u"ClientFullScreen", u"ResetSpeed",
    u"MinusSpeed",    u"IncreaseSpeed", u"ReClaim",       u"MaxWindowSwitch",  u"ChangeLanguage",
};

const std::array<const char16_t*, 9> kExerciseModes = {
    u"Record", u"Play", u"RepeatRead", u"RepeatRecord", u"FollowRead",
    u"Compare", u"SynFollowRead", u"SynCompare", u"MyMethod",
};

int CommandIndex(WStringView name) {
    for (int i = 0; i < kCommandCount; ++i)
        if (EqualsNoCase(name, kCommandNames[static_cast<std::size_t>(i)])) return i;
    return -1;
}

}  // namespace skin
