// The settings file dll.ini beside the program.
#pragma once
#include <string>

// dll.ini in the program folder.
std::string SettingsFilePath();
// Writes the built-in dll.ini when the program folder has none yet (no
// [Audio] nAudioFormat), before anything stores a key in it: the skin panel
// would otherwise write the defaults over what was stored.
void EnsureSettingsFile();
