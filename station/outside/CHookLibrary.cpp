/*
 * Keeps one process-wide handle to the hook library with its two entries, all guarded by one
 * mutex, so loading, freeing and the entry calls never overlap. StartHook and StopHook do nothing
 * until Load has resolved the entries. Free clears the entries before it unloads, so no call can
 * reach an unmapped function.
 */
#include "station/outside/CHookLibrary.h"

#include <mutex>

#include "platform/base/DebugLog.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/base/Module.h"
#include "platform/win/Messages.h"
#include "station/outside/ProcessExit.h"

namespace {

using HookCall = void (*)();

// Every field is read and written only while mutex is held.
struct Hook {
    std::mutex mutex;
    DynamicLibrary library;
    HookCall start = nullptr;
    HookCall stop = nullptr;
};

// A function-local static, built on first use with thread-safe initialization.
Hook& TheHook() {
    static Hook hook;
    return hook;
}

}  // namespace

bool CHookLibrary::Load() {
    Hook& h = TheHook();
    std::lock_guard lock(h.mutex);
    // Once the library is loaded, the entries are not resolved again; the result repeats what the
    // first resolution found.
    if (!h.library.Loaded()) {
        if (!h.library.Load(ProgramFolder() + "Wardhelm.so")) {
            DebugLogf("outside", "cannot load Wardhelm.so: %s", h.library.Error().c_str());
            return false;
        }
        h.start = h.library.ResolveAs<HookCall>("StartHook");
        h.stop = h.library.ResolveAs<HookCall>("StopHook");
    }
    return h.start != nullptr && h.stop != nullptr;
}

void CHookLibrary::LoadOrExit() {
    if (Load()) return;
    // Frees a library that loaded but lacks an entry, because ExitProcess runs no destructor.
    Free();
    win::MessageBox(0, u"Load Wardhelm.dll error!", u"Voxlore", win::MB_OK | win::MB_ICONERROR);
    ExitProcess(kFatalExitStatus);
}

void CHookLibrary::Free() {
    Hook& h = TheHook();
    std::lock_guard lock(h.mutex);
    h.start = nullptr;
    h.stop = nullptr;
    h.library.Unload();
}

bool CHookLibrary::IsLoaded() {
    Hook& h = TheHook();
    std::lock_guard lock(h.mutex);
    return h.library.Loaded();
}

void CHookLibrary::StartHook() {
    Hook& h = TheHook();
    std::lock_guard lock(h.mutex);
    // The entry runs under the lock, so a Free on another thread waits until it returns.
    if (h.start != nullptr) h.start();
}

void CHookLibrary::StopHook() {
    Hook& h = TheHook();
    std::lock_guard lock(h.mutex);
    if (h.stop != nullptr) h.stop();
}
