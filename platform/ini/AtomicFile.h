// Replacing a file as a whole: the new content goes to a temporary file in
// the same folder, which is synced and renamed over the old one, so a crash
// leaves either the old or the new file, never half of one.
#pragma once
#include <string>
#include <string_view>

namespace ini {

// Writes bytes as the new content of path (a symbolic link is followed and
// its target replaced). An existing file keeps its permission bits; a new
// one gets 0666 less the umask. False when anything fails; the old file is
// then untouched and no temporary file is left.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace ini
