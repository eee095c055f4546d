/*
 * Formats one call record and sends it to the log file named by LX_OUTSIDE_LOG or, failing that,
 * to stderr when LX_DEBUG asks for it. The file is opened in append mode for each line and closed
 * again, so each record lands on the end in one write.
 */
#include "outside/common/OutsideLog.h"
#include "platform/base/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace outside {
namespace {

// Reads LX_DEBUG afresh on every call and looks for an exact comma-separated item, so
// "net,outside" matches while "outsider" does not.
bool DebugWanted() {
    const char* value = std::getenv("LX_DEBUG");
    if (value == nullptr) return false;
    std::string_view list(value);
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        if (item == "all" || item == "outside") return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

void WriteAll(int fd, const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

void LogCall(std::string_view library, std::string_view entry, std::string_view arguments) {
    std::string line;
    line.append(library).append(" ").append(entry);
    if (!arguments.empty()) line.append(" ").append(arguments);
    line.push_back('\n');

    // A set log file takes over: nothing goes to stderr then, even when the file cannot be opened.
    if (const char* file = std::getenv("LX_OUTSIDE_LOG"); file != nullptr && *file != '\0') {
        const UniqueFd fd(::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        if (fd) WriteAll(fd.Get(), line);
        return;
    }
    if (DebugWanted()) WriteAll(STDERR_FILENO, "[outside] " + line);
}

}  // namespace outside
