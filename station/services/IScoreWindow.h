// The score statistics window as the controller drives it.
#pragma once
#include "platform/base/WinTypes.h"
#include "station/lesson/LessonTypes.h"

class CSkinWindow;
namespace win { class MessageTarget; }

class IScoreWindow {
public:
    virtual ~IScoreWindow() = default;
    virtual void CreateModeless(Role role, CSkinWindow* mainDialog, win::MessageTarget* controller) = 0;
    virtual void Refresh() = 0;
    virtual void Hide() = 0;
    virtual void Popup() = 0;  // when it holds results
    virtual void ClearResults() = 0;
};
