// What the pages of the system-setup sheet work on: the two settings files,
// the station's flags the caller knows, and the objects some pages need.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Text.h"

class CCaptureDevices;

struct SetupContext {
    std::string dllIni;       // dll.ini beside the program
    std::string languageIni;  // language.ini beside the program
    bool japanVersion = false;       // the regional variant flag ([Setting] JapanVersion)
    CCaptureDevices* devices = nullptr;  // the capture-device manager (device page; may be null)
    // The main dialog's skin change (CStationDlg::ApplySkin); run when the
    // sheet is confirmed after "Apply" chose a skin. May be empty.
    std::function<void(WStringView skin)> applySkin;

    // The files of the program folder; JapanVersion read from dll.ini.
    static SetupContext ForProgram();
    // The current language (Default of [Language] in language.ini, "English").
    WString CurrentLanguage() const;
};

namespace setup {
// Writes [section] key = value when value differs from before (what was read
// with its default); true when it wrote. Keys never read and not changed
// stay as they are, so a page keeps every setting it did not touch.
bool WriteIfChanged(const std::string& file, WStringView section, WStringView key, WStringView before,
                    WStringView value);
bool WriteIntIfChanged(const std::string& file, WStringView section, WStringView key, int before, int value);
}  // namespace setup
