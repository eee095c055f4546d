/*
 * Answers message boxes without showing them: Show flattens the box text to one UTF-8 line,
 * appends it to the log file under the mutex, and returns the button that DefaultAnswer picks from
 * the type.
 */
#include "station/app/RecordingMessageBoxes.h"

#include "platform/base/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

RecordingMessageBoxes::RecordingMessageBoxes(std::string logFile) : logFile_(std::move(logFile)) {}

int RecordingMessageBoxes::DefaultAnswer(UINT type) {
    const std::vector<int> buttons = win::ButtonsOf(type);
    // The default-button field shifted down is a zero-based index, so a field of 1 picks the
    // second button; an index past the box's buttons falls back to its first button.
    const std::size_t index = (type & win::MB_DEFMASK) >> 8;
    if (index < buttons.size()) return buttons[index];
    return win::FirstButton(type);
}

int RecordingMessageBoxes::Show(HWND, WStringView text, WStringView, UINT type) {
    std::string line;
    for (char c : ToUtf8(text)) {
        if (c == '\n')
            line += "\\n";
        else if (c != '\r')
            line.push_back(c);
    }
    line.push_back('\n');
    {
        std::lock_guard lock(mutex_);
        // The file is opened anew for each box and created with owner-only access when missing; if
        // it cannot be opened, the line is lost and the box still answers.
        const UniqueFd fd(::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        if (fd) {
            // One write per line, so that boxes of several processes do not mix.
            const ssize_t written = ::write(fd.Get(), line.data(), line.size());
            (void)written;
        }
    }
    return DefaultAnswer(type);
}
