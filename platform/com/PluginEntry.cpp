// The four exports of a plug-in, made from its factory-template table.
#include "platform/com/PluginEntry.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <new>

#include "platform/com/Categories.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/FilterMapper.h"

namespace {

// Runs the templates' init routines when the module is loaded and unloaded.
struct ModuleInit {
    ModuleInit() { Run(TRUE); }
    ~ModuleInit() { Run(FALSE); }
    static void Run(BOOL loading) {
        for (int i = 0; i < g_cTemplates; ++i)
            if (g_Templates[i].m_lpfnInit) g_Templates[i].m_lpfnInit(loading, g_Templates[i].m_ClsID);
    }
};
// A namespace-scope object, so its constructor runs the init routines as the shared object's
// static objects are set up, and its destructor runs them again with FALSE at unload.
const ModuleInit g_moduleInit;

}  // namespace

std::string PluginModulePath() {
    Dl_info info{};
    // dladdr on a function of this module gives the file the loader mapped it from; an empty
    // string means that lookup failed.
    if (!dladdr(reinterpret_cast<void*>(&PluginModulePath), &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    // An absolute, resolved path keeps the InprocServer32 entry valid whatever the caller's
    // working directory; the loader's own name is the fallback.
    if (realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

HRESULT AMovieDllRegisterServer2(BOOL doRegister) {
    const std::string path = PluginModulePath();
    // Only registering needs the path, so unregistering still goes ahead when it is unknown.
    if (doRegister && path.empty()) return E_FAIL;
    return com::UpdateRegistry([&](com::RegistryData& reg) {
        for (int i = 0; i < g_cTemplates; ++i) {
            const CFactoryTemplate& t = g_Templates[i];
            if (!t.m_ClsID) continue;
            const CLSID& category = t.m_pCategory ? *t.m_pCategory : CLSID_LegacyAmFilterCategory;
            const AMOVIESETUP_FILTER* setup = t.m_pAMovieSetup_Filter;
            if (doRegister) {
                com::RegisterServer(reg, *t.m_ClsID, ToUtf8(t.m_Name ? t.m_Name : u""), path);
                if (setup && setup->clsID) com::RegisterFilter(reg, com::FilterRecordFromSetup(*setup, category));
            } else {
                com::UnregisterServer(reg, *t.m_ClsID);
                if (setup && setup->clsID) com::UnregisterFilter(reg, category, *setup->clsID);
            }
        }
        // Returning true makes UpdateRegistry write the file even when no template had a CLSID.
        return true;
    });
}

HRESULT DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }

HRESULT DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate& t = g_Templates[i];
        if (!t.IsClassID(rclsid)) continue;
        // Registered but not built into this module yet.
        if (!t.m_lpfnNew) return CLASS_E_CLASSNOTAVAILABLE;
        auto* factory = new (std::nothrow) CClassFactory(&t);
        if (!factory) return E_OUTOFMEMORY;
        // The temporary reference keeps the factory alive across QueryInterface; afterwards the
        // caller's reference is the only one, and when QueryInterface fails the count goes back to
        // zero.
        factory->NonDelegatingAddRef();
        HRESULT hr = factory->NonDelegatingQueryInterface(riid, ppv);
        factory->NonDelegatingRelease();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Both counts must be zero: a live object or an outstanding server lock keeps the module loaded.
HRESULT DllCanUnloadNow() { return com::ObjectCount() == 0 && com::LockCount() == 0 ? S_OK : S_FALSE; }
