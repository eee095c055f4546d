/*
 * Splits paths on both '\' and '/', and accepts a peer's name only as a plain component. A peer's
 * relative path is joined under a local root one checked component at a time, and any bad
 * component refuses the whole path. Folder and wildcard listings come back sorted by name, and
 * TotalSize walks them recursively to add up file sizes.
 */
#include "tools/filetransfer/TransferPaths.h"

#include <fnmatch.h>

#include <algorithm>

namespace ft {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Scans from the end. "a/b\c" gives 3; a path with no separator gives npos.
std::size_t LastSeparator(WStringView path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) return i - 1;
    return WStringView::npos;
}

}  // namespace

PathKind GetPathKind(const fs::path& path) {
    std::error_code ec;
    // The error_code form turns a missing or unreadable path into None instead of throwing.
    // Devices, sockets and other non-regular entries are None too.
    auto status = fs::status(path, ec);
    if (ec) return PathKind::None;
    if (fs::is_directory(status)) return PathKind::Folder;
    if (fs::is_regular_file(status)) return PathKind::File;
    return PathKind::None;
}

WString LastComponent(WStringView path) {
    std::size_t sep = LastSeparator(path);
    // A trailing separator gives an empty name, so "dir/" yields "".
    return WString(sep == WStringView::npos ? path : path.substr(sep + 1));
}

std::optional<WString> SafeFileName(WStringView path) {
    WString name = LastComponent(path);
    // Empty names, "." and ".." would not name a file of their own, so they are refused.
    if (name.empty() || name == u"." || name == u".." || name.find(u'\0') != WString::npos) return std::nullopt;
    return name;
}

WString FolderPart(WStringView path) {
    std::size_t sep = LastSeparator(path);
    // "dir/a.txt" gives "dir/".
    return sep == WStringView::npos ? WString() : WString(path.substr(0, sep + 1));
}

WString Extension(WStringView path) {
    WString name = LastComponent(path);
    // Only the last component is searched, so "a.b/c" has no extension and "x.tar.gz" gives ".gz".
    std::size_t dot = name.rfind(u'.');
    return dot == WString::npos ? WString() : name.substr(dot);
}

WString WithoutTrailingSeparator(WStringView path) {
    while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
    return WString(path);
}

std::optional<fs::path> ResolveUnder(const fs::path& root, WStringView relative) {
    // An empty path or one starting with a separator (absolute) is refused outright.
    if (relative.empty() || IsSeparator(relative.front())) return std::nullopt;
    fs::path result = root;
    std::size_t start = 0;
    // Using start <= size lets a trailing or doubled separator produce a final empty part, which
    // SafeFileName rejects. So "a/" and "a//b" both fail.
    while (start <= relative.size()) {
        std::size_t end = start;
        while (end < relative.size() && !IsSeparator(relative[end])) ++end;
        WStringView part = relative.substr(start, end - start);
        // A drive letter ("C:") or any other colon form is refused too.
        auto name = SafeFileName(part);
        // Any part that is unsafe or holds a colon refuses the whole path, so "..", "C:" or "a:b"
        // never reach the result.
        if (!name || part != *name || name->find(u':') != WString::npos) return std::nullopt;
        result /= ToUtf8(*name);
        if (end == relative.size()) break;
        start = end + 1;
    }
    return result;
}

bool IsPattern(const fs::path& path) {
    std::string name = path.filename().string();
    return name.find_first_of("*?") != std::string::npos;
}

std::vector<WalkEntry> ListEntries(const fs::path& folderOrPattern, bool isFolder) {
    fs::path folder = isFolder ? folderOrPattern : folderOrPattern.parent_path();
    // A folder lists everything. A pattern matches only its last component inside its parent
    // folder.
    std::string pattern = isFolder ? std::string("*") : folderOrPattern.filename().string();
    // "*.*" is widened to "*" because fnmatch would otherwise demand a dot and skip names without
    // one.
    if (pattern == "*.*") pattern = "*";
    std::vector<WalkEntry> entries;
    std::error_code ec;
    // An empty parent means the current folder. An error ends the walk quietly with whatever was
    // gathered so far.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name == "." || name == "..") continue;
        // FNM_PERIOD makes a leading dot match only explicitly, so "*" skips names like ".cache".
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        entries.push_back({it->path(), name});
    }
    std::sort(entries.begin(), entries.end(), [](const WalkEntry& a, const WalkEntry& b) { return a.name < b.name; });
    return entries;
}

std::uint64_t TotalSize(const fs::path& path) {
    switch (GetPathKind(path)) {
    case PathKind::File: {
        std::error_code ec;
        auto size = fs::file_size(path, ec);
        // A file whose size cannot be read counts as 0.
        return ec ? 0 : size;
    }
    case PathKind::Folder: {
        std::uint64_t total = 0;
        for (const auto& e : ListEntries(path, true)) total += TotalSize(e.path);
        return total;
    }
    case PathKind::None:
        break;
    }
    // A path that does not exist and has no wildcard adds nothing.
    if (!IsPattern(path)) return 0;
    std::uint64_t total = 0;
    for (const auto& e : ListEntries(path, false)) total += TotalSize(e.path);
    return total;
}

}  // namespace ft
