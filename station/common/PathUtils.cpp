/*
 * Path helpers for wide paths in Windows or native form. Splitting works on the text alone, while
 * every call that reaches the file system converts with ToNativePath and searches with
 * FindEntries, so masks and drive paths behave as in a Windows search.
 */
#include "PathUtils.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileSearch.h"
#include "platform/base/DebugLog.h"
#include "platform/base/UniqueFd.h"

namespace {

bool EndsWithSeparator(WStringView s) { return !s.empty() && IsPathSeparator(s.back()); }

bool IsNativeFolder(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Recurses through a mask of every entry of each real subfolder; foundAny is set as soon as any
// level finds something.
void AddSizes(const std::string& nativeMask, std::uint64_t& total, bool& foundAny) {
    std::vector<FoundEntry> entries = FindEntries(nativeMask);
    if (!entries.empty()) foundAny = true;
    for (const FoundEntry& e : entries) {
        if (e.isFolder) {
            // Linked folders are not entered: a link back up would never end.
            if (!e.isLink) AddSizes(e.path + "/*", total, foundAny);
        } else {
            total += e.size;
        }
    }
}

}  // namespace

PathParts SplitPath(WStringView path) {
    PathParts parts;
    // For example, "c:\dir\x.tar.gz" gives drive "c:", dir "\dir\", name "x.tar" and ext ".gz".
    if (HasDrive(path)) {
        parts.drive = WString(path.substr(0, 2));
        path.remove_prefix(2);
    }
    std::size_t lastSep = WStringView::npos;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (IsPathSeparator(path[i])) lastSep = i;
    if (lastSep != WStringView::npos) {
        parts.dir = WString(path.substr(0, lastSep + 1));
        path.remove_prefix(lastSep + 1);
    }
    // Only the last component is searched for the dot, since the folder is already cut off;
    // ".bashrc" is all extension and no name.
    std::size_t dot = path.rfind(u'.');
    if (dot != WStringView::npos) {
        parts.ext = WString(path.substr(dot));
        path = path.substr(0, dot);
    }
    parts.name = WString(path);
    return parts;
}

WString GetFileExt(WStringView path) { return SplitPath(path).ext; }

WString GetFileNameWithExt(WStringView path) {
    PathParts p = SplitPath(path);
    return p.name + p.ext;
}

WString GetFileTitle(WStringView path) { return SplitPath(path).name; }

WString GetFileDir(WStringView path) {
    PathParts p = SplitPath(path);
    return p.drive + p.dir;
}

bool AppendBackslash(WString& path) {
    if (path.empty()) return false;
    if (EndsWithSeparator(path)) return true;
    // A path of 259 characters has no room for a separator and stays as it is.
    if (path.size() + 1 > kMaxPathChars) {
        DebugLogf("path", "path too long for a separator (%zu characters)", path.size());
        return false;
    }
    path.push_back(u'/');
    return true;
}

void RemoveBackslash(WString& path) {
    if (EndsWithSeparator(path)) path.pop_back();
}

void RemoveSlash(WString& path) {
    if (!path.empty() && path.back() == u'/') path.pop_back();
}

WString DefaultTempFolder() { return MapWindowsPath(u"c:\\temp"); }

WString NormalizeDirectory(WString& folder) {
    if (folder.size() < 2) return DefaultTempFolder();
    // Each pass removes one separator of either kind and then one more '/' if there is one, until
    // no separator ends the text: "a/b//" becomes "a/b".
    while (EndsWithSeparator(folder)) {
        RemoveBackslash(folder);
        RemoveSlash(folder);
    }
    return folder;
}

bool CreateDirectories(WStringView path) {
    // The separator that is added below counts toward the limit.
    std::size_t length = path.size() + (EndsWithSeparator(path) ? 0 : 1);
    if (length > kMaxPathChars) {
        DebugLogf("path", "CreateDirectories: path too long (%zu characters)", path.size());
        return false;
    }
    std::string native = ToNativePath(path);
    if (native.empty() || native.back() != '/') native.push_back('/');
    // Starting at 1 skips the root '/'; each '/' that follows a component ends a prefix to make,
    // so "/h/u/a/" runs mkdir on "/h", "/h/u" and "/h/u/a", while a doubled '/' or one after ':'
    // adds no level and existing levels simply fail.
    for (std::size_t i = 1; i < native.size(); ++i) {
        if (native[i] == '/' && native[i - 1] != '/' && native[i - 1] != ':')
            mkdir(native.substr(0, i).c_str(), 0777);
    }
    // The result does not tell whether any level was made.
    return true;
}

bool GetDirectorySize(WStringView pathOrMask, std::uint64_t& total) {
    if (pathOrMask.size() > kMaxPathChars) {
        DebugLogf("path", "GetDirectorySize: path too long (%zu characters)", pathOrMask.size());
        return false;
    }
    WString path(pathOrMask);
    RemoveBackslash(path);
    // A bare drive, including "C:\" after its separator is removed, becomes "C:\*.*", which maps
    // to every entry of the home folder.
    if (path.size() == 2 && path[1] == u':') path += u"\\*.*";
    std::uint64_t sum = 0;
    bool foundAny = false;
    std::string native = ToNativePath(path);
    for (const FoundEntry& e : FindEntries(native)) {
        foundAny = true;
        if (e.isFolder) {
            if (!e.isLink) AddSizes(e.path + "/*", sum, foundAny);
        } else {
            sum += e.size;
        }
    }
    // When nothing is found at the top level or below, total stays as it was; an empty folder
    // still counts as found.
    if (!foundAny) return false;
    total += sum;
    return true;
}

bool FileExists(WStringView pathOrMask) {
    std::string native = ToNativePath(pathOrMask);
    // FindEntries returns nothing for a trailing '/', so a folder path is checked with stat
    // instead.
    if (native.size() > 1 && native.back() == '/') return IsNativeFolder(native);
    return !FindEntries(native).empty();
}

bool IsSameFileExt(WStringView a, WStringView b) { return EqualsNoCase(GetFileExt(a), GetFileExt(b)); }

std::int64_t GetStreamLength(std::FILE* stream) {
    if (!stream) return -1;
    if (fseeko(stream, 0, SEEK_END) != 0) return -1;
    off_t length = ftello(stream);
    // The stream is rewound whatever ftello returned.
    fseeko(stream, 0, SEEK_SET);
    return length < 0 ? -1 : static_cast<std::int64_t>(length);
}

std::int64_t GetFileLength(WStringView fileName) {
    if (fileName.empty()) return 0;
    std::string native = ToNativePath(fileName);
    // A file without any write permission is read-only even for a user whom
    // permissions don't stop (root): it counts as unopenable, as it would be
    // on a system with a read-only attribute.
    struct stat st{};
    // The write-bit test comes first because fopen with "r+b" would succeed for root on such a
    // file.
    if (stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return 0;
    // "r+b" needs both read and write access, so a file that cannot be opened that way gives 0, as
    // a missing one does.
    std::FILE* f = std::fopen(native.c_str(), "r+b");
    if (!f) return 0;
    std::int64_t length = GetStreamLength(f);
    std::fclose(f);
    return length < 0 ? 0 : length;
}

void DeleteFilesInDir(WStringView folder, WStringView mask, bool removeFolder) {
    if (folder.empty()) return;
    std::string nativeFolder = ToNativePath(folder);
    while (nativeFolder.size() > 1 && nativeFolder.back() == '/') nativeFolder.pop_back();
    for (const FoundEntry& e : FindEntries(nativeFolder + "/" + ToNativePath(mask))) {
        // Real subfolders are skipped; a link to a folder is unlinked itself, never its target.
        if (e.isFolder && !e.isLink) continue;
        if (e.readOnly && !e.isLink) {
            struct stat st{};
            // Only the owner's write bit is added, and the other permission bits are kept.
            if (stat(e.path.c_str(), &st) == 0) chmod(e.path.c_str(), (st.st_mode & 07777) | S_IWUSR);
        }
        unlink(e.path.c_str());
    }
    // rmdir fails and leaves the folder when anything, subfolders included, remains in it.
    if (removeFolder) rmdir(nativeFolder.c_str());
}

bool CreateFileOfSize(WStringView path, bool setSize, std::int32_t size) {
    // An old file at the path is removed first, so a link there is replaced rather than written
    // through.
    DeleteFileSafe(path);
    WString dir = GetFileDir(path);
    if (!dir.empty() && !IsNativeFolder(ToNativePath(dir))) CreateDirectories(dir);
    std::string native = ToNativePath(path);
    UniqueFd fd(open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd) {
        DebugLogf("path", "cannot create %s: %s", native.c_str(), std::strerror(errno));
        return false;
    }
    if (setSize) {
        // ftruncate extends the file with zero bytes; a negative size is refused before the call.
        if (size < 0 || ftruncate(fd.Get(), size) != 0) {
            DebugLogf("path", "cannot size %s to %d bytes: %s", native.c_str(), size,
                      size < 0 ? "negative size" : std::strerror(errno));
            return false;
        }
    }
    return fd.Close();
}

bool DeleteFileSafe(WStringView fileName) {
    if (fileName.empty()) return false;
    return unlink(ToNativePath(fileName).c_str()) == 0;
}

float WideToDouble(WStringView text) {
    // Characters outside ASCII end the number, as an unmappable character would.
    std::string ascii;
    // At most 255 characters are read, and a NUL ends the text early.
    for (char16_t c : text.substr(0, 255)) {
        if (c == 0) break;
        ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    // The C locale is made once per process, so '.' is the decimal point whatever the user's
    // locale: "3,5" reads as 3.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return static_cast<float>(strtod_l(ascii.c_str(), nullptr, cLocale));
}
