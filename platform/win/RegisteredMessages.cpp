// Registered window messages: one table per user, shared by its processes.
// The table ($XDG_RUNTIME_DIR/lexaria/window-messages) holds one line per
// name, "<id in hex> <name folded to lower case, UTF-8>"; a process takes
// the file's lock, reads it, and appends a name it does not find with the
// next free id. Ids once given are never changed, so each process caches them.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/UniqueFd.h"
#include "platform/ipc/RuntimeFolder.h"
#include "platform/win/Messages.h"

namespace win {

namespace {

constexpr UINT kFirst = 0xC000;
constexpr UINT kLast = 0xFFFF;
constexpr std::size_t kMaxTableBytes = 1 << 20;

// Reads the whole table from fd (from its start); ids by folded name.
std::map<std::string, UINT> ReadTable(int fd) {
    std::map<std::string, UINT> table;
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0 || text.size() > kMaxTableBytes) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a line without its end was cut short: ignored
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || blank == 0 || blank + 1 >= line.size()) continue;
        char* stop = nullptr;
        const unsigned long id = std::strtoul(line.c_str(), &stop, 16);
        if (stop != line.c_str() + blank || id < kFirst || id > kLast) continue;
        table.emplace(line.substr(blank + 1), static_cast<UINT>(id));
    }
    return table;
}

// The id of name in the user's table, added when missing; nothing when the
// table cannot be used.
std::optional<UINT> SharedId(const std::string& folded) {
    const std::string folder = ipc::RuntimeFolder();
    if (folder.empty()) return std::nullopt;
    const UniqueFd file(open((folder + "window-messages").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!file) return std::nullopt;
    const int fd = file.Get();
    std::optional<UINT> id;
    if (flock(fd, LOCK_EX) == 0) {
        const std::map<std::string, UINT> table = ReadTable(fd);
        if (auto it = table.find(folded); it != table.end()) {
            id = it->second;
        } else {
            UINT next = kFirst;
            for (const auto& [name, used] : table) next = std::max(next, used + 1);
            if (next <= kLast) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%X ", next);
                const std::string line = hex + folded + "\n";
                lseek(fd, 0, SEEK_END);
                if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) id = next;
            } else {
                id = 0;
            }
        }
        flock(fd, LOCK_UN);
    }
    return id;
}

}  // namespace

UINT RegisterWindowMessage(WStringView name) {
    static std::mutex mutex;
    static std::map<std::string, UINT> known;
    static UINT nextLocal = kFirst;
    if (name.empty()) return 0;
    for (char16_t c : name) {
        if (c == u'\n' || c == u'\r') return 0;
    }
    const std::string folded = ToUtf8(FoldCase(name));
    std::lock_guard lock(mutex);
    if (auto it = known.find(folded); it != known.end()) return it->second;
    std::optional<UINT> id = SharedId(folded);
    if (!id) {
        // No runtime folder: ids of this process only.
        if (nextLocal > kLast) return 0;
        id = nextLocal++;
    }
    if (*id != 0) known.emplace(folded, *id);
    return *id;
}

}  // namespace win
