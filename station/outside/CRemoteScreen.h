// The holder of the outside libraries beside the program that the station
// uses: the mirror display driver control "Pelrigo.so" (the controller
// unloads the mirror driver when it is constructed, the main dialog loads it
// again when the station quits). Every use loads the library, makes one call
// and frees it again.
#pragma once
#include "platform/base/DynamicLibrary.h"

class CRemoteScreen {
public:
    CRemoteScreen();
    ~CRemoteScreen() = default;  // a library still loaded is freed
    CRemoteScreen(const CRemoteScreen&) = delete;
    CRemoteScreen& operator=(const CRemoteScreen&) = delete;

    // Loads Pelrigo.so from the program folder and resolves LoadDriver and
    // UnloadDriver; true only when the library and both entries were found.
    bool LoadDriverModule();
    // true: LoadDriver, result 1; false: UnloadDriver, result 0.
    int MirrorDriver(bool load);
    // Frees the library; false when it was not loaded or cannot be freed.
    bool FreeDriverModule();
    bool DriverModuleLoaded() const { return pelrigo_.Loaded(); }

    // The whole use: pause, load the library, pause, load or unload the
    // mirror driver, pause, free the library. A library that cannot be
    // loaded or freed ends the process with status 255 after the message
    // box "Init Pelrigo.dll error !" or "Free Pelrigo.dll error !". pauseMs
    // is the length of each pause (100 ms in the station).
    void SwitchMirrorDriver(bool load, int pauseMs = 100);

private:
    using DriverCall = void (*)();

    DynamicLibrary pelrigo_;
    DriverCall loadDriver_ = nullptr;
    DriverCall unloadDriver_ = nullptr;
};
