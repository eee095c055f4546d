// CoCreateInstance and the plug-in loader.
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/DynamicLibrary.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComApi.h"
#include "platform/com/InProcessTable.h"
#include "platform/com/PluginEntry.h"
#include "platform/com/SystemClasses.h"

namespace {

// A plug-in loaded by the runtime. Whoever calls into it holds a shared_ptr,
// so it is never unloaded under a running call.
struct LoadedLibrary {
    std::string path;
    DynamicLibrary library;
    PFN_DllGetClassObject getClassObject = nullptr;
    PFN_DllCanUnloadNow canUnloadNow = nullptr;
    // Since when DllCanUnloadNow has answered S_OK at every look.
    std::optional<std::chrono::steady_clock::time_point> idleSince;
};

std::mutex g_loadedMutex;
std::vector<std::shared_ptr<LoadedLibrary>> g_loaded;

std::atomic<long> g_initializedThreads{0};
thread_local long t_initCount = 0;

HRESULT FactoryFor(const CFactoryTemplate* tmpl, REFIID riid, void** ppv) {
    auto* factory = new (std::nothrow) CClassFactory(tmpl);
    if (!factory) return E_OUTOFMEMORY;
    factory->NonDelegatingAddRef();
    HRESULT hr = factory->NonDelegatingQueryInterface(riid, ppv);
    factory->NonDelegatingRelease();
    return hr;
}

std::shared_ptr<LoadedLibrary> FindLoaded(const std::string& path) {
    std::lock_guard lock(g_loadedMutex);
    for (const auto& l : g_loaded)
        if (l->path == path) return l;
    return nullptr;
}

HRESULT LoadLibraryFor(const std::string& path, std::shared_ptr<LoadedLibrary>& out) {
    if (auto l = FindLoaded(path)) {
        out = std::move(l);
        return S_OK;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return HRESULT_WIN32_FILE_NOT_FOUND;
    // Loaded outside the lock: a plug-in's start-up may create objects itself.
    auto l = std::make_shared<LoadedLibrary>();
    l->path = path;
    if (!l->library.Load(path)) return E_FAIL;
    l->getClassObject = l->library.ResolveAs<PFN_DllGetClassObject>("DllGetClassObject");
    l->canUnloadNow = l->library.ResolveAs<PFN_DllCanUnloadNow>("DllCanUnloadNow");
    if (!l->getClassObject) return E_FAIL;
    std::lock_guard lock(g_loadedMutex);
    for (const auto& existing : g_loaded) {
        if (existing->path == path) {
            out = existing;  // another thread was first; ours unloads again
            return S_OK;
        }
    }
    g_loaded.push_back(l);
    out = std::move(l);
    return S_OK;
}

// Everything this module's runtime can create: its in-process classes, the
// system classes, and the plug-ins of the registry file.
HRESULT LocalGetClassObject(REFCLSID clsid, REFIID riid, void** ppv, bool includeInProcess) {
    if (includeInProcess) {
        if (const CFactoryTemplate* t = com::FindInProcessClass(clsid)) return FactoryFor(t, riid, ppv);
    }
    if (const CFactoryTemplate* t = com::FindSystemClass(clsid)) return FactoryFor(t, riid, ppv);

    auto path = com::ServerPath(com::ReadRegistry(), clsid);
    if (!path) return REGDB_E_CLASSNOTREG;
    std::shared_ptr<LoadedLibrary> lib;
    HRESULT hr = LoadLibraryFor(*path, lib);
    if (FAILED(hr)) return hr;
    return lib->getClassObject(clsid, riid, ppv);
}

}  // namespace

// The host program's runtime, found by plug-ins through the dynamic symbol
// table (the program exports this one symbol; plug-ins export none of it).
extern "C" __attribute__((visibility("default"))) HRESULT LxComProcessGetClassObject(const CLSID* clsid,
                                                                                      const IID* riid, void** ppv) {
    if (!clsid || !riid || !ppv) return E_POINTER;
    return LocalGetClassObject(*clsid, *riid, ppv, true);
}

namespace {

using ProcessGetClassObjectFn = HRESULT (*)(const CLSID*, const IID*, void**);

// The host's runtime when this code runs inside a plug-in of a host that
// links it; null in the host itself and in hosts without it.
ProcessGetClassObjectFn HostRuntime() {
    static const ProcessGetClassObjectFn fn = [] {
        void* p = dlsym(RTLD_DEFAULT, "LxComProcessGetClassObject");
        auto f = reinterpret_cast<ProcessGetClassObjectFn>(p);
        return f == &LxComProcessGetClassObject ? nullptr : f;
    }();
    return fn;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD clsctx, void* /*reserved*/, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if ((clsctx & CLSCTX_INPROC) == 0) return REGDB_E_CLASSNOTREG;
    if (const CFactoryTemplate* t = com::FindInProcessClass(rclsid)) return FactoryFor(t, riid, ppv);
    if (ProcessGetClassObjectFn host = HostRuntime()) return host(&rclsid, &riid, ppv);
    return LocalGetClassObject(rclsid, riid, ppv, false);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* outer, DWORD clsctx, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, clsctx, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    if (!factory) return E_UNEXPECTED;
    hr = factory->CreateInstance(outer, riid, ppv);
    factory->Release();
    return hr;
}

void CoFreeUnusedLibrariesEx(DWORD unloadDelayMs, DWORD /*reserved*/) {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<LoadedLibrary>> unload;
    {
        std::lock_guard lock(g_loadedMutex);
        for (auto it = g_loaded.begin(); it != g_loaded.end();) {
            LoadedLibrary& l = **it;
            // use_count 1: nobody is calling into it through the loader right now.
            const bool idle = it->use_count() == 1 && l.canUnloadNow && l.canUnloadNow() == S_OK;
            if (!idle) {
                l.idleSince.reset();
                ++it;
                continue;
            }
            if (!l.idleSince) l.idleSince = now;
            if (now - *l.idleSince >= std::chrono::milliseconds(unloadDelayMs)) {
                unload.push_back(*it);
                it = g_loaded.erase(it);
            } else {
                ++it;
            }
        }
    }
    unload.clear();  // dlclose outside the lock
}

void CoFreeUnusedLibraries() { CoFreeUnusedLibrariesEx(kDefaultUnloadDelayMs, 0); }

HRESULT CoInitializeEx(void* /*reserved*/, DWORD /*coinit*/) {
    if (t_initCount++ > 0) return S_FALSE;
    g_initializedThreads.fetch_add(1);
    return S_OK;
}

void CoUninitialize() {
    if (t_initCount <= 0) return;
    if (--t_initCount > 0) return;
    if (g_initializedThreads.fetch_sub(1) == 1) CoFreeUnusedLibrariesEx(0, 0);
}

namespace com {
std::size_t LoadedLibraryCount() {
    std::lock_guard lock(g_loadedMutex);
    return g_loaded.size();
}
}  // namespace com
