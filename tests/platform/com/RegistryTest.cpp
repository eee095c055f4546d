// The registry file: layout, reading damaged files, atomic locked updates
// from threads and processes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/base/Module.h"
#include "platform/com/Registry.h"
#include "tests/platform/com/ScopedRegistry.h"

// Declared so the process test can copy this program's whole environment, including the registry
// override, into each child's environment.
extern char** environ;

namespace {

using namespace std::string_literals;
using com::RegistryData;
using com::RegistryValue;

// Builds every value kind, including an empty binary and a key with no values, then expects the
// parsed text to skip nothing and to serialize back to identical text.
TEST(RegistryData, RoundTripsEveryValueKindAndEscapedText) {
    RegistryData reg;
    reg.Set("CLSID\\{A}", "", RegistryValue::String("Default \"name\""));
    reg.Set("CLSID\\{A}\\InprocServer32", "", RegistryValue::String("/path with spaces/Ä.so"));
    reg.Set("CLSID\\{A}\\InprocServer32", "ThreadingModel", RegistryValue::String("Both"));
    // Names and text hold line breaks, quotes, backslashes and control bytes, so the serializer
    // must escape them to keep each item on one line.
    reg.Set("Odd", "line\nbreak=\"quoted\"\\", RegistryValue::String("tab\there\r\x01\x7f end"));
    reg.Set("Odd", "number", RegistryValue::Dword(0xDEADBEEF));
    reg.Set("Odd", "bytes", RegistryValue::Binary({0x00, 0xFF, 0x10, 0x0A}));
    reg.Set("Odd", "empty", RegistryValue::Binary({}));
    reg.CreateKey("Empty\\Key");

    const std::string text = reg.Serialize();
    RegistryData back;
    // Parse returns how many lines it skipped.
    EXPECT_EQ(back.Parse(text), 0u);
    EXPECT_EQ(back.Serialize(), text);
    // The key was written as "CLSID\\{A}" but is read here in lower case, and the value name below
    // is read in upper case: key paths and value names both match without case.
    EXPECT_EQ(back.GetString("clsid\\{a}", ""), "Default \"name\"");
    EXPECT_EQ(back.GetString("CLSID\\{A}\\InprocServer32", ""), "/path with spaces/Ä.so");
    EXPECT_EQ(back.Get("Odd", "LINE\nBREAK=\"QUOTED\"\\"), RegistryValue::String("tab\there\r\x01\x7f end"));
    EXPECT_EQ(back.Get("Odd", "number"), RegistryValue::Dword(0xDEADBEEF));
    EXPECT_EQ(back.Get("Odd", "bytes"), RegistryValue::Binary({0x00, 0xFF, 0x10, 0x0A}));
    EXPECT_EQ(back.Get("Odd", "empty"), RegistryValue::Binary({}));
    EXPECT_TRUE(back.HasKey("empty\\key"));
    // Every line of the file is one item: no raw line break inside a value.
    EXPECT_EQ(text.find("line\nbreak"), std::string::npos);
}

TEST(RegistryData, KeysCompareWithoutCaseAndTreesDeleteWhole) {
    RegistryData reg;
    reg.Set("CLSID\\{B}\\InprocServer32", "", RegistryValue::String("b.so"));
    reg.Set("clsid\\{a}", "", RegistryValue::String("a"));
    reg.Set("CLSID\\{A}\\Sub\\Deeper", "x", RegistryValue::Dword(1));
    reg.Set("CLSID\\{A}-other", "", RegistryValue::String("neighbour"));
    // Forward slashes, a doubled separator and a trailing one; the checks below find this key as
    // "{c}" under "CLSID".
    reg.Set("CLSID//{c}\\", "", RegistryValue::String("slashes"));

    // Children sort without case and keep their first spelling: "{a}" comes from the second Set
    // though the third writes "{A}", and "{A}-other" sorts after its prefix "{a}".
    EXPECT_EQ(reg.SubKeys("CLSID"), (std::vector<std::string>{"{a}", "{A}-other", "{B}", "{c}"}));
    EXPECT_EQ(reg.SubKeys("clsid\\{A}"), (std::vector<std::string>{"Sub"}));
    EXPECT_TRUE(reg.HasKey("CLSID\\{a}\\SUB"));  // exists as a parent only
    EXPECT_EQ(reg.GetString("CLSID\\{C}", ""), "slashes");

    // A second Set under another spelling of the key replaces the default value rather than adding
    // one.
    reg.Set("CLSID\\{A}", "", RegistryValue::String("replaced"));
    EXPECT_EQ(reg.GetString("CLSID\\{a}", ""), "replaced");
    EXPECT_EQ(reg.ValueNames("CLSID\\{a}").size(), 1u);

    // Deletion follows whole path components: "{A}-other", whose text begins with the deleted
    // path, survives, and deleting the vanished key again returns false.
    EXPECT_TRUE(reg.DeleteTree("clsid\\{A}"));
    EXPECT_FALSE(reg.HasKey("CLSID\\{A}\\Sub\\Deeper"));
    EXPECT_TRUE(reg.HasKey("CLSID\\{A}-other"));
    EXPECT_TRUE(reg.HasKey("CLSID\\{B}\\InprocServer32"));
    EXPECT_FALSE(reg.DeleteTree("CLSID\\{A}"));
    EXPECT_TRUE(reg.DeleteValue("CLSID\\{B}\\InprocServer32", ""));
    EXPECT_FALSE(reg.Get("CLSID\\{B}\\InprocServer32", "").has_value());
}

// Each fragment sits between a good key and "[Other]"; the test expects a skipped line, the good
// values intact, nothing stored from the broken items and parsing resumed at the next header.
TEST(RegistryData, DamagedLinesAreSkippedAndTheRestSurvives) {
    // "@" names the default value, read back with an empty name; the dword is hex, so 0000002A
    // reads as 42.
    const std::string good = "[Good]\n@=\"kept\"\n\"n\"=dword:0000002A\n";
    // Bad header, empty key name, unclosed quote, unknown escape, trailing text, nine-digit dword,
    // non-hex digits, odd hex length, empty quoted name, no "=", no value, an embedded NUL kept by
    // the s suffix, and raw bytes.
    const std::string damaged[] = {
        "[Unclosed\n\"lost\"=\"value of a broken key\"\n",
        "[]\n\"lost\"=\"empty key name\"\n",
        "[Good]\n\"a\"=\"no closing quote\n",
        "[Good]\n\"a\"=\"bad escape \\q\"\n",
        "[Good]\n\"a\"=\"trailing\" junk\n",
        "[Good]\n\"a\"=dword:123456789\n",
        "[Good]\n\"a\"=dword:xyz\n",
        "[Good]\n\"a\"=hex:ABC\n",
        "[Good]\n\"a\"=hex:GG\n",
        "[Good]\n\"\"=\"empty quoted name\"\n",
        "[Good]\nno equals sign\n",
        "[Good]\n\"a\"\n",
        "[Good]\n\"a\"=\"nul\0inside\"\n"s,
        "\x89PNG\r\n\x1a\n\xff\xfe garbage \x01\x02\n",
    };
    for (const std::string& bad : damaged) {
        RegistryData reg;
        std::size_t skipped = reg.Parse(good + bad + "[Other]\n@=\"after\"\n");
        EXPECT_GT(skipped, 0u) << bad;
        EXPECT_EQ(reg.GetString("Good", ""), "kept") << bad;
        EXPECT_EQ(reg.Get("Good", "n"), RegistryValue::Dword(42)) << bad;
        EXPECT_FALSE(reg.Get("Good", "a").has_value()) << bad;
        EXPECT_FALSE(reg.Get("Unclosed", "lost").has_value()) << bad;
        EXPECT_EQ(reg.GetString("Other", ""), "after") << bad;
    }
    // A value before any key has nowhere to go.
    {
        RegistryData reg;
        // The orphan is the one skipped line, and SubKeys("") listing only "K" shows it made no
        // key.
        EXPECT_EQ(reg.Parse("\"orphan\"=\"before any key\"\n[K]\n@=\"v\"\n"), 1u);
        EXPECT_EQ(reg.GetString("K", ""), "v");
        EXPECT_EQ(reg.SubKeys("").size(), 1u);
    }
    // A file cut in the middle of its last line loses only that line.
    const std::string full = good + "[Cut]\n\"v\"=\"complete\"\n\"w\"=hex:0102";
    RegistryData reg;
    EXPECT_EQ(reg.Parse(full.substr(0, full.size() - 1)), 1u);
    EXPECT_EQ(reg.GetString("Cut", "v"), "complete");
}

// Expected order: LX_COM_REGISTRY, then an absolute XDG_CONFIG_HOME plus "/lexaria/registry",
// otherwise HOME plus "/.config/lexaria/registry"; a relative XDG_CONFIG_HOME counts as unset.
TEST(RegistryPathTest, OverrideThenConfigFolderThenHome) {
    ScopedRegistry registry;
    EXPECT_EQ(com::RegistryPath(), registry.Path());

    // The environment is shared by the whole process, so these values are saved here and put back
    // at the end.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string oldXdg = xdg ? xdg : "";
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    unsetenv("LX_COM_REGISTRY");
    setenv("XDG_CONFIG_HOME", "/cfg/home", 1);
    EXPECT_EQ(com::RegistryPath(), "/cfg/home/lexaria/registry");
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(com::RegistryPath(), "/home/someone/.config/lexaria/registry");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(com::RegistryPath(), "/home/someone/.config/lexaria/registry");
    if (xdg) setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
    setenv("HOME", oldHome.c_str(), 1);
    setenv("LX_COM_REGISTRY", registry.Path().c_str(), 1);
}

// A missing file reads as empty data; the update writes only when its callback returns true, yet
// still reports S_OK when the callback declines.
TEST(RegistryFile, UpdatesCreateTheFolderAndLeaveNoTemporaryFiles) {
    ScopedRegistry registry;
    EXPECT_TRUE(com::ReadRegistry().Empty());  // no file yet
    ASSERT_EQ(com::UpdateRegistry([](RegistryData& reg) {
                  reg.Set("K", "v", RegistryValue::Dword(7));
                  return true;
              }),
              S_OK);
    EXPECT_EQ(com::ReadRegistry().Get("K", "v"), RegistryValue::Dword(7));
    // change returning false writes nothing.
    ASSERT_EQ(com::UpdateRegistry([](RegistryData& reg) {
                  reg.Set("K", "v", RegistryValue::Dword(8));
                  return false;
              }),
              S_OK);
    EXPECT_EQ(com::ReadRegistry().Get("K", "v"), RegistryValue::Dword(7));

    // The "config" folder exists only because the update made it, and it must then hold just the
    // registry and its lock file.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(registry.Path()).parent_path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"registry", "registry.lock"}));
}

// Reading keeps "Keep" despite the junk; the update must rewrite a file that parses with no
// skipped lines and keep the untouched original as "registry.bad".
TEST(RegistryFile, CorruptFileIsKeptAsideAndRewrittenClean) {
    ScopedRegistry registry;
    // The s suffix keeps the embedded \x00 and everything after it in the string.
    const std::string damaged = "LXREG 1\n[Keep]\n@=\"me\"\n\xff\xfe\x00\x01 binary junk\n[Half"s;
    WriteFile(registry.Path(), damaged);
    EXPECT_EQ(com::ReadRegistry().GetString("Keep", ""), "me");

    ASSERT_EQ(com::UpdateRegistry([](RegistryData& reg) {
                  reg.Set("New", "", RegistryValue::String("added"));
                  return true;
              }),
              S_OK);
    RegistryData now = com::ReadRegistry();
    EXPECT_EQ(now.GetString("Keep", ""), "me");
    EXPECT_EQ(now.GetString("New", ""), "added");
    RegistryData reparsed;
    EXPECT_EQ(reparsed.Parse(ReadFile(registry.Path())), 0u);  // clean now
    EXPECT_EQ(ReadFile(registry.Path() + ".bad"), damaged);
}

// A plain file where a folder is needed makes the update fail with E_ACCESSDENIED; reading that
// path then gives empty data.
TEST(RegistryFile, UnwritableLocationIsReported) {
    ScopedRegistry registry;
    // The registry's folder would have to be made below a plain file.
    const std::string blocker = WriteFile(registry.Dir().File("plain"), "x");
    setenv("LX_COM_REGISTRY", (blocker + "/sub/registry").c_str(), 1);
    EXPECT_EQ(com::UpdateRegistry([](RegistryData& reg) {
                  reg.Set("K", "", RegistryValue::String("x"));
                  return true;
              }),
              E_ACCESSDENIED);
    EXPECT_TRUE(com::ReadRegistry().Empty());
}

// The test holds the lock itself and a thread frees it after 150 ms; the callback seeing released
// already true proves the update waited.
TEST(RegistryFile, UpdateWaitsForTheLockHolder) {
    ScopedRegistry registry;
    // Creates the lock file, which the open below needs because it passes no O_CREAT.
    ASSERT_EQ(com::UpdateRegistry([](RegistryData&) { return true; }), S_OK);
    int fd = ::open((registry.Path() + ".lock").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file description, so this one conflicts with the update's own
    // open of the lock file even inside one process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::atomic<bool> released{false};
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Set before the unlock, so any callback that runs after the lock is freed sees true.
        released = true;
        ::flock(fd, LOCK_UN);
    });
    bool sawRelease = false;
    EXPECT_EQ(com::UpdateRegistry([&](RegistryData& reg) {
                  sawRelease = released.load();
                  reg.Set("After", "", RegistryValue::String("lock"));
                  return true;
              }),
              S_OK);
    holder.join();
    ::close(fd);
    EXPECT_TRUE(sawRelease);
    EXPECT_EQ(com::ReadRegistry().GetString("After", ""), "lock");
}

