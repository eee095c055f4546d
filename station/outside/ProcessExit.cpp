/*
 * Flushes every C stream with fflush(nullptr), then _Exit ends the process without atexit handlers
 * or static destructors.
 */
#include "station/outside/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

void ExitProcess(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}
