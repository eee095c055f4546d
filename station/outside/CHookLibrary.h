// The keyboard and mouse hook library "Wardhelm.so" beside the program, which
// a student station sets around its full-screen video. The program loads it
// at start (a missing library ends the start with the message box
// "Load Wardhelm.dll error!" and status 255) and frees it when it quits; one
// handle per process.
#pragma once

class CHookLibrary {
public:
    // Loads the library once per process; later calls report whether it is
    // loaded. False when it or one of StartHook and StopHook is missing.
    static bool Load();
    // Load, or the message box and the end of the process.
    static void LoadOrExit();
    // Frees the library (nothing when it is not loaded).
    static void Free();
    static bool IsLoaded();

    // The hook's entries; nothing happens while the library is not loaded.
    static void StartHook();
    static void StopHook();
};
