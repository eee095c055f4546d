#include "NativePath.h"

#include "platform/base/PathNoCase.h"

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

std::string ResolvePathNoCase(const std::string& nativePath) { return pathcase::Resolve(nativePath); }

std::string ResolvePathNoCase(WStringView path) { return ResolvePathNoCase(ToNativePath(path)); }
