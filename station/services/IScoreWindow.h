// The score statistics window as the controller drives it, and what the
// window asks of the controller in return.
#pragma once
#include <cstdint>
#include <span>

#include "platform/base/WinTypes.h"
#include "station/lesson/LessonTypes.h"
#include "station/protocol/CommandWords.h"
#include "station/protocol/ExamRecords.h"

class CSkinWindow;

// The controller's side, called on the main thread from the window's handlers.
class IScoreHost {
public:
    virtual ~IScoreHost() = default;
    // 0 one-question exam, 1 full exam.
    virtual int CurrentExamKind() const = 0;
    // True when the master player has a selection range.
    virtual bool HasSelectionRange() = 0;
    // Switches the skin control "ExamOne" off.
    virtual void SwitchOffExamOne() = 0;
    // Sends ShowScore or HideScore to all students.
    virtual void SendScoreCommand(classroom::CommandWord word) = 0;
    virtual void FocusMainWindow() = 0;
};

class IScoreWindow {
public:
    virtual ~IScoreWindow() = default;
    virtual void CreateModeless(Role role, CSkinWindow* mainDialog, IScoreHost* controller) = 0;
    // Rebuilds the table and the chart from the sheets held.
    virtual void Rebuild() = 0;
    virtual void Hide() = 0;
    virtual void Popup() = 0;  // when it holds results
    virtual void SetResults(std::span<const classroom::ExamAnswer> sheets) = 0;
    virtual void ClearResults() = 0;
    // Clears the results and closes the window as its exit button does.
    virtual void Reset() = 0;
};
