// The entries a path or mask names, as a Windows file search finds them: a
// last component with '*' or '?' is a mask matched against the folder's
// entries (without regard to case; "*.*" matches every name), any other
// path names the one entry it points at. "." and ".." are never returned.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FoundEntry {
    std::string name;      // last component
    std::string path;      // native path of the entry
    bool isFolder = false;
    bool isLink = false;   // a symbolic link (isFolder tells what it points at)
    bool readOnly = false; // no write permission bit set
    std::uint64_t size = 0;
};

// nativePath uses '/' only (see ToNativePath). A path ending in '/' names no
// entry, as in a Windows search.
std::vector<FoundEntry> FindEntries(const std::string& nativePath);

// True when the last component of a native path holds '*' or '?'.
bool HasWildcards(const std::string& nativePath);
