// The message-box service of a station that runs without anybody to answer
// (tests, scripted runs): nothing is shown, every box answers its default
// button, and the text of every box is appended to a file, one line per box
// (line breaks in a text are written as "\n").
#pragma once
#include <mutex>
#include <string>

#include "platform/win/Messages.h"

class RecordingMessageBoxes final : public win::MessageBoxService {
public:
    explicit RecordingMessageBoxes(std::string logFile);

    int Show(HWND owner, WStringView text, WStringView caption, UINT type) override;

    // The answer a box of this type gives: its default button.
    static int DefaultAnswer(UINT type);

private:
    std::mutex mutex_;
    std::string logFile_;
};
