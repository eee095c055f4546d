// A real plug-in shared object: registration with lxregsvr, creation by
// CLSID through dlopen, its own module counts, unloading, aggregation across
// the module boundary, and the plug-in reaching the host's runtime.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/base/DynamicLibrary.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComApi.h"
#include "platform/com/FilterMapper.h"
#include "platform/com/InProcessClasses.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/MediaGuids.h"
#include "tests/platform/com/ScopedRegistry.h"
#include "tests/platform/com/TestObjects.h"

namespace {

// Returns the variable's value, or empty if it is unset, in which case the paths built from it
// start at the root.
std::string EnvDir(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}
std::string PluginPath() { return EnvDir("LX_BUILD_DIR") + "/testplugins/LxComTestPlugin.so"; }
std::string NotAPluginPath() { return EnvDir("LX_BUILD_DIR") + "/testplugins/LxComNotAPlugin.so"; }
std::string Regsvr() { return EnvDir("LX_PROGRAM_DIR") + "/lxregsvr"; }

struct RunResult {
    int status = -1;
    std::string output;
};

// Runs command through the shell with stderr merged into the output. status is the exit code, or
// -1 if popen failed or the process did not exit normally.
RunResult RunCommand(const std::string& command) {
    RunResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.output += buf;
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The plug-in's own exports, reached through a second handle of the loader.
class PluginProbe {
public:
    // Opens its own handle to the plug-in and resolves four exports. This handle keeps the library
    // mapped for as long as the probe lives, whatever the runtime's loader does.
    PluginProbe() {
        EXPECT_TRUE(lib_.Load(PluginPath())) << lib_.Error();
        canUnload = lib_.ResolveAs<PFN_DllCanUnloadNow>("DllCanUnloadNow");
        getClassObject = lib_.ResolveAs<PFN_DllGetClassObject>("DllGetClassObject");
        registerServer = lib_.ResolveAs<PFN_DllRegisterServer>("DllRegisterServer");
        // DllUnregisterServer has the same signature as DllRegisterServer, so the same pointer
        // type is used.
        unregisterServer = lib_.ResolveAs<PFN_DllRegisterServer>("DllUnregisterServer");
    }
    PFN_DllCanUnloadNow canUnload = nullptr;
    PFN_DllGetClassObject getClassObject = nullptr;
    PFN_DllRegisterServer registerServer = nullptr;
    PFN_DllRegisterServer unregisterServer = nullptr;

private:
    DynamicLibrary lib_;
};

// RTLD_NOLOAD returns a handle only if the library is already mapped and never loads it. The
// dlclose drops the extra reference the check took.
bool PluginMapped() {
    void* h = dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(PluginPath())) << PluginPath();
        // Frees idle libraries with no delay, so each test starts without the plug-in loaded;
        // TearDown does the same.
        CoFreeUnusedLibrariesEx(0, 0);
    }
    void TearDown() override { CoFreeUnusedLibrariesEx(0, 0); }
    void Register() {
        // -s runs lxregsvr without its success message. If the status is not 0, the output is
        // shown.
        RunResult r = RunCommand(Regsvr() + " -s " + PluginPath());
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // Each test in the fixture gets its own ScopedRegistry, whose folder Dir() returns.
    ScopedRegistry registry_;
};

TEST_F(PluginTest, RegsvrRegistersAndUnregistersByPath) {
    RunResult r = RunCommand(Regsvr() + " " + PluginPath());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "DllRegisterServer in " + PluginPath() + " succeeded.\n");

