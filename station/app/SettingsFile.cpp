/*
 * Locates dll.ini in the program folder and seeds it with the skin panel's defaults.
 */
#include "station/app/SettingsFile.h"

#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "ui/skin/SkinPanel.h"

std::string SettingsFilePath() { return ProgramFolder() + "dll.ini"; }

void EnsureSettingsFile() {
    const std::string dll = SettingsFilePath();
    // A missing key reads as 0, as does a stored zero; either case rewrites the defaults.
    if (ini::ReadInt(dll, u"Audio", u"nAudioFormat", 0) == 0) CSkinPanel::WriteDefaultSettings(dll);
}
