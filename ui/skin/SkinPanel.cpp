/*
 * Binds the skin to the main window and applies the controller's rules to its controls. Window
 * events arrive here, take a client or paint DC of the window's surface, and pass to the skin;
 * each does nothing while no main window is set. Before a command runs, CanExecute decides whether
 * the clicked control may act. After it runs, UpdateForCommand changes switches and enabled
 * states, and the BOOL flags record which exercise mode, exam or class is active. The remaining
 * helpers enable or disable fixed groups of controls by name.
 */
#include "SkinPanel.h"

#include "ui/skin/SkinCommands.h"
#include "ui/skin/SkinWindow.h"

using namespace skin;

namespace {

// The exercise modes among the command indexes: RepeatRead .. Play.
constexpr int kFirstMode = kRepeatRead;
constexpr int kLastMode = kPlay;

}  // namespace

CSkinPanel::CSkinPanel() = default;

CSkinPanel::~CSkinPanel() {
    // Detaches from the window only if the window still points at this panel, so a newer panel set
    // on that window stays in place.
    if (mainWnd_ != nullptr && mainWnd_->Panel() == this) mainWnd_->SetPanel(nullptr);
}

// ------------------------------------------------------------ window events

void CSkinPanel::OnPaint() {
    if (mainWnd_ == nullptr) return;
    CPaintDC dc(mainWnd_->Surface());
    skin_.Paint(&dc);
    mainWnd_->Surface().Invalidate();
}

// Paints with a DC that the caller supplies, so no main window is needed.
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

// Returns FALSE when the skin has no current cursor or no window is set.
BOOL CSkinPanel::OnSetCursor() {
    const QCursor* cursor = skin_.Cursor();
    if (cursor == nullptr || mainWnd_ == nullptr) return FALSE;
    mainWnd_->setCursor(*cursor);
    return TRUE;
}

// ----------------------------------------------------------------- commands

void CSkinPanel::GetCommandIndex(WStringView name, int& index) const { index = skin::CommandIndex(name); }

// Maps the exercise-mode command indexes, RepeatRead (10) through Play (18), to their flags. Any
// other index gives null, so callers check the range first.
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

// Counts the two exam flags along with the nine exercise modes; Pause is not among them.
BOOL CSkinPanel::IsAnyModeOn() const {
    return m_bPlay || m_bRecord || m_bRepeatRead || m_bRepeatRecord || m_bFollowRead || m_bCompare ||
                   m_bSynFollowRead || m_bSynCompare || m_bMyMethod || m_bExamOne || m_bExamAll
               ? TRUE
               : FALSE;
}

// A disabled control never executes. PauseClass needs InClass on, and ReCap needs Play on with
// Pause off.
BOOL CSkinPanel::CanExecute(WStringView name) {
    if (!skin_.IsControlEnabled(name)) return FALSE;
    const int index = skin::CommandIndex(name);
    if (index == kPauseClass) return skin_.GetSwitch(skin::name::InClass);
    // If this same mode is already running, its switch is left as it is, but the command is still
    // refused.
    if (index >= kFirstMode && index <= kLastMode) {
        if (!IsAnyModeOn()) return TRUE;
        // Another mode runs: the click turned this switch on; turn it off again.
        if (!*ModeFlag(index)) skin_.SetSwitch(name, FALSE);
        return FALSE;
    }
    if (index == kReCap) return skin_.GetSwitch(skin::name::Pause) || !skin_.GetSwitch(skin::name::Play) ? FALSE : TRUE;
    // Pause acts only while some mode or exam runs.
    if (index == kPause) return IsAnyModeOn();
    return TRUE;
}

