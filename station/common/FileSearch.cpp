/*
 * Emulates a Windows file search with POSIX calls: FindEntries splits the path into a folder and a
 * last component, then either describes a plain path directly or reads the folder, keeps the names
 * the mask matches, sorts them by byte value and describes each through lstat and stat.
 */
#include "FileSearch.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

bool Describe(const std::string& path, const std::string& name, FoundEntry& entry) {
    struct stat link{};
    if (lstat(path.c_str(), &link) != 0) return false;
    struct stat target = link;
    entry.isLink = S_ISLNK(link.st_mode);
    // A dangling link keeps the link's own stat, so it counts as no folder and has size 0.
    if (entry.isLink && stat(path.c_str(), &target) != 0) target = link;  // dangling link
    entry.name = name;
    entry.path = path;
    entry.isFolder = S_ISDIR(target.st_mode);
    entry.readOnly = (target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    // Only regular files report a size; folders, devices and links to them give 0.
    entry.size = S_ISREG(target.st_mode) ? static_cast<std::uint64_t>(target.st_size) : 0;
    return true;
}

bool MaskMatches(const std::string& mask, const std::string& name) {
    // These masks are answered here because fnmatch would make "*.*" demand a dot, which a Windows
    // search does not.
    if (mask == "*" || mask == "*.*") return true;
    return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

}  // namespace

bool HasWildcards(const std::string& nativePath) {
    auto slash = nativePath.rfind('/');
    std::string last = slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
    return last.find_first_of("*?") != std::string::npos;
}

std::vector<FoundEntry> FindEntries(const std::string& nativePath) {
    std::vector<FoundEntry> found;
    if (nativePath.empty() || nativePath.back() == '/') return found;
    auto slash = nativePath.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : nativePath.substr(0, slash + 1);
    std::string last = slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
    if (last == "." || last == "..") return found;

    if (!HasWildcards(nativePath)) {
        FoundEntry entry;
        if (Describe(nativePath, last, entry)) found.push_back(std::move(entry));
        return found;
    }
    // An empty folder part means a bare mask such as "*.wav", searched in the current directory.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && MaskMatches(last, name)) names.push_back(std::move(name));
    }
    closedir(dir);
    // readdir order is arbitrary, and sorting makes results repeatable: mask "*.TXT" in "docs/"
    // keeps "b.txt" and "A.Txt" and returns "A.Txt" first, since capitals sort first by byte
    // value.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        FoundEntry entry;
        if (Describe(folder + name, name, entry)) found.push_back(std::move(entry));
    }
    return found;
}
