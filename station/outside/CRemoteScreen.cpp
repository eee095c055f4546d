/*
 * Switches the mirror driver through Pelrigo.so, which is loaded from the program folder for a
 * single call and freed again. The two entry pointers are valid only between LoadDriverModule and
 * FreeDriverModule, and FreeDriverModule clears them before it unloads. Any load or free failure
 * during a switch is fatal to the process.
 */
#include "station/outside/CRemoteScreen.h"

#include <chrono>
#include <thread>

#include "platform/base/DebugLog.h"
#include "platform/base/Module.h"
#include "platform/win/Messages.h"
#include "station/outside/ProcessExit.h"

CRemoteScreen::CRemoteScreen() = default;

bool CRemoteScreen::LoadDriverModule() {
    // A library left loaded by an earlier use is freed first, so each load starts from a fresh
    // handle.
    FreeDriverModule();
    if (!pelrigo_.Load(ProgramFolder() + "Pelrigo.so")) {
        DebugLogf("outside", "cannot load Pelrigo.so: %s", pelrigo_.Error().c_str());
        return false;
    }
    loadDriver_ = pelrigo_.ResolveAs<DriverCall>("LoadDriver");
    unloadDriver_ = pelrigo_.ResolveAs<DriverCall>("UnloadDriver");
    // A library that loads without both entries stays loaded; the caller must free it.
    return loadDriver_ != nullptr && unloadDriver_ != nullptr;
}

int CRemoteScreen::MirrorDriver(bool load) {
    if (load) {
        if (loadDriver_ != nullptr) loadDriver_();
        // The log line and the result 1 come even when the entry is missing.
        DebugLog("outside", "DLL ------ Load Mirror Driver Successful!");
        return 1;
    }
    if (unloadDriver_ != nullptr) unloadDriver_();
    DebugLog("outside", "DLL ------ Unload Mirror Driver!");
    return 0;
}

bool CRemoteScreen::FreeDriverModule() {
    // The entries are cleared even when nothing is loaded, so MirrorDriver never calls into a
    // freed library.
    loadDriver_ = nullptr;
    unloadDriver_ = nullptr;
    if (!pelrigo_.Loaded()) return false;
    return pelrigo_.Unload();
}

void CRemoteScreen::SwitchMirrorDriver(bool load, int pauseMs) {
    const auto pause = [pauseMs] { std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs)); };
    pause();
    if (!LoadDriverModule()) {
        // The library is freed before exiting, because ExitProcess skips destructors.
        FreeDriverModule();
        win::MessageBox(0, u"Init Pelrigo.dll error !", u"Voxlore", win::MB_OK | win::MB_ICONERROR);
        ExitProcess(kFatalExitStatus);
    }
    pause();
    MirrorDriver(load);
    pause();
    if (!FreeDriverModule()) {
        win::MessageBox(0, u"Free Pelrigo.dll error !", u"Voxlore", win::MB_OK | win::MB_ICONERROR);
        ExitProcess(kFatalExitStatus);
    }
}
