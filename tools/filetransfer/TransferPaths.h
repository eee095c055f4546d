// Paths as the transfers use them: both '\' and '/' separate (paths on the
// wire come from Windows and Linux stations alike); names that come from the
// network become file names only when they are a plain last component.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Text.h"

namespace ft {

enum class PathKind { None = 0, Folder = 16, File = 32 };
PathKind GetPathKind(const std::filesystem::path& path);

// The part after the last separator.
WString LastComponent(WStringView path);
// The last component when it is usable as a file name here: not empty, not
// "." or "..", no NUL; nothing otherwise.
std::optional<WString> SafeFileName(WStringView path);
// Folder part up to and including the last separator (empty when none).
WString FolderPart(WStringView path);
// The extension of the last component, with its dot (empty when none).
WString Extension(WStringView path);
// path without trailing separators.
WString WithoutTrailingSeparator(WStringView path);

// A local path for a relative path sent by a peer, under root: every
// component must be a safe name; nothing when one is not (so "..", absolute
// paths and empty components never leave root).
std::optional<std::filesystem::path> ResolveUnder(const std::filesystem::path& root, WStringView relative);

// One entry of a folder or pattern walk.
struct WalkEntry {
    std::filesystem::path path;
    std::string name;
};
// The entries of a folder, or of the files matching a pattern ("dir/*.wav")
// in its folder; "." and ".." are skipped by name, never by position. Sorted
// by name so every run walks alike.
std::vector<WalkEntry> ListEntries(const std::filesystem::path& folderOrPattern, bool isFolder);
// True when the last component holds a wildcard ('*' or '?').
bool IsPattern(const std::filesystem::path& path);
// Total bytes of a file, of all files below a folder, or of the files
// matching a pattern.
std::uint64_t TotalSize(const std::filesystem::path& path);

}  // namespace ft