    com::RegistryData reg = com::ReadRegistry();
    // The stored server path is the plug-in's canonical path.
    EXPECT_EQ(com::ServerPath(reg, CLSID_LxTestFilter), std::filesystem::canonical(PluginPath()).string());
    EXPECT_EQ(reg.GetString(com::ClassKey(CLSID_LxTestFilter) + "\\InprocServer32", "ThreadingModel"), "Both");
    EXPECT_EQ(reg.GetString(com::ClassKey(CLSID_LxTestFilter), ""), "Lexaria Test Filter");
    // CLSID_LxTestUnbuilt is registered too, though the plug-in refuses its class object later.
    EXPECT_TRUE(com::ServerPath(reg, CLSID_LxTestUnbuilt));
    auto filter = com::FindFilter(CLSID_LxTestFilter);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->name, u"Lexaria Test Filter");
    EXPECT_EQ(filter->merit, MERIT_NORMAL);
    ASSERT_EQ(filter->pins.size(), 2u);
    EXPECT_EQ(filter->pins[1].name, u"Out");
    EXPECT_TRUE(filter->pins[1].IsOutput());
    EXPECT_EQ(filter->pins[1].mediaTypes[0], (com::RegPinType{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}));

    ComPtr<IPersist> obj;
    EXPECT_EQ(CoCreateInstance(CLSID_LxTestFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                               obj.ReleaseAndGetVoidAddress()),
              S_OK);
    // Releases the object before unregistering.
    obj.Reset();

    r = RunCommand(Regsvr() + " -u " + PluginPath());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "DllUnregisterServer in " + PluginPath() + " succeeded.\n");
    EXPECT_FALSE(com::FindFilter(CLSID_LxTestFilter));
    // Unregistering removes every class key the plug-in added.
    EXPECT_TRUE(com::ReadRegistry().SubKeys("CLSID").empty());
    EXPECT_EQ(CoCreateInstance(CLSID_LxTestFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                               obj.ReleaseAndGetVoidAddress()),
              REGDB_E_CLASSNOTREG);
}

TEST_F(PluginTest, RegsvrReportsEachFailure) {
    // blocker is a plain file; pointing LX_COM_REGISTRY below it makes the registry impossible to
    // write.
    std::filesystem::create_directories(registry_.Dir().Path());
    const std::string blocker = WriteFile(registry_.Dir().File("plainfile"), "x");
    // Exit codes: 1 for bad arguments, 3 when the library cannot be loaded, 4 when the entry point
    // is missing and 5 when the entry point fails. With -s, success gives 0 and prints nothing.
    struct Case {
        std::string command;
        int status;
        std::string message;
    } cases[] = {
        {Regsvr(), 1, "No plug-in name was given."},
        {Regsvr() + " -x " + PluginPath(), 1, "Unrecognized flag: -x"},
        {Regsvr() + " " + registry_.Dir().File("missing.so"), 3, "LoadLibrary(\"" + registry_.Dir().File("missing.so") + "\") failed"},
        {Regsvr() + " " + NotAPluginPath(), 4, NotAPluginPath() + " was loaded, but the DllRegisterServer entry point was not found."},
        {Regsvr() + " -u " + NotAPluginPath(), 4, "the DllUnregisterServer entry point was not found."},
        // The registry cannot be written below a plain file.
        {"LX_COM_REGISTRY=" + blocker + "/registry " + Regsvr() + " " + PluginPath(), 5,
         "DllRegisterServer in " + PluginPath() + " failed.\nReturn code was: 0x80070005"},
        {Regsvr() + " -s " + PluginPath(), 0, ""},
    };
    for (const Case& c : cases) {
        RunResult r = RunCommand(c.command);
        EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.output;
        // An empty message means the output must be empty; otherwise the message only has to
        // appear somewhere in it.
        if (c.message.empty()) {
            EXPECT_EQ(r.output, "") << c.command;
        } else {
            EXPECT_NE(r.output.find(c.message), std::string::npos) << c.command << "\n" << r.output;
        }
    }
}

