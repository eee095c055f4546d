/*
 * Checks the runtime folder and the name sanitising behind named mutexes, then NamedMutex itself.
 * Create reports Created only when no handle to the name is open in this process, another thread
 * or the helper process. Take and Release form a recursive lock shared across processes that comes
 * free when its owner exits or is killed. Each test runs under its own PrivateRuntimeDir, which
 * the helper inherits, so names never carry over between tests.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "IpcProcess.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/ipc/RuntimeFolder.h"

namespace {

using namespace std::chrono_literals;
using ipc::MutexOpen;
using ipc::NamedMutex;

const char kName[] = "BRACKWEN_MERIDALE_MUTEX_ONCE";

// Gives "(nothing)" when the helper prints no line within 5 s, so a failure shows that instead of
// an empty string.
std::string HelperSays(HostProcess& helper) { return helper.ReadLine(5000ms).value_or("(nothing)"); }

TEST(RuntimeFolder, IsPrivateToTheUser) {
    PrivateRuntimeDir runtime;
    std::string folder = ipc::RuntimeFolder();
    // The folder is the lexaria subfolder of XDG_RUNTIME_DIR, with a trailing slash, mode 0700 and
    // owned by the effective user.
    EXPECT_EQ(folder, runtime.Path() + "/lexaria/");
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());

    chmod(folder.c_str(), 0755);  // loosened by someone: made private again
    // Every call checks the mode again, not just the first one, which creates the folder.
    ipc::RuntimeFolder();
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Without XDG_RUNTIME_DIR the folder falls back to a per-user name under /tmp, for example
    // /tmp/lexaria-1000/ for euid 1000.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(ipc::RuntimeFolder(), "/tmp/lexaria-" + std::to_string(geteuid()) + "/");
}

TEST(RuntimeFolder, SanitisedNamesNeverCollide) {
    // "a/b", "a_b" and "a\\b" must give three different files, ".." must not become a dot entry,
    // and the 200-character name must drop below 100 characters while staying distinct.
    const std::string names[] = {"a/b", "a_b", "a\\b", "..", "Global\\x", std::string(200, 'n')};
    std::vector<std::string> files;
    for (const auto& n : names) {
        std::string f = ipc::SanitiseName(n);
        EXPECT_EQ(f.find('/'), std::string::npos) << n;
        EXPECT_NE(f.front(), '.') << n;
        EXPECT_LT(f.size(), 100u) << n;
        for (const auto& other : files) EXPECT_NE(f, other) << n;
        files.push_back(f);
    }
    // A name made only of capital letters and underscores passes through unchanged.
    EXPECT_EQ(ipc::SanitiseName(kName), kName);
}

TEST(NamedMutexOpen, ExistsWhileAnyHandleInThisProcessIsOpen) {
    PrivateRuntimeDir runtime;
    NamedMutex a, b, c;
    EXPECT_EQ(a.Create(kName), MutexOpen::Created);
    EXPECT_EQ(b.Create(kName), MutexOpen::AlreadyExists);
    a.Close();
    // The name lives while any handle is open: a has closed, yet b keeps it.
    EXPECT_EQ(c.Create(kName), MutexOpen::AlreadyExists);  // b still holds it
    b.Close();
    c.Close();
    // With every handle closed the name is gone, so the same object can create it afresh.
    EXPECT_EQ(a.Create(kName), MutexOpen::Created);
    NamedMutex other;
    EXPECT_EQ(other.Create("BRACKWEN_MERIDALE_CLOSEMUTEX_ONCE"), MutexOpen::Created);
}

TEST(NamedMutexOpen, ASecondProcessSeesAlreadyExists) {
    PrivateRuntimeDir runtime;
    {
        NamedMutex mine;
        ASSERT_EQ(mine.Create(kName), MutexOpen::Created);
        auto helper = StartHelper({"mutex", kName});
        ASSERT_NE(helper, nullptr);
        EXPECT_EQ(HelperSays(*helper), "AlreadyExists");
    }
    // Now the helper creates it and this process sees it, until the helper ends.
    auto helper = StartHelper({"mutex", kName});
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(HelperSays(*helper), "Created");
    NamedMutex second;
    EXPECT_EQ(second.Create(kName), MutexOpen::AlreadyExists);
    // This process drops its own handle first, so once the helper exits no handle to the name
    // remains and the next Create reports Created.
    second.Close();
    // Closing the helper's standard input ends its wait, and it exits, closing its handle.
    helper->CloseStdin();
    EXPECT_EQ(helper->Wait(5000ms), 0);
    EXPECT_EQ(second.Create(kName), MutexOpen::Created);
}

TEST(NamedMutexOpen, ManyThreadsCreateOneMutexExactlyOnce) {
    PrivateRuntimeDir runtime;
    std::atomic<int> created{0};
    // The handles belong to the test and outlive the joins, so none closes while another thread is
    // still creating; exactly one of the eight sees Created.
    std::vector<std::unique_ptr<NamedMutex>> handles(8);
    std::vector<std::thread> threads;
    for (auto& h : handles) {
        h = std::make_unique<NamedMutex>();
        threads.emplace_back([&, m = h.get()] {
            if (m->Create(kName) == MutexOpen::Created) ++created;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(created.load(), 1);
}

TEST(NamedMutexTake, ExcludesOtherThreadsAndNests) {
    PrivateRuntimeDir runtime;
    NamedMutex a, b;
    // Being taken at creation counts as one hold, and the Take(0ms) below makes two, so two
    // Releases are needed.
    ASSERT_EQ(a.Create("BRACKWEN_MERIDALE_CLOSEMUTEX_ONCE", true), MutexOpen::Created);  // taken at creation
    ASSERT_EQ(b.Create("BRACKWEN_MERIDALE_CLOSEMUTEX_ONCE"), MutexOpen::AlreadyExists);
    EXPECT_TRUE(a.Take(0ms));  // the owner takes it again
    std::atomic<bool> taken{false};
    std::thread other([&] {
        // A 30 ms try fails while a holds the mutex; the 5 s wait succeeds only after a's second
        // Release.
        EXPECT_FALSE(b.Take(30ms));
        taken = b.Take(5000ms);
        if (taken) b.Release();
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(a.Release());
    EXPECT_FALSE(taken.load());  // still held once
    EXPECT_TRUE(a.Release());
    other.join();
    EXPECT_TRUE(taken.load());
    EXPECT_FALSE(a.Release());  // not owned any more
}

TEST(NamedMutexTake, ExcludesAnotherProcessUntilItReleasesOrDies) {
    PrivateRuntimeDir runtime;
    NamedMutex mine;
    ASSERT_NE(mine.Create("close"), MutexOpen::Failed);
    {
        auto helper = StartHelper({"take", "close"});
        ASSERT_NE(helper, nullptr);
        ASSERT_EQ(HelperSays(*helper), "Taken");
        // While the helper holds the mutex, it cannot be taken here within 50 ms.
        EXPECT_FALSE(mine.Take(50ms));
        helper->CloseStdin();  // the helper releases and ends
        EXPECT_TRUE(mine.Take(5000ms));
        EXPECT_TRUE(mine.Release());
    }
    auto helper = StartHelper({"take", "close"});
    ASSERT_NE(helper, nullptr);
    ASSERT_EQ(HelperSays(*helper), "Taken");
    EXPECT_FALSE(mine.Take(50ms));
    kill(helper->Pid(), SIGKILL);  // a dead owner leaves the mutex free
    EXPECT_TRUE(mine.Take(5000ms));
    mine.Release();
}

TEST(NamedMutexTake, AStoppedWaitReturnsPromptly) {
    PrivateRuntimeDir runtime;
    NamedMutex mine;
    ASSERT_NE(mine.Create("close"), MutexOpen::Failed);
    auto helper = StartHelper({"take", "close"});
    ASSERT_NE(helper, nullptr);
    ASSERT_EQ(HelperSays(*helper), "Taken");
    Event stop(false, false);
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        stop.Set();
    });
    auto start = std::chrono::steady_clock::now();
    // kInfinite alone would wait forever; the stop event, set by the other thread after 50 ms,
    // ends the wait with false.
    EXPECT_FALSE(mine.Take(kInfinite, &stop));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    stopper.join();
    EXPECT_TRUE(stop.IsSet());  // the auto-reset signal is left for its owner
}

}  // namespace
