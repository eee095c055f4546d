// Stand-in for the keyboard and mouse hook a student station sets around
// its full-screen video. It records each call; it captures no input.
#include "outside/common/OutsideLog.h"

LX_OUTSIDE_EXPORT void StartHook() { outside::LogCall("Wardhelm", "StartHook"); }

LX_OUTSIDE_EXPORT void StopHook() { outside::LogCall("Wardhelm", "StopHook"); }
