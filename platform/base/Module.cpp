/*
 * Reports the program folder as the executable's own folder, read through /proc/self/exe, unless
 * OverrideProgramFolder has set a replacement; the mutex guards only that override.
 */
#include "Module.h"

#include <unistd.h>

#include <mutex>
#include <vector>

namespace {
std::mutex g_mutex;
std::string g_override;
}  // namespace

std::string ModulePath() {
    std::vector<char> buf(4096);
    // readlink adds no terminator, so the string is built from exactly n bytes; a failed read
    // gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string ProgramFolder() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.empty()) return g_override;
    }
    std::string path = ModulePath();
    auto slash = path.rfind('/');
    // An empty or slash-free path gives "./"; otherwise the trailing '/' is kept.
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

WString ProgramFolderW() { return FromUtf8(ProgramFolder()); }

void OverrideProgramFolder(const std::string& folder) {
    std::lock_guard lock(g_mutex);
    g_override = folder;
    if (!g_override.empty() && g_override.back() != '/') g_override.push_back('/');
}
