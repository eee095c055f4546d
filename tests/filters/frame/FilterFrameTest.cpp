// The eleven filter plug-ins: their exports, their registration with the
// identity table (names, CLSIDs, merit, pins, property pages), their class
// objects, and unregistration.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "filters/common/Identities.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComApi.h"
#include "platform/com/FilterMapper.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/MediaGuids.h"
#include "tests/platform/com/ScopedRegistry.h"

namespace {

// Selects the pin set ExpectedPins builds: a transform gets an input and an output pin, a sink one
// input, and a source a video and an audio output.
enum class Kind { Transform, Sink, Source };
// Major becomes the major type on the registered pins; Any maps to GUID_NULL, and the subtype is
// always GUID_NULL.
enum class Major { Audio, Video, Any };

// One row per plug-in: the GUID strings are parsed and compared with the header constants, and
// they drive registration and class-object checks.
struct Identity {
    const char* plugin;
    const char* clsid;
    const char16_t* name;
    Kind kind;
    Major major;
    const char* iid;  // custom interface, or null
    const CLSID* clsidConstant;
    // Null exactly where iid is null; it is read only when iid is set.
    const IID* iidConstant;
};

// The identity table, written out independently of the plug-ins' own data.
const Identity kIdentities[] = {
    {"Quillmere", "10a65942-fc64-4808-8e3b-84e26be4d28c", u"Advanced AudioEffect", Kind::Transform, Major::Audio,
     "4bdb651a-2068-4c33-9fb4-9fee965b4d13", &CLSID_Quillmere, &IID_IQuillmere},
    {"Brindlow", "9175a2dc-8a2b-4dc1-900f-cab162ca7c94", u"Filter Tracer", Kind::Transform, Major::Any, nullptr,
     &CLSID_Brindlow, nullptr},
    {"Marrowick", "ab7f9315-c0d2-4e3f-96cd-6fb61c50b465", u"Advanced Kestrune", Kind::Transform, Major::Audio,
     "1b4b78dc-6c4a-4655-9bf7-2a3d89f4da27", &CLSID_Marrowick, &IID_IMarrowick},
    {"Tolvane", "182630b2-6625-47ac-84ca-fbe224702cef", u"Tolvane", Kind::Transform, Major::Audio,
     "bf78aec8-6b87-4f8b-bf06-7ac5391951f6", &CLSID_Tolvane, &IID_ITolvane},
    {"Zandrel", "52b63860-dc93-11ce-a099-00aa00479a58", u"Zandrel", Kind::Transform, Major::Video,
     "43d849c0-2fe8-11cf-bcb1-444553540000", &CLSID_Zandrel, &IID_IZandrel},
    {"Kestrune", "8b06de60-1e49-4f28-825b-8c762f07afdb", u"Kestrune", Kind::Transform, Major::Audio,
     "a1b37575-e5c2-4225-a59e-305b90bec582", &CLSID_Kestrune, &IID_IKestrune},
    {"Ondrilla", "a2b61b24-cf69-4c0f-b9cb-4208d53fb7bb", u"Devezare Ridadove", Kind::Sink, Major::Audio,
     "9c9ada54-617c-47cd-a4b0-561adac55754", &CLSID_Ondrilla, &IID_IOndrilla},
    {"Feldspire", "9ab911eb-d90a-41dc-9e14-e91b6fe02725", u"Advanced Tolvane", Kind::Transform, Major::Audio,
     "272ac01a-2674-4570-8a45-13cf25390fbd", &CLSID_Feldspire, &IID_IFeldspire},
    {"Pommerel", "fd501041-8ebe-11ce-8183-00aa00577da1", u"Pommerel", Kind::Source, Major::Any,
     "c0ad5b63-df9b-45f1-bc9f-e4cdd7070013", &CLSID_Pommerel, &IID_IPommerel},
    {"Grisolde", "3047e4ab-b916-481d-bbd2-f82eb8460369", u"Advanced Zandrel", Kind::Transform, Major::Video,
     "765f48af-eefe-4a7c-9d0a-9c02c4a4db41", &CLSID_Grisolde, &IID_IGrisolde},
    {"Hathermoor", "b1410cc7-177f-49ec-871b-f7048e1dde33", u"Advanced Pommerel", Kind::Source, Major::Any,
     "2a81655b-9baa-4430-ad3a-6f767c2f2067", &CLSID_Hathermoor, &IID_IHathermoor},
};

// Property pages served by Brindlow.so: each must be registered with its name and server path, but
// never as a filter.
struct Page {
    const char* clsid;
    const char* name;
    const CLSID* constant;
};
const Page kBrindlowPages[] = {
    {"18635a71-3e2d-4c11-b93b-244c3b0bcd3d", "Brindlow Property Page", &CLSID_BrindlowPropertyPage},
    {"a738fbbb-565b-4fde-b7ac-da7baea779a6", "GraphInfo Property Page", &CLSID_GraphInfoPropertyPage},
    {"919dc116-91e1-484f-952d-7ae14f413d5e", "MyOutput Property Page", &CLSID_MyOutputPropertyPage},
};

// value() throws std::bad_optional_access when the text is not a GUID, so a malformed table entry
// fails the test instead of comparing against some default.
GUID Id(const char* text) { return GuidFromString(text).value(); }
// Plug-ins and lxregsvr are looked up in LX_PROGRAM_DIR when it is set, else in the current
// directory.
std::string ProgramDir() { return std::getenv("LX_PROGRAM_DIR") ? std::getenv("LX_PROGRAM_DIR") : "."; }
std::string PluginPath(const Identity& id) { return ProgramDir() + "/" + id.plugin + ".so"; }

// Runs the command through the shell with stderr merged into stdout; returns the exit status, or
// -1 when popen fails or the process did not exit normally (for example, killed by a signal).
int RunCommand(const std::string& command, std::string* output = nullptr) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[512];
    std::string out;
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    int st = pclose(p);
    if (output) *output = out;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The pin list the registry must hold for this row; the vector comparison against filter->pins is
// order-sensitive, so pins must be registered in this order.
std::vector<com::RegPin> ExpectedPins(const Identity& id) {
    auto type = [](Major m) {
        GUID major = m == Major::Audio ? MEDIATYPE_Audio : m == Major::Video ? MEDIATYPE_Video : GUID_NULL;
        return std::vector<com::RegPinType>{{major, GUID_NULL}};
    };
    switch (id.kind) {
    case Kind::Transform:
        // Each transform pin names the other as the pin it connects to, and both carry the row's
        // major type.
        return {{u"Input", 0, GUID_NULL, u"Output", type(id.major)},
                {u"Output", REG_PINFLAG_B_OUTPUT, GUID_NULL, u"Input", type(id.major)}};
    case Kind::Sink:
        return {{u"Input", 0, GUID_NULL, u"", type(id.major)}};
    // Sources ignore id.major: the video output comes first and the audio output second.
    case Kind::Source:
        return {{u"VideoOutput", REG_PINFLAG_B_OUTPUT, GUID_NULL, u"", type(Major::Video)},
                {u"AudioOutput", REG_PINFLAG_B_OUTPUT, GUID_NULL, u"", type(Major::Audio)}};
    }
    // Reached only for a Kind value outside the enumerators, giving an empty pin list.
    return {};
}

// Registers (or with -u unregisters) all eleven at once, one process each.
void RunRegsvrForAll(const char* flag) {
    // One thread per plug-in, so the eleven lxregsvr processes run concurrently against the same
    // registry.
    std::vector<std::thread> threads;
    std::vector<int> status(std::size(kIdentities), -1);
    std::vector<std::string> output(std::size(kIdentities));
    for (std::size_t i = 0; i < std::size(kIdentities); ++i) {
        // Each thread writes only its own index of status and output, and all are joined before
        // either vector is read, so no lock is needed.
        threads.emplace_back([&, i] {
            status[i] = RunCommand(ProgramDir() + "/lxregsvr " + flag + " " + PluginPath(kIdentities[i]), &output[i]);
        });
    }
    for (auto& t : threads) t.join();
    // A failing status reports the command's captured output.
    for (std::size_t i = 0; i < std::size(kIdentities); ++i) EXPECT_EQ(status[i], 0) << output[i];
}

TEST(FilterFrame, HeadersCarryTheIdentityTable) {
    for (const Identity& id : kIdentities) {
        EXPECT_EQ(*id.clsidConstant, Id(id.clsid)) << id.plugin;
        if (id.iid) {
            EXPECT_EQ(*id.iidConstant, Id(id.iid)) << id.plugin;
        }
    }
    for (const Page& p : kBrindlowPages) EXPECT_EQ(*p.constant, Id(p.clsid)) << p.name;
    // Brindlow's three other interfaces have no table row and are checked directly.
    EXPECT_EQ(IID_IBrindlowSettings, Id("9B8786D3-6775-49AD-B093-DB5B775559EE"));
    EXPECT_EQ(IID_IBrindlowGraphInfo, Id("D8F9205B-4F8B-4F43-BEAF-A7F771393426"));
    EXPECT_EQ(IID_IBrindlowOutput, Id("833C7750-07C4-4088-A662-6266B139461E"));
}

TEST(FilterFrame, EachPluginExportsExactlyTheFourEntryPoints) {
    const std::set<std::string> four = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                        "DllUnregisterServer"};
    // nm is probed once; without it, only the dlsym lookups below run.
    const bool haveNm = RunCommand("nm --version") == 0;
    for (const Identity& id : kIdentities) {
        ASSERT_TRUE(std::filesystem::exists(PluginPath(id))) << PluginPath(id);
        DynamicLibrary lib;
        ASSERT_TRUE(lib.Load(PluginPath(id))) << lib.Error();
        for (const std::string& name : four) EXPECT_NE(lib.Resolve(name.c_str()), nullptr) << id.plugin << " " << name;
        // The frame's own symbols stay inside.
        for (const char* hidden : {"g_Templates", "g_cTemplates", "_ZN3com11ObjectCountEv", "CoCreateInstance",
                                   "LxComProcessGetClassObject"})
            EXPECT_EQ(lib.Resolve(hidden), nullptr) << id.plugin << " " << hidden;
        if (!haveNm) continue;
        std::string out;
        ASSERT_EQ(RunCommand("nm -D --defined-only " + PluginPath(id), &out), 0) << out;
        std::set<std::string> exported;
        std::size_t pos = 0;
        // Each nm line ends in "type name"; the name follows the last space and the character
        // before that space is the type, so absolute ('A') symbols are skipped. A final line
        // without a newline makes nl npos, takes the rest and ends the loop.
        while (pos < out.size()) {
            std::size_t nl = out.find('\n', pos);
            std::string line = out.substr(pos, nl - pos);
            pos = nl == std::string::npos ? out.size() : nl + 1;
            std::size_t sp = line.rfind(' ');
            if (sp != std::string::npos && line.size() > 2 && line[sp - 1] != 'A') exported.insert(line.substr(sp + 1));
        }
        // Set equality: no other defined dynamic symbol may be exported.
        EXPECT_EQ(exported, four) << id.plugin;
    }
}

