#include "NativePath.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool HasDrive(WStringView path) {
    if (path.size() < 2 || path[1] != u':') return false;
    char16_t d = path[0];
    return (d >= u'a' && d <= u'z') || (d >= u'A' && d <= u'Z');
}

WString HomeFolder() {
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    } else {
        home = "/";
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return FromUtf8(home);
}

WString MapWindowsPath(WStringView path) {
    if (!HasDrive(path)) return WString(path);
    WString out = HomeFolder();
    WStringView rest = path.substr(2);
    if (!rest.empty() && !IsPathSeparator(rest.front()) && out != u"/") out.push_back(u'/');
    if (out == u"/" && !rest.empty() && IsPathSeparator(rest.front())) rest.remove_prefix(1);
    for (char16_t c : rest) out.push_back(c == u'\\' ? u'/' : c);
    return out;
}

std::string ToNativePath(WStringView path) {
    WString mapped = MapWindowsPath(path);
    std::replace(mapped.begin(), mapped.end(), u'\\', u'/');
    return ToUtf8(mapped);
}

namespace {

bool Exists(const std::string& path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals name without regard to case; the
// first in name order when several do.
std::string MatchInFolder(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    WString wanted = FromUtf8(name);
    std::vector<std::string> matches;
    while (const dirent* e = readdir(dir)) {
        std::string entry = e->d_name;
        if (entry != "." && entry != ".." && EqualsNoCase(FromUtf8(entry), wanted)) matches.push_back(entry);
    }
    closedir(dir);
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string ResolvePathNoCase(const std::string& nativePath) {
    if (nativePath.empty() || Exists(nativePath)) return nativePath;
    std::string resolved;
    std::size_t pos = 0;
    if (nativePath.front() == '/') {
        resolved = "/";
        pos = 1;
    }
    while (pos <= nativePath.size()) {
        std::size_t slash = nativePath.find('/', pos);
        std::string part = nativePath.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!part.empty()) {
            std::string candidate = resolved + part;
            if (!Exists(candidate)) {
                std::string found = MatchInFolder(resolved, part);
                if (!found.empty()) candidate = resolved + found;
            }
            resolved = candidate;
        }
        if (slash == std::string::npos) break;
        if (resolved.empty() || resolved.back() != '/') resolved.push_back('/');
        pos = slash + 1;
    }
    return resolved;
}

std::string ResolvePathNoCase(WStringView path) { return ResolvePathNoCase(ToNativePath(path)); }