// 200 separate updates, 25 from each of 8 threads, each add their own key; all keys being present
// shows no update wrote over another with an older copy.
TEST(RegistryFile, ConcurrentUpdatesFromThreadsLoseNothing) {
    ScopedRegistry registry;
    constexpr int kThreads = 8, kKeys = 25;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int k = 0; k < kKeys; ++k) {
                HRESULT hr = com::UpdateRegistry([&](RegistryData& reg) {
                    reg.Set("T" + std::to_string(t) + "\\K" + std::to_string(k), "", RegistryValue::Dword(k));
                    return true;
                });
                if (hr != S_OK) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    RegistryData reg = com::ReadRegistry();
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(reg.Get("T" + std::to_string(t) + "\\K" + std::to_string(k), ""), RegistryValue::Dword(k));
}

// Child side of the process test: writes its keys when asked to.
TEST(RegistryChildProcess, WriteKeys) {
    // Only the parent test's spawn sets this variable, so an ordinary run skips this test.
    const char* id = std::getenv("LX_REGISTRY_CHILD");
    if (!id) GTEST_SKIP() << "runs as a child of ConcurrentUpdatesFromProcessesLoseNothing";
    // LX_COM_REGISTRY comes from the parent's copied environment, so these 20 keys land in the
    // parent's temporary registry.
    for (int k = 0; k < 20; ++k) {
        ASSERT_EQ(com::UpdateRegistry([&](RegistryData& reg) {
                      reg.Set(std::string("P") + id + "\\K" + std::to_string(k), "", RegistryValue::Dword(k));
                      return true;
                  }),
                  S_OK);
    }
}

// Six children write 20 keys each through the shared file and lock; the parent then expects all
// 120.
TEST(RegistryFile, ConcurrentUpdatesFromProcessesLoseNothing) {
    ScopedRegistry registry;
    constexpr int kChildren = 6;
    const std::string self = ModulePath();
    std::vector<pid_t> pids;
    for (int c = 0; c < kChildren; ++c) {
        std::vector<std::string> env;
        // The copy carries the LX_COM_REGISTRY override; the child's number is added after it.
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("LX_REGISTRY_CHILD=" + std::to_string(c));
        std::vector<char*> envp;
        // envp points into env's strings, so env must live until posix_spawn returns.
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=RegistryChildProcess.WriteKeys";
        char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        // Child stdout goes to /dev/null; stderr is inherited.
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, self.c_str(), &quiet, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        ASSERT_EQ(rc, 0);
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        // A gtest child exits 0 only when its tests passed, so a failed ASSERT in any child shows
        // up here.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegistryData reg = com::ReadRegistry();
    for (int c = 0; c < kChildren; ++c)
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ(reg.Get("P" + std::to_string(c) + "\\K" + std::to_string(k), ""), RegistryValue::Dword(k));
}

}  // namespace
