// The application object of the teacher station: it fixes the process-wide
// paths and settings, keeps the station to one instance per user (a second
// start hands its file name to the first through the command-line pipe and
// ends), brings up sockets, the component layer and the window system, and
// runs the main dialog; the station's whole life is that dialog.
#pragma once
#include <string>
#include <vector>

#include "platform/base/Text.h"

class CStationApp {
public:
    static constexpr const char* kInstanceMutexName = "BRACKWEN_MERIDALE_MUTEX_ONCE";

    // Fixes the settings and language paths, the current language and the
    // media settings read at start (StationGlobals).
    CStationApp();

    // The whole life of the process; returns the exit status: 0 after an
    // orderly end and for a second start that handed its file over, 1 when
    // the hand-over failed, 255 after a fatal failure. argc and argv must
    // live as long as the call (the window system keeps them).
    int InitInstance(int& argc, char** argv);

    // The command line as the station takes it: the arguments joined by
    // blanks, every double quote removed.
    static WString CommandLine(const std::vector<std::string>& arguments);
    // A relative path made absolute against the current folder (a second
    // start hands its path to a station whose current folder differs).
    static WString AbsolutePath(WStringView path);

    // The translation of a start-up message (as the main dialog's).
    static WString GetLangString(WStringView englishText);
    // The help command: opens "Voxlore.chm" beside the program.
    static bool OnHelp();

private:
    int RunStation(int& argc, char** argv, const WString& commandLine);
};
