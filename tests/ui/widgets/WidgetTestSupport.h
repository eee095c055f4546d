// Helpers of the widget tests: a window that records the notifications a
// widget sends, and the build's artifacts folder for screenshots.
#pragma once
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/Messages.h"

namespace widgettest {

struct Message {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class Recorder {
public:
    // answer gives the result of each message (0 when not set).
    explicit Recorder(std::function<LRESULT(UINT, WPARAM, LPARAM)> answer = {});
    HWND Hwnd() const { return target_.Hwnd(); }
    std::vector<Message> messages;
    std::vector<UINT> Ids() const;

private:
    std::function<LRESULT(UINT, WPARAM, LPARAM)> answer_;
    win::FunctionTarget target_;
};

// $LX_BUILD_DIR/artifacts (created).
std::string ArtifactsFolder();
// Saves the widget's picture as <name>.png in the artifacts folder.
bool SaveShot(QWidget& widget, const std::string& name);

}  // namespace widgettest
