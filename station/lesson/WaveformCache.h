// Deleting the waveform-envelope cache (".wfm") of a media file named by the
// network: the name is reduced to its last component and the file is removed
// only from folders the station owns.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Text.h"

// The last component of a name from the network ('\', '/' and a drive
// colon all separate); nothing when that is empty, "." or "..".
std::optional<WString> SafeLeafName(WStringView name);

// Removes "<leaf of mediaName>.wfm" from each of the folders (native paths)
// where it is a file. Returns the number of files removed; a refused name
// removes nothing.
int DeleteWaveformCache(WStringView mediaName, const std::vector<std::string>& folders);

// The native folder of a file path ('\' and '/' both separate; a drive maps
// to the home folder); empty when the path names no folder.
std::string NativeFolderOf(WStringView path);