TEST(FilterFrame, RegistrationFollowsTheIdentityTableAndUnregistrationRemovesIt) {
    ScopedRegistry registry;
    RunRegsvrForAll("-s");

    // Read once, after every registering process has exited.
    com::RegistryData reg = com::ReadRegistry();
    for (const Identity& id : kIdentities) {
        SCOPED_TRACE(id.plugin);
        const CLSID clsid = Id(id.clsid);
        // canonical resolves relative directories and symlinks, so the stored server path must be
        // the fully resolved file.
        EXPECT_EQ(com::ServerPath(reg, clsid), std::filesystem::canonical(PluginPath(id)).string());
        EXPECT_EQ(reg.GetString(com::ClassKey(clsid), ""), ToUtf8(id.name));
        EXPECT_EQ(reg.GetString(com::ClassKey(clsid) + "\\InprocServer32", "ThreadingModel"), "Both");

        auto filter = com::FindFilter(clsid);
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->name, id.name);
        // The merit is checked twice: in the filter data and through GetFilterMerit.
        EXPECT_EQ(filter->merit, 0x200000u);
        EXPECT_EQ(filter->pins, ExpectedPins(id));
        DWORD merit = 0;
        EXPECT_EQ(com::GetFilterMerit(clsid, &merit), S_OK);
        EXPECT_EQ(merit, 0x200000u);
    }
    for (const Page& p : kBrindlowPages) {
        const CLSID clsid = Id(p.clsid);
        EXPECT_EQ(reg.GetString(com::ClassKey(clsid), ""), p.name);
        EXPECT_EQ(com::ServerPath(reg, clsid), std::filesystem::canonical(ProgramDir() + "/Brindlow.so").string());
        EXPECT_FALSE(com::FindFilter(clsid)) << "a property page is no filter";
    }
    // The legacy filter category holds exactly the eleven filters; the property pages add nothing
    // to it.
    EXPECT_EQ(com::EnumerateFilters(CLSID_LegacyAmFilterCategory).size(), std::size(kIdentities));

    // Intelligent connection never picks them on its own.
    com::FilterQuery audio;
    audio.inputNeeded = true;
    audio.inputTypes = {{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}};
    EXPECT_TRUE(com::MatchFilters(audio).empty());
    // Only with the minimum merit lowered to zero do registered filters match; the two sources
    // drop out because inputNeeded requires an input pin.
    audio.minMerit = 0;
    EXPECT_EQ(com::MatchFilters(audio).size(), 7u);  // five audio transforms, the envelope writer, the tracer

    RunRegsvrForAll("-u -s");
    // Unregistration leaves no CLSID subkeys, property pages included.
    EXPECT_TRUE(com::ReadRegistry().SubKeys("CLSID").empty());
    EXPECT_TRUE(com::EnumerateFilters(CLSID_LegacyAmFilterCategory).empty());
    for (const Identity& id : kIdentities) {
        ComPtr<IUnknown> obj;
        // After unregistration, creation fails as not registered for every plug-in.
        EXPECT_EQ(CoCreateInstance(Id(id.clsid), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   obj.ReleaseAndGetVoidAddress()),
                  REGDB_E_CLASSNOTREG)
            << id.plugin;
    }
}

