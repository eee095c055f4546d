/*
 * Finds or makes the per-user folder for process-to-process objects and turns object names into
 * file names inside it. RuntimeFolder uses XDG_RUNTIME_DIR only when it names an existing absolute
 * folder, else a /tmp folder keyed by the effective uid, and returns it only after
 * MakePrivateFolder accepts it.
 */
#include "RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/base/DebugLog.h"

namespace ipc {

namespace {

constexpr std::size_t kMaxPlainName = 64;

// An existing folder is accepted (EEXIST). lstat does not follow a symlink, so a link in its place
// fails S_ISDIR; other mode bits are reset to 0700 with chmod.
bool MakePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        DebugLogf("ipc", "runtime folder %s is not a private folder of this user", path.c_str());
        return false;
    }
    if ((st.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

}  // namespace

std::string RuntimeFolder() {
    std::string folder;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat st{};
    if (xdg && *xdg == '/' && stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) {
        folder = std::string(xdg);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // The trimming above keeps a lone "/" as is; for example "/run/user/1000//" becomes
        // "/run/user/1000/lexaria".
        folder += "/lexaria";
    } else {
        folder = "/tmp/lexaria-" + std::to_string(geteuid());
    }
    if (!MakePrivateFolder(folder)) return {};
    return folder + "/";
}

std::string SanitiseName(std::string_view name) {
    std::string out;
    // An empty name counts as changed, so it still gets a hash and never gives an empty file name.
    bool changed = name.empty();
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || (c == '.' && !out.empty());
        out.push_back(plain ? c : '_');
        changed = changed || !plain;
    }
    if (changed || out.size() > kMaxPlainName) {
        std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
        for (char c : name) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        // The plain part is cut to 64 characters before "-" and 16 hex digits are added, so a
        // result is at most 81 characters.
        out = out.substr(0, kMaxPlainName) + "-" + hex;
    }
    return out;
}

}  // namespace ipc