TEST_F(PluginTest, CreationLoadsThePluginWhoseCountsAreItsOwn) {
    Register();
    // Register ran in another process, so nothing is mapped here yet.
    ASSERT_FALSE(PluginMapped());
    const long hostObjects = com::ObjectCount();

    ComPtr<ITestCounter> counter;
    ASSERT_EQ(CoCreateInstance(CLSID_LxTestFilter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               counter.ReleaseAndGetVoidAddress()),
              S_OK);
    EXPECT_EQ(com::LoadedLibraryCount(), 1u);
    // The object is counted by the plug-in, not the host, and ModuleObjectCount reads that count
    // back.
    EXPECT_EQ(com::ObjectCount(), hostObjects);  // the plug-in's object counts in the plug-in
    long pluginObjects = 0;
    EXPECT_EQ(counter->ModuleObjectCount(&pluginObjects), S_OK);
    EXPECT_EQ(pluginObjects, 1);

    {
        PluginProbe probe;
        // canUnload is the plug-in's DllCanUnloadNow. While it returns S_FALSE, freeing idle
        // libraries leaves the library loaded.
        EXPECT_EQ(probe.canUnload(), S_FALSE);  // an object lives
        CoFreeUnusedLibrariesEx(0, 0);
        EXPECT_EQ(com::LoadedLibraryCount(), 1u);
        counter.Reset();
        EXPECT_EQ(probe.canUnload(), S_OK);

        // A lock keeps the plug-in loaded after its factory is gone.
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(CLSID_LxTestFilter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   factory.ReleaseAndGetVoidAddress()),
                  S_OK);
        EXPECT_EQ(probe.canUnload(), S_FALSE);  // the factory is an object too
        // The factory is fetched again below only to undo this lock; canUnload returns S_OK after
        // that release.
        EXPECT_EQ(factory->LockServer(TRUE), S_OK);
        factory.Reset();
        EXPECT_EQ(probe.canUnload(), S_FALSE);
        CoFreeUnusedLibrariesEx(0, 0);
        EXPECT_EQ(com::LoadedLibraryCount(), 1u);
        ASSERT_EQ(CoGetClassObject(CLSID_LxTestFilter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   factory.ReleaseAndGetVoidAddress()),
                  S_OK);
        EXPECT_EQ(factory->LockServer(FALSE), S_OK);
        factory.Reset();
        EXPECT_EQ(probe.canUnload(), S_OK);
    }
    // The probe's handle is closed and no objects or locks remain, so the library is unloaded and
    // unmapped.
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_EQ(com::LoadedLibraryCount(), 0u);
    EXPECT_FALSE(PluginMapped());

    // Loaded again on the next creation.
    ASSERT_EQ(CoCreateInstance(CLSID_LxTestFilter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               counter.ReleaseAndGetVoidAddress()),
              S_OK);
    EXPECT_EQ(com::LoadedLibraryCount(), 1u);
}

TEST_F(PluginTest, NestedCustomInterfaceBalancesReferencesAndKeepsIdentity) {
    Register();
    ComPtr<IUnknown> obj;
    ASSERT_EQ(CoCreateInstance(CLSID_LxTestFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               obj.ReleaseAndGetVoidAddress()),
              S_OK);
    // RefCount reads the current count. The QueryInterface must add exactly one, and the Release
    // below must bring it back to base.
    const ULONG base = RefCount(obj.Get());
    ITestCounter* counter = nullptr;
    ASSERT_EQ(obj->QueryInterface(IID_ITestCounter, reinterpret_cast<void**>(&counter)), S_OK);
    EXPECT_EQ(RefCount(obj.Get()), base + 1);
    EXPECT_EQ(counter->Add(2), S_OK);
    int value = 0;
    EXPECT_EQ(counter->Get(&value), S_OK);
    EXPECT_EQ(value, 2);
    // Release returns the new count, which is base again.
    EXPECT_EQ(counter->Release(), base);

    ComPtr<IPersist> persist = obj.As<IPersist>();
    ComPtr<ITestCounter> c2 = obj.As<ITestCounter>();
    // Each interface's IUnknown is obj itself, so COM identity holds.
    EXPECT_EQ(persist.As<IUnknown>().Get(), obj.Get());
    EXPECT_EQ(c2.As<IUnknown>().Get(), obj.Get());
    // A null out-pointer is refused with E_POINTER.
    EXPECT_EQ(c2->QueryInterface(IID_ITestCounter, nullptr), E_POINTER);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_LxTestFilter);
}