void CSkinPanel::UpdateForCommand(WStringView name) {
    const int index = skin::CommandIndex(name);
    // Starting a mode turns its flag and switch on and makes Pause and Stop usable. It also locks
    // the exams and turns off and disables every other exercise-mode switch.
    if (index >= kFirstMode && index <= kLastMode) {
        const char16_t* mode = skin::kCommandNames[static_cast<std::size_t>(index)];
        *ModeFlag(index) = TRUE;
        skin_.SetSwitch(mode, TRUE);
        // Only Play makes ReCap available.
        if (index == kPlay) skin_.EnableControl(skin::name::ReCap, TRUE);
        Enable({skin::name::Pause, skin::name::Stop}, TRUE);
        Enable({skin::name::ExamOne, skin::name::ExamAll}, FALSE);
        for (const char16_t* other : skin::kExerciseModes) {
            if (EqualsNoCase(other, mode)) continue;
            skin_.SetSwitch(other, FALSE);
            skin_.EnableControl(other, FALSE);
        }
        return;
    }
    switch (index) {
    case kRealTimeTeaching:
        skin_.SetSwitch(skin::name::RealTimeTeaching, TRUE);
        skin_.SetSwitch(skin::name::MaterialTeaching, FALSE);
        break;
    case kMaterialTeaching:
        skin_.SetSwitch(skin::name::RealTimeTeaching, FALSE);
        skin_.SetSwitch(skin::name::MaterialTeaching, TRUE);
        break;
    case kInClass:
        // m_bInClass still holds the state from before the click. Entering class enables
        // PauseClass; leaving class turns PauseClass off and disables it. The flag flips
        // afterwards.
        if (!m_bInClass) {
            skin_.EnableControl(skin::name::PauseClass, TRUE);
        } else {
            skin_.SetSwitch(skin::name::PauseClass, FALSE);
            skin_.EnableControl(skin::name::PauseClass, FALSE);
        }
        m_bInClass = !m_bInClass;
        break;
    case kPauseClass: m_bPauseClass = TRUE; break;
    case kPause:
        m_bPause = TRUE;
        skin_.EnableControl(skin::name::Stop, TRUE);
        break;
    case kStop:
        // Stop clears every running mode and Pause, then returns the panel to its idle layout with
        // Pause, Stop and ReCap unavailable.
        ResetModeSwitches();
        EnablePlayGroup(TRUE);
        Enable({skin::name::Pause, skin::name::Stop, skin::name::ReCap}, FALSE);
        break;
    case kExamOne:
    case kExamAll: {
        // Both exam commands toggle. The first click locks the play group and Setup and leaves
        // only that exam's controls usable, with ExamOne also opening Continue. The second click
        // restores the play group and Setup.
        BOOL& flag = index == kExamOne ? m_bExamOne : m_bExamAll;
        if (!flag) {
            EnablePlayGroup(FALSE);
            skin_.EnableControl(skin::name::Setup, FALSE);
            if (index == kExamOne) {
                skin_.EnableControl(skin::name::ExamAll, FALSE);
                Enable({skin::name::ExamOne, skin::name::Continue}, TRUE);
            } else {
                skin_.EnableControl(skin::name::ExamOne, FALSE);
                skin_.EnableControl(skin::name::ExamAll, TRUE);
            }
        } else {
            EnablePlayGroup(TRUE);
            skin_.EnableControl(skin::name::Setup, TRUE);
            Enable({skin::name::Pause, skin::name::Stop, skin::name::ReCap}, FALSE);
        }
        flag = !flag;
        break;
    }
    default: break;
    }
}

void CSkinPanel::ResetModeSwitches() {
    // Pause is reset here too, although it is not an exercise mode. Only switches whose flag is
    // set are touched.
    const std::pair<const char16_t*, BOOL*> modes[] = {
        {skin::name::Record, &m_bRecord},         {skin::name::Play, &m_bPlay},
        {skin::name::Pause, &m_bPause},           {skin::name::RepeatRead, &m_bRepeatRead},
        {skin::name::RepeatRecord, &m_bRepeatRecord}, {skin::name::FollowRead, &m_bFollowRead},
        {skin::name::Compare, &m_bCompare},       {skin::name::SynFollowRead, &m_bSynFollowRead},
        {skin::name::SynCompare, &m_bSynCompare}, {skin::name::MyMethod, &m_bMyMethod},
    };
    for (const auto& [name, flag] : modes) {
        if (!*flag) continue;
        skin_.SetSwitch(name, FALSE);
        *flag = FALSE;
    }
}

