#include "SkinPanel.h"

#include "ui/skin/SkinCommands.h"
#include "ui/skin/SkinWindow.h"

namespace {

// Command indexes the state tables act on.
constexpr int kRealTimeTeaching = 5;
constexpr int kMaterialTeaching = 6;
constexpr int kInClass = 7;
constexpr int kPauseClass = 8;
constexpr int kFirstMode = 10;  // RepeatRead .. Play
constexpr int kLastMode = 18;
constexpr int kReCap = 19;
constexpr int kPause = 20;
constexpr int kStop = 21;
constexpr int kExamOne = 55;
constexpr int kExamAll = 56;

}  // namespace

CSkinPanel::CSkinPanel() = default;

CSkinPanel::~CSkinPanel() {
    if (mainWnd_ != nullptr && mainWnd_->Panel() == this) mainWnd_->SetPanel(nullptr);
}

// ------------------------------------------------------------ window events

void CSkinPanel::OnPaint() {
    if (mainWnd_ == nullptr) return;
    CPaintDC dc(mainWnd_->Surface());
    skin_.Paint(&dc);
    mainWnd_->Surface().Invalidate();
}

void CSkinPanel::OnPaint(CDC& dc) { skin_.Paint(&dc); }

void CSkinPanel::OnLButtonDown(UINT flags, int x, int y) {
    if (mainWnd_ == nullptr) return;
    CClientDC dc(mainWnd_->Surface());
    skin_.OnLButtonDown(&dc, flags, x, y);
}

void CSkinPanel::OnLButtonUp(UINT flags, int x, int y) {
    if (mainWnd_ == nullptr) return;
    CClientDC dc(mainWnd_->Surface());
    skin_.OnLButtonUp(&dc, flags, x, y);
}

void CSkinPanel::OnLButtonDblClk(UINT flags, int x, int y) {
    if (mainWnd_ == nullptr) return;
    CClientDC dc(mainWnd_->Surface());
    skin_.OnLButtonDblClk(&dc, flags, x, y);
}

void CSkinPanel::OnRButtonUp(UINT flags, int x, int y) {
    if (mainWnd_ == nullptr) return;
    CClientDC dc(mainWnd_->Surface());
    skin_.OnRButtonUp(&dc, flags, x, y);
}

void CSkinPanel::OnMouseMove(UINT flags, int x, int y) {
    if (mainWnd_ == nullptr) return;
    CClientDC dc(mainWnd_->Surface());
    skin_.OnMouseMove(&dc, flags, x, y);
}

BOOL CSkinPanel::OnSetCursor() {
    const QCursor* cursor = skin_.Cursor();
    if (cursor == nullptr || mainWnd_ == nullptr) return FALSE;
    mainWnd_->setCursor(*cursor);
    return TRUE;
}

// ----------------------------------------------------------------- commands

void CSkinPanel::GetCommandIndex(WStringView name, int& index) const { index = skin::CommandIndex(name); }

BOOL* CSkinPanel::ModeFlag(int commandIndex) {
    switch (commandIndex) {
    case 10: return &m_bRepeatRead;
    case 11: return &m_bRepeatRecord;
    case 12: return &m_bFollowRead;
    case 13: return &m_bCompare;
    case 14: return &m_bSynFollowRead;
    case 15: return &m_bSynCompare;
    case 16: return &m_bMyMethod;
    case 17: return &m_bRecord;
    case 18: return &m_bPlay;
    default: return nullptr;
    }
}

void CSkinPanel::Enable(std::initializer_list<const char16_t*> names, BOOL bEnable) {
    for (const char16_t* name : names) skin_.EnableControl(name, bEnable);
}

BOOL CSkinPanel::IsAnyModeOn() const {
    return m_bPlay || m_bRecord || m_bRepeatRead || m_bRepeatRecord || m_bFollowRead || m_bCompare ||
                   m_bSynFollowRead || m_bSynCompare || m_bMyMethod || m_bExamOne || m_bExamAll
               ? TRUE
               : FALSE;
}

BOOL CSkinPanel::CanExecute(WStringView name) {
    if (!skin_.IsControlEnabled(name)) return FALSE;
    const int index = skin::CommandIndex(name);
    if (index == kPauseClass) return skin_.GetSwitch(u"InClass");
    if (index >= kFirstMode && index <= kLastMode) {
        if (!IsAnyModeOn()) return TRUE;
        // Another mode runs: the click turned this switch on; turn it off again.
        if (!*ModeFlag(index)) skin_.SetSwitch(name, FALSE);
        return FALSE;
    }
    if (index == kReCap) return skin_.GetSwitch(u"Pause") || !skin_.GetSwitch(u"Play") ? FALSE : TRUE;
    if (index == kPause) return IsAnyModeOn();
    return TRUE;
}

