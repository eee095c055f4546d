// Finding files without regard to letter case: skin, language and resource
// files are named by settings written on a system whose file names ignore
// case ("Disable.bmp" names the file "disable.bmp"). Both '\' and '/' count
// as separators in the paths given here.
#pragma once
#include <string>
#include <string_view>

#include "platform/base/Text.h"

namespace pathcase {

// The path with every '\' turned into '/'.
std::string ToNative(std::string_view path);

// The existing file or folder that path names when letter case is ignored:
// the path itself when it exists; otherwise each component is matched
// against the entries of its parent folder without regard to case (an exact
// match wins over a case-folded one). When some component has no match the
// result is the longest existing prefix, resolved, followed by the rest as
// given, so that a file created under that name lands in the existing folder.
std::string Resolve(std::string_view path);
std::string Resolve(WStringView path);

// True when Resolve(path) exists.
bool Exists(std::string_view path);
// True when Resolve(path) exists and is a folder.
bool IsFolder(std::string_view path);

}  // namespace pathcase