TEST_F(PluginTest, ClassObjectsOnlyForBuiltClassesOfTheTable) {
    Register();
    PluginProbe probe;
    ASSERT_TRUE(probe.getClassObject);
    // A non-null starting value shows that the failing call below sets out to nullptr.
    void* out = reinterpret_cast<void*>(0x1);
    // CLSID_InProcCounter belongs to the host, not the plug-in, so the plug-in's class table
    // refuses it.
    EXPECT_EQ(probe.getClassObject(CLSID_InProcCounter, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(probe.getClassObject(CLSID_LxTestUnbuilt, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(probe.getClassObject(CLSID_LxTestFilter, IID_IClassFactory, nullptr), E_POINTER);
    // The class object gives IUnknown but not IPersist.
    EXPECT_EQ(probe.getClassObject(CLSID_LxTestFilter, IID_IPersist, &out), E_NOINTERFACE);
    ASSERT_EQ(probe.getClassObject(CLSID_LxTestFilter, IID_IUnknown, &out), S_OK);
    // The class object from the raw export has to be released by hand.
    static_cast<IUnknown*>(out)->Release();

    ComPtr<IUnknown> obj;
    EXPECT_EQ(CoCreateInstance(CLSID_LxTestUnbuilt, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               obj.ReleaseAndGetVoidAddress()),
              CLASS_E_CLASSNOTAVAILABLE);
    // After the refused requests and that release, nothing holds the plug-in.
    EXPECT_EQ(probe.canUnload(), S_OK);
}

TEST_F(PluginTest, AfterDllUnregisterServerCreationFails) {
    // Registration goes straight through the exports, without lxregsvr.
    PluginProbe probe;
    ASSERT_EQ(probe.registerServer(), S_OK);
    ComPtr<IUnknown> obj;
    EXPECT_EQ(CoCreateInstance(CLSID_LxTestFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               obj.ReleaseAndGetVoidAddress()),
              S_OK);
    obj.Reset();
    ASSERT_EQ(probe.unregisterServer(), S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_LxTestFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               obj.ReleaseAndGetVoidAddress()),
              REGDB_E_CLASSNOTREG);
    EXPECT_TRUE(com::EnumerateFilters(CLSID_LegacyAmFilterCategory).empty());
    // A second unregistration still returns S_OK.
    EXPECT_EQ(probe.unregisterServer(), S_OK);  // unregistering twice is harmless
}

TEST_F(PluginTest, BrokenRegistrationsFailCleanly) {
    ASSERT_EQ(com::UpdateRegistry([&](com::RegistryData& reg) {
                  // Registers a server file that does not exist and a library that is not a
                  // plug-in.
                  com::RegisterServer(reg, CLSID_LxTestFilter, "Gone", registry_.Dir().File("gone.so"));
                  com::RegisterServer(reg, CLSID_LxTestUnbuilt, "Not a plug-in", NotAPluginPath());
                  return true;
              }),
              S_OK);
    ComPtr<IUnknown> obj;
    // The missing file gives HRESULT_WIN32_FILE_NOT_FOUND; the library that is not a plug-in gives
    // E_FAIL.
    EXPECT_EQ(CoCreateInstance(CLSID_LxTestFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               obj.ReleaseAndGetVoidAddress()),
              HRESULT_WIN32_FILE_NOT_FOUND);
    EXPECT_EQ(CoCreateInstance(CLSID_LxTestUnbuilt, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               obj.ReleaseAndGetVoidAddress()),
              E_FAIL);
    // Neither failed attempt leaves a library loaded.
    EXPECT_EQ(com::LoadedLibraryCount(), 0u);
}

// Aggregates the plug-in's object from this module.
class CPluginOuter final : public CUnknown {
public:
    // GetOwner() is passed as the outer, so the plug-in's object hands its IUnknown over to this
    // one. Aggregation must ask for IID_IUnknown, which gives the inner's non-delegating IUnknown
    // kept in inner_.
    explicit CPluginOuter(HRESULT* phr) : CUnknown("Plug-in outer", nullptr, phr) {
        *phr = CoCreateInstance(CLSID_LxTestFilter, GetOwner(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&inner_));
    }
    // The inner object is released only when the outer is destroyed.
    ~CPluginOuter() override {
        if (inner_) inner_->Release();
    }
    // Only ITestCounter is passed on to the inner. Everything else, IPersist included, goes to
    // CUnknown.
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_ITestCounter && inner_) return inner_->QueryInterface(riid, ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

private:
    IUnknown* inner_ = nullptr;
};

TEST_F(PluginTest, AggregationAcrossTheModuleBoundary) {
    Register();
    PluginProbe probe;
    HRESULT hr = E_FAIL;
    auto* outerObj = new CPluginOuter(&hr);
    // The ComPtr takes the outer's non-delegating IUnknown before hr is checked, so a failed
    // construction is still released.
    ComPtr<IUnknown> outer(outerObj->NonDelegatingUnknown());
    ASSERT_EQ(hr, S_OK);
    ComPtr<ITestCounter> counter = outer.As<ITestCounter>();
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter.As<IUnknown>().Get(), outer.Get());
    // Two references, outer and counter; the counter's reference lands on the outer because the
    // inner hands its IUnknown over to it.
    EXPECT_EQ(RefCount(outer.Get()), 2u);
    EXPECT_FALSE(counter.As<IPersist>());  // the outer does not expose it
    EXPECT_EQ(probe.canUnload(), S_FALSE);

    void* out = nullptr;
    // With an outer, the request must be for IID_IUnknown, so asking for ITestCounter fails with
    // E_NOINTERFACE and clears out.
    EXPECT_EQ(CoCreateInstance(CLSID_LxTestFilter, outer.Get(), CLSCTX_INPROC_SERVER, IID_ITestCounter, &out),
              E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    counter.Reset();
    outer.Reset();  // the outer's last reference takes the inner with it
    EXPECT_EQ(probe.canUnload(), S_OK);
}

TEST_F(PluginTest, PluginCreatesThroughTheHostRuntime) {
    Register();
    // Registers the host's CLSID_InProcCounter in process so the plug-in can create it.
    com::RegisterInProcessClasses(kCounterTemplate, 1);
    ComPtr<ITestCounter> counter;
    ASSERT_EQ(CoCreateInstance(CLSID_LxTestFilter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               counter.ReleaseAndGetVoidAddress()),
              S_OK);
    // A class known only to this program, created from inside the plug-in.
    ComPtr<IUnknown> fromPlugin;
    ASSERT_EQ(counter->CreateByClsid(CLSID_InProcCounter, fromPlugin.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IPersist> persist = fromPlugin.As<IPersist>();
    ASSERT_TRUE(persist);
    CLSID clsid{};
    persist->GetClassID(&clsid);
    EXPECT_EQ(clsid, CLSID_InProcCounter);
    // And its own class through the same loader: still one library loaded.
    ComPtr<IUnknown> second;
    EXPECT_EQ(counter->CreateByClsid(CLSID_LxTestFilter, second.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(com::LoadedLibraryCount(), 1u);
    com::UnregisterInProcessClasses(kCounterTemplate, 1);
    // After unregistration the host class is gone for the plug-in too.
    EXPECT_EQ(counter->CreateByClsid(CLSID_InProcCounter, fromPlugin.ReleaseAndGetAddressOf()), REGDB_E_CLASSNOTREG);
}

TEST_F(PluginTest, ConcurrentCreationAndUnloading) {
    Register();
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    // Frees idle libraries in a loop with a 100ms delay while six workers each create 40 objects,
    // so unloading runs at the same time as creation.
    std::thread freer([&] {
        while (!stop) CoFreeUnusedLibrariesEx(100, 0);
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 6; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                ComPtr<ITestCounter> c;
                if (CoCreateInstance(CLSID_LxTestFilter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                                     c.ReleaseAndGetVoidAddress()) != S_OK) {
                    ++failures;
                    continue;
                }
                c->Add(1);
                int v = 0;
                // Each object is new, so its counter must read exactly 1 after a single Add.
                if (c->Get(&v) != S_OK || v != 1) ++failures;
            }
        });
    }
    for (auto& w : workers) w.join();
    stop = true;
    freer.join();
    EXPECT_EQ(failures.load(), 0);
    CoFreeUnusedLibrariesEx(0, 0);
    // With no delay, everything idle is unloaded at the end.
    EXPECT_EQ(com::LoadedLibraryCount(), 0u);
}

TEST_F(PluginTest, UnloadWaitsUntilThePluginWasIdleForTheDelay) {
    Register();
    // Traced: the library stays loaded while it has been idle for less than kDelay. 50ms after the
    // last release it is still there; after another kDelay + 50ms it is gone.
    constexpr DWORD kDelay = 1000;
    ComPtr<IUnknown> obj;
    auto create = [&] {
        return CoCreateInstance(CLSID_LxTestFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                obj.ReleaseAndGetVoidAddress());
    };
    ASSERT_EQ(create(), S_OK);
    obj.Reset();
    CoFreeUnusedLibrariesEx(kDelay, 0);  // idle from now on
    EXPECT_EQ(com::LoadedLibraryCount(), 1u);
    ASSERT_EQ(create(), S_OK);  // busy again: the idle time starts over
    CoFreeUnusedLibrariesEx(kDelay, 0);
    obj.Reset();
    // The idle time counts from the release just before this call.
    CoFreeUnusedLibrariesEx(kDelay, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CoFreeUnusedLibrariesEx(kDelay, 0);
    // Only about 50ms of the 1000ms idle time have passed.
    EXPECT_EQ(com::LoadedLibraryCount(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(kDelay + 50));
    CoFreeUnusedLibrariesEx(kDelay, 0);
    // More than kDelay has now passed since the library went idle.
    EXPECT_EQ(com::LoadedLibraryCount(), 0u);
}

}  // namespace