void CSkinPanel::UpdateForCommand(WStringView name) {
    const int index = skin::CommandIndex(name);
    if (index >= kFirstMode && index <= kLastMode) {
        const char16_t* mode = skin::kCommandNames[static_cast<std::size_t>(index)];
        *ModeFlag(index) = TRUE;
        skin_.SetSwitch(mode, TRUE);
        if (index == 18) skin_.EnableControl(u"ReCap", TRUE);
        Enable({u"Pause", u"Stop"}, TRUE);
        Enable({u"ExamOne", u"ExamAll"}, FALSE);
        for (const char16_t* other : skin::kExerciseModes) {
            if (EqualsNoCase(other, mode)) continue;
            skin_.SetSwitch(other, FALSE);
            skin_.EnableControl(other, FALSE);
        }
        return;
    }
    switch (index) {
    case kRealTimeTeaching:
        skin_.SetSwitch(u"RealTimeTeaching", TRUE);
        skin_.SetSwitch(u"MaterialTeaching", FALSE);
        break;
    case kMaterialTeaching:
        skin_.SetSwitch(u"RealTimeTeaching", FALSE);
        skin_.SetSwitch(u"MaterialTeaching", TRUE);
        break;
    case kInClass:
        if (!m_bInClass) {
            skin_.EnableControl(u"PauseClass", TRUE);
        } else {
            skin_.SetSwitch(u"PauseClass", FALSE);
            skin_.EnableControl(u"PauseClass", FALSE);
        }
        m_bInClass = !m_bInClass;
        break;
    case kPauseClass: m_bPauseClass = TRUE; break;
    case kPause:
        m_bPause = TRUE;
        skin_.EnableControl(u"Stop", TRUE);
        break;
    case kStop:
        ResetModeSwitches();
        EnablePlayGroup(TRUE);
        Enable({u"Pause", u"Stop", u"ReCap"}, FALSE);
        break;
    case kExamOne:
    case kExamAll: {
        BOOL& flag = index == kExamOne ? m_bExamOne : m_bExamAll;
        if (!flag) {
            EnablePlayGroup(FALSE);
            skin_.EnableControl(u"Setup", FALSE);
            if (index == kExamOne) {
                skin_.EnableControl(u"ExamAll", FALSE);
                Enable({u"ExamOne", u"Continue"}, TRUE);
            } else {
                skin_.EnableControl(u"ExamOne", FALSE);
                skin_.EnableControl(u"ExamAll", TRUE);
            }
        } else {
            EnablePlayGroup(TRUE);
            skin_.EnableControl(u"Setup", TRUE);
            Enable({u"Pause", u"Stop", u"ReCap"}, FALSE);
        }
        flag = !flag;
        break;
    }
    default: break;
    }
}

void CSkinPanel::ResetModeSwitches() {
    const std::pair<const char16_t*, BOOL*> modes[] = {
        {u"Record", &m_bRecord},         {u"Play", &m_bPlay},
        {u"Pause", &m_bPause},           {u"RepeatRead", &m_bRepeatRead},
        {u"RepeatRecord", &m_bRepeatRecord}, {u"FollowRead", &m_bFollowRead},
        {u"Compare", &m_bCompare},       {u"SynFollowRead", &m_bSynFollowRead},
        {u"SynCompare", &m_bSynCompare}, {u"MyMethod", &m_bMyMethod},
    };
    for (const auto& [name, flag] : modes) {
        if (!*flag) continue;
        skin_.SetSwitch(name, FALSE);
        *flag = FALSE;
    }
}

void CSkinPanel::EnablePlayGroup(BOOL bEnable) {
    static constexpr const char16_t* kCommon[] = {
        u"Save",     u"Score",   u"QA",         u"SyncText", u"ZoomIn",  u"ZoomOut", u"ZoomFull",
        u"Loop",     u"Continue", u"AddMark",   u"DeleteMark", u"Previous", u"Forward",
        u"Click1",   u"Click2",  u"Click3",     u"Click4",   u"Click5",  u"Click6",  u"Click7",
        u"Click8",   u"Click9",  u"Click0",
    };
    for (const char16_t* mode : skin::kExerciseModes) skin_.EnableControl(mode, bEnable);
    for (const char16_t* name : kCommon) skin_.EnableControl(name, bEnable);
    if (bEnable) {
        Enable({u"ExamOne", u"ExamAll"}, TRUE);
    } else {
        // The speed and full-screen controls and "ListStudents" come back
        // through the controller's own commands.
        Enable({u"ListStudents", u"ReCap", u"Pause", u"Stop", u"ResetSpeed", u"MinusSpeed", u"IncreaseSpeed",
                u"MyFullScreen", u"ClientFullScreen"},
               FALSE);
    }
}

void CSkinPanel::SetIdleButtons(BOOL bOn) {
    if (bOn) {
        EnablePlayGroup(TRUE);
        Enable({u"Pause", u"Stop", u"ReCap"}, FALSE);
    } else {
        skin_.SetSwitch(u"MaterialTeaching", FALSE);
        skin_.SetSwitch(u"RealTimeTeaching", FALSE);
    }
}

void CSkinPanel::SetAnswerButtons(BOOL bAnswers, BOOL bNavigate) {
    for (const char16_t* name : {u"AnswerA", u"AnswerB", u"AnswerC", u"AnswerD", u"AnswerE", u"AnswerF"}) {
        skin_.SetSwitch(name, FALSE);
        skin_.EnableControl(name, bAnswers);
    }
    Enable({u"QPrev", u"QNext"}, bNavigate);
}

void CSkinPanel::DisableAll() {
    Enable({u"Quit", u"Setup", u"RealTimeTeaching", u"MaterialTeaching", u"InClass", u"PauseClass"}, FALSE);
    SetAnswerButtons(FALSE, FALSE);
    Enable({u"ExamOne", u"ExamAll", u"ReClaim"}, FALSE);
    EnablePlayGroup(FALSE);
}

void CSkinPanel::SetTeachingSwitchesSettable(BOOL bFlag) {
    for (const char16_t* name : {u"InClass", u"PauseClass", u"RealTimeTeaching", u"MaterialTeaching", u"Play",
                                 u"Record", u"RepeatRead", u"RepeatRecord", u"FollowRead", u"Compare",
                                 u"SynFollowRead", u"SynCompare", u"MyMethod"})
        skin_.SetSwitchSettableWhenDisabled(name, bFlag);
}
