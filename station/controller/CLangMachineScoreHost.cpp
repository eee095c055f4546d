// What the score window asks of the controller: the exam kind, the master's
// selection range, the "ExamOne" switch, the students' score display and
// the focus of the main window.
#include "station/controller/CLangMachine.h"
#include "station/controller/PlayStateFields.h"
#include "ui/skin/SkinPanel.h"
#include "ui/skin/SkinWindow.h"

int CLangMachine::CurrentExamKind() const { return examState_.fullExam != 0 ? 1 : 0; }

bool CLangMachine::HasSelectionRange() {
    if (Master() == nullptr) return false;
    classroom::WavePlayStateBytes state{};
    Master()->GetPlayInfo(state);
    return playstate::SelectionEndMs(state) > playstate::SelectionStartMs(state);
}

void CLangMachine::SwitchOffExamOne() {
    if (dialog_ != nullptr) panel_->SwitchOff(u"ExamOne");
}

void CLangMachine::SendScoreCommand(classroom::CommandWord word) {
    if (role_ == Role::Teacher) lesson_.SendStudentCommand(word);
}

void CLangMachine::FocusMainWindow() {
    if (dialog_ != nullptr) dialog_->setFocus();
}
