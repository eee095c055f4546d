// The process-wide values the application object and the main dialog fix at
// start-up and every part of the station reads (main thread only).
#pragma once
#include <string>

#include "platform/base/Text.h"
#include "platform/base/WinTypes.h"

struct StationGlobals {
    std::string settingsPath;  // dll.ini in the program folder
    std::string languagePath;  // language.ini in the program folder
    // dll.ini [Setting]
    int debugFilter = 0;                                       // DebugFilter
    WString videoEncoder = u"Microsoft MPEG-4 Video Codec V3";  // VideoEncoder, at most 260 characters
    int syncTextDelayTime = 10;                                // SyncTextDelayTime
    bool autoListenStudent = false;                            // AutoListenStudent
    bool supportRgb24 = true;                                  // SupportRgb24
    // The main dialog's handle while it exists.
    HWND mainWindow = 0;
};

StationGlobals& Station();

// A setting's integer clamped to 0 or 1 (above 1 counts as 1, below 0 as 0).
inline bool ClampFlag(int value) { return value > 0; }