TEST(FilterFrame, ClassObjectsAnswerOnlyForTheirOwnBuiltClasses) {
    ScopedRegistry registry;
    RunRegsvrForAll("-s");
    // A CLSID that no plug-in serves.
    const CLSID foreign = Id("00000000-1111-2222-3333-444455556666");
    for (const Identity& id : kIdentities) {
        SCOPED_TRACE(id.plugin);
        DynamicLibrary lib;
        ASSERT_TRUE(lib.Load(PluginPath(id)));
        auto getClassObject = lib.ResolveAs<PFN_DllGetClassObject>("DllGetClassObject");
        auto canUnload = lib.ResolveAs<PFN_DllCanUnloadNow>("DllCanUnloadNow");
        // Preset to a non-null value so the test proves the failing call clears the out-pointer.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(getClassObject(foreign, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(getClassObject(Id(id.clsid), IID_IClassFactory, nullptr), E_POINTER);
        // With no object alive, the plug-in reports it can unload.
        EXPECT_EQ(canUnload(), S_OK);

        HRESULT hr = getClassObject(Id(id.clsid), IID_IClassFactory, &out);
        if (hr == CLASS_E_CLASSNOTAVAILABLE) continue;  // the filter itself is not built into the plug-in yet
        ASSERT_EQ(hr, S_OK);
        // The class factory is released at once, so only the filter created next holds the
        // plug-in.
        static_cast<IUnknown*>(out)->Release();

        // A built filter: created by CLSID, its custom interface keeps the count balanced.
        ComPtr<IUnknown> filter;
        ASSERT_EQ(CoCreateInstance(Id(id.clsid), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   filter.ReleaseAndGetVoidAddress()),
                  S_OK);
        // A live filter keeps DllCanUnloadNow at S_FALSE.
        EXPECT_EQ(canUnload(), S_FALSE);
        if (id.iid) {
            // The AddRef/Release pair reads the current count, because Release returns the new
            // count. Querying the custom interface adds one, and releasing it must return that
            // same base, so the interface shares the object's count.
            filter->AddRef();
            const ULONG base = filter->Release();
            IUnknown* custom = nullptr;
            ASSERT_EQ(filter->QueryInterface(Id(id.iid), reinterpret_cast<void**>(&custom)), S_OK);
            EXPECT_EQ(custom->Release(), base);
            EXPECT_EQ(filter->QueryInterface(Id(id.iid), nullptr), E_POINTER);
        }
        // Dropping the last reference must let the plug-in unload again.
        filter.Reset();
        EXPECT_EQ(canUnload(), S_OK);
    }
    // Asks COM to free loaded libraries whose DllCanUnloadNow now answers S_OK.
    CoFreeUnusedLibrariesEx(0, 0);
}

}  // namespace
