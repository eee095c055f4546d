/*
 * Loads audio.so once per process into a shared Engine held by g_engine. Each call copies that
 * shared pointer under g_mutex and runs the entry outside the lock. Unload and the last wrapper's
 * destructor therefore only drop the global reference, and the library unmaps when the last
 * running call lets go of its copy. Create and turn calls load on demand through Loading; Start,
 * Stop, Close and SetSaveFileName use only what is already loaded.
 */
#include "station/outside/CTalkEngine.h"

#include <memory>
#include <mutex>
#include <string>

#include "outside/audio/TalkEngineApi.h"
#include "platform/base/DebugLog.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/base/Module.h"
#include "platform/win/Messages.h"
#include "station/common/NativePath.h"

namespace {

// The loaded library and its entries; calls hold a reference while they run.
struct Engine {
    DynamicLibrary library;
    AudioCreate_TalkToFn createTalkTo = nullptr;
    AudioCreate_ListenFromFn createListenFrom = nullptr;
    AudioTurn_TalkToFn turnTalkTo = nullptr;
    AudioTurn_ListenFromFn turnListenFrom = nullptr;
    AudioStartFn start = nullptr;
    AudioStopFn stop = nullptr;
    AudioCloseFn close = nullptr;
    SetSaveFileNameFn setSaveFileName = nullptr;

    // True only when all eight entries resolved; Load returns this, while calls on a partial
    // engine still check their own entry for null.
    bool Complete() const {
        return createTalkTo && createListenFrom && turnTalkTo && turnListenFrom && start && stop && close &&
               setSaveFileName;
    }
};

std::mutex g_mutex;
std::shared_ptr<Engine> g_engine;  // null while no library is loaded
// The number of live CTalkEngine objects; it changes only under g_mutex.
int g_wrappers = 0;

// The returned copy keeps the library mapped for as long as the caller holds it.
std::shared_ptr<Engine> Current() {
    std::lock_guard lock(g_mutex);
    return g_engine;
}

std::string GroupText(WStringView group) {
    std::string text = ToUtf8(group);
    if (text.size() > CTalkEngine::kMaxGroupChars) text.resize(CTalkEngine::kMaxGroupChars);
    return text;
}

}  // namespace

CTalkEngine::CTalkEngine() {
    std::lock_guard lock(g_mutex);
    ++g_wrappers;
}

CTalkEngine::~CTalkEngine() {
    std::shared_ptr<Engine> last;
    {
        std::lock_guard lock(g_mutex);
        // Moving the engine into last means the unload happens after the lock is released, or
        // later if a running call still holds a reference.
        if (--g_wrappers == 0) last = std::move(g_engine);
    }
}

bool CTalkEngine::IsLoaded() { return Current() != nullptr; }

bool CTalkEngine::Load() {
    // When an engine is already loaded there is no reload and no message box; only its
    // completeness is reported.
    if (auto engine = Current()) return engine->Complete();

    // Loading and resolving run without the lock, so two threads may both load the library; only
    // one result is installed below.
    auto engine = std::make_shared<Engine>();
    const std::string path = ProgramFolder() + "audio.so";
    if (!engine->library.Load(path)) {
        DebugLogf("talk", "cannot load %s: %s", path.c_str(), engine->library.Error().c_str());
        win::MessageBox(0, u"Load audio.dll library failed!", u"Voxlore", win::MB_OK);
        return false;
    }
    const DynamicLibrary& lib = engine->library;
    engine->createTalkTo = lib.ResolveAs<AudioCreate_TalkToFn>(talkengine::kCreateTalkTo);
    engine->createListenFrom = lib.ResolveAs<AudioCreate_ListenFromFn>(talkengine::kCreateListenFrom);
    engine->turnTalkTo = lib.ResolveAs<AudioTurn_TalkToFn>(talkengine::kTurnTalkTo);
    engine->turnListenFrom = lib.ResolveAs<AudioTurn_ListenFromFn>(talkengine::kTurnListenFrom);
    engine->start = lib.ResolveAs<AudioStartFn>(talkengine::kStart);
    engine->stop = lib.ResolveAs<AudioStopFn>(talkengine::kStop);
    engine->close = lib.ResolveAs<AudioCloseFn>(talkengine::kClose);
    engine->setSaveFileName = lib.ResolveAs<SetSaveFileNameFn>(talkengine::kSetSaveFileName);

    std::lock_guard lock(g_mutex);
    // When another thread's engine is already installed, this one is dropped as engine goes out of
    // scope, which frees its duplicate library handle.
    if (!g_engine) g_engine = std::move(engine);  // another thread may have loaded it meanwhile
    return g_engine->Complete();
}

void CTalkEngine::Unload() {
    std::shared_ptr<Engine> last;
    {
        std::lock_guard lock(g_mutex);
        // After Unload, the next create or turn call loads the library again.
        last = std::move(g_engine);
    }
    // The library goes with the last reference, outside the lock.
}

namespace {

// The engine for a create or turn call: loaded first when none is.
std::shared_ptr<Engine> Loading(CTalkEngine& wrapper) {
    // The result of Load is ignored; the second Current decides, and it is null when loading
    // failed.
    if (auto engine = Current()) return engine;
    wrapper.Load();
    return Current();
}

}  // namespace

bool CTalkEngine::CreateTalkTo(int device, WStringView group, int port, int option) {
    auto engine = Loading(*this);
    if (!engine || !engine->createTalkTo) return false;
    const std::string text = GroupText(group);
    // text stays alive until the entry returns, so the pointer passed stays valid.
    return engine->createTalkTo(device, text.c_str(), port, option);
}

bool CTalkEngine::CreateListenFrom(WStringView group, int port) {
    auto engine = Loading(*this);
    if (!engine || !engine->createListenFrom) return false;
    const std::string text = GroupText(group);
    return engine->createListenFrom(text.c_str(), port);
}

bool CTalkEngine::TurnTalkTo(int a, int b) {
    auto engine = Loading(*this);
    return engine && engine->turnTalkTo && engine->turnTalkTo(a, b);
}

bool CTalkEngine::TurnListenFrom(int a, int b, int c, int d) {
    auto engine = Loading(*this);
    return engine && engine->turnListenFrom && engine->turnListenFrom(a, b, c, d);
}

bool CTalkEngine::Start() {
    auto engine = Current();
    return engine && engine->start && engine->start();
}

bool CTalkEngine::Stop() {
    auto engine = Current();
    return engine && engine->stop && engine->stop();
}

bool CTalkEngine::Close() {
    auto engine = Current();
    return engine && engine->close && engine->close();
}

bool CTalkEngine::SetSaveFileName(WStringView fileName) {
    auto engine = Current();
    if (!engine || !engine->setSaveFileName) return false;
    // The library receives the name as a native path.
    const std::string native = ToNativePath(fileName);
    return engine->setSaveFileName(native.c_str());
}