void CSkinPanel::EnablePlayGroup(BOOL bEnable) {
    static constexpr const char16_t* kCommon[] = {
        skin::name::Save,     skin::name::Score,   skin::name::QA,         skin::name::SyncText, skin::name::ZoomIn,  skin::name::ZoomOut, skin::name::ZoomFull,
        skin::name::Loop,     skin::name::Continue, skin::name::AddMark,   skin::name::DeleteMark, skin::name::Previous, skin::name::Forward,
        skin::name::Click1,   skin::name::Click2,  skin::name::Click3,     skin::name::Click4,   skin::name::Click5,  skin::name::Click6,  skin::name::Click7,
        skin::name::Click8,   skin::name::Click9,  skin::name::Click0,
    };
    // All nine exercise-mode switches and the common controls follow bEnable together.
    for (const char16_t* mode : skin::kExerciseModes) skin_.EnableControl(mode, bEnable);
    for (const char16_t* name : kCommon) skin_.EnableControl(name, bEnable);
    // Enabling restores only the exam buttons beyond the common set. Disabling also covers
    // ListStudents, ReCap, Pause, Stop, and the speed and full-screen controls.
    if (bEnable) {
        Enable({skin::name::ExamOne, skin::name::ExamAll}, TRUE);
    } else {
        // The speed and full-screen controls and "ListStudents" come back
        // through the controller's own commands.
        Enable({skin::name::ListStudents, skin::name::ReCap, skin::name::Pause, skin::name::Stop, skin::name::ResetSpeed, skin::name::MinusSpeed, skin::name::IncreaseSpeed,
                skin::name::MyFullScreen, skin::name::ClientFullScreen},
               FALSE);
    }
}

// With bOn TRUE this gives the idle layout also used after Stop. With FALSE it only turns off both
// teaching-mode switches and enables nothing.
void CSkinPanel::SetIdleButtons(BOOL bOn) {
    if (bOn) {
        EnablePlayGroup(TRUE);
        Enable({skin::name::Pause, skin::name::Stop, skin::name::ReCap}, FALSE);
    } else {
        skin_.SetSwitch(skin::name::MaterialTeaching, FALSE);
        skin_.SetSwitch(skin::name::RealTimeTeaching, FALSE);
    }
}

void CSkinPanel::SetAnswerButtons(BOOL bAnswers, BOOL bNavigate) {
    // Each answer switch is cleared before its enabled state is set, so no answer stays selected.
    for (const char16_t* name : {skin::name::AnswerA, skin::name::AnswerB, skin::name::AnswerC, skin::name::AnswerD, skin::name::AnswerE, skin::name::AnswerF}) {
        skin_.SetSwitch(name, FALSE);
        skin_.EnableControl(name, bAnswers);
    }
    Enable({skin::name::QPrev, skin::name::QNext}, bNavigate);
}

// Disables Quit, Setup, the teaching and class switches, the answer and question-navigation
// buttons, the exams, ReClaim and the play group.
void CSkinPanel::DisableAll() {
    Enable({skin::name::Quit, skin::name::Setup, skin::name::RealTimeTeaching, skin::name::MaterialTeaching, skin::name::InClass, skin::name::PauseClass}, FALSE);
    SetAnswerButtons(FALSE, FALSE);
    Enable({skin::name::ExamOne, skin::name::ExamAll, skin::name::ReClaim}, FALSE);
    EnablePlayGroup(FALSE);
}

void CSkinPanel::SetTeachingSwitchesSettable(BOOL bFlag) {
    // For the class, teaching and mode switches, sets whether the skin lets their on state change
    // while they are disabled.
    for (const char16_t* name : {skin::name::InClass, skin::name::PauseClass, skin::name::RealTimeTeaching, skin::name::MaterialTeaching, skin::name::Play,
                                 skin::name::Record, skin::name::RepeatRead, skin::name::RepeatRecord, skin::name::FollowRead, skin::name::Compare,
                                 skin::name::SynFollowRead, skin::name::SynCompare, skin::name::MyMethod})
        skin_.SetSwitchSettableWhenDisabled(name, bFlag);
}
