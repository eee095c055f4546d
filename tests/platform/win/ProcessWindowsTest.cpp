// Window handles across processes: a second process (the win test helper)
// and this one post to each other's exported windows, broadcast, and agree
// on registered message ids.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../ipc/IpcProcess.h"
#include "platform/win/Messages.h"
#include "platform/win/ProcessWindows.h"

namespace {

using namespace std::chrono_literals;

struct Received {
    UINT msg;
    WPARAM w;
    LPARAM l;
    bool operator==(const Received&) const = default;
};

bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        win::WaitWithMessageLoop(5, 1);
    }
    return true;
}

TEST(ProcessWindows, HandlesEncodeTheProcessAndStayLocalInIt) {
    std::vector<Received> got;
    win::FunctionTarget target([&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        got.push_back({m, w, l});
        return 0;
    });
    const HWND handle = win::ExportWindow(target.Hwnd());
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(win::IsProcessHandle(handle));
    EXPECT_FALSE(win::IsProcessHandle(target.Hwnd()));
    EXPECT_EQ(win::ProcessOfHandle(handle), static_cast<int>(getpid()));
    EXPECT_LE(handle, 0x7FFFFFFFu) << "a handle is written to dll.ini with %d";
    EXPECT_EQ(win::ExportWindow(target.Hwnd()), handle) << "one handle per window";
    EXPECT_EQ(win::LocalWindowOf(handle), target.Hwnd());
    // In its own process a process handle reaches the window without a mailbox.
    ASSERT_TRUE(win::PostMessage(handle, WM_USER + 5, 1, -2));
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got[0], (Received{WM_USER + 5, 1, -2}));
    win::UnexportWindow(target.Hwnd());
    EXPECT_EQ(win::LocalWindowOf(handle), 0u);
    EXPECT_FALSE(win::PostMessage(handle, WM_USER + 5, 1, 2));
    // Another process's handle without a mailbox: nobody to post to.
    EXPECT_FALSE(win::PostMessage(win::kProcessHandleBit | (1u << 4), WM_USER, 0, 0));
    EXPECT_EQ(win::ExportWindow(0), 0u);
}

TEST(ProcessWindows, TwoProcessesPostBroadcastAndShareRegisteredIds) {
    PrivateRuntimeDir runtime;
    // An id taken here first: a table per process would give the helper's
    // first name the same id as this one's first.
    const UINT first = win::RegisterWindowMessage(u"Lexaria.Test.First");
    ASSERT_GE(first, 0xC000u);
    const UINT quorvel = win::RegisterWindowMessage(u"DLLTOQUORVEL");
    ASSERT_NE(quorvel, first);

    win::ProcessMailbox mailbox;
    ASSERT_TRUE(mailbox.Open());
    win::ProcessMailbox second;
    EXPECT_FALSE(second.Open()) << "one mailbox per process";
    EXPECT_EQ(mailbox.Path(), win::MailboxPath(static_cast<int>(getpid())));
    std::vector<Received> got;
    win::FunctionTarget target([&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        got.push_back({m, w, l});
        return 0;
    });
    const HWND mine = win::ExportWindow(target.Hwnd());
    ASSERT_NE(mine, 0u);

    auto helper = StartHelper({}, "lx_win_test_helper");
    ASSERT_NE(helper, nullptr);
    const std::string hello = helper->ReadLine(30s).value_or("");
    unsigned long long theirs = 0;
    unsigned theirId = 0;
    ASSERT_EQ(std::sscanf(hello.c_str(), "handle %llu id %u", &theirs, &theirId), 2) << hello;
    EXPECT_EQ(theirId, quorvel) << "one name, one id in every process";
    EXPECT_EQ(win::ProcessOfHandle(static_cast<HWND>(theirs)), helper->Pid());

    // This process to the other, and its answer back to our handle.
    ASSERT_TRUE(win::PostMessage(static_cast<HWND>(theirs), WM_USER + 2, mine, -5));
    std::string line;
    ASSERT_TRUE(helper->WaitForLine("got", 30s, &line));
    EXPECT_EQ(line, "got " + std::to_string(WM_USER + 2) + " " + std::to_string(mine) + " -5");
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got[0], (Received{WM_USER + 3, 7, 8}));

    // A broadcast reaches the exported windows of both processes.
    got.clear();
    EXPECT_EQ(win::BroadcastMessage(quorvel, 0, 42), 2);
    ASSERT_TRUE(helper->WaitForLine("got", 30s, &line));
    EXPECT_EQ(line, "got " + std::to_string(quorvel) + " 0 42");
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got[0], (Received{quorvel, 0, 42}));

    // Datagrams that are not whole records are dropped by the mailbox.
    {
        const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = win::MailboxPath(helper->Pid());
        std::memcpy(addr.sun_path, path.c_str(), path.size());
        const char junk[5] = {1, 2, 3, 4, 5};
        EXPECT_EQ(sendto(fd, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 5);
        close(fd);
    }
    ASSERT_TRUE(win::PostMessage(static_cast<HWND>(theirs), WM_USER + 4, 1, 1));
    ASSERT_TRUE(helper->WaitForLine("got", 30s, &line));
    EXPECT_EQ(line, "got " + std::to_string(WM_USER + 4) + " 1 1") << "the junk arrived as nothing";

    // Once the other process ended, its handle reaches nobody.
    helper->CloseStdin();
    EXPECT_EQ(helper->Wait(30s), 0);
    EXPECT_FALSE(win::PostMessage(static_cast<HWND>(theirs), WM_USER + 2, 0, 0));
    win::UnexportWindow(target.Hwnd());
    mailbox.Close();
    EXPECT_TRUE(mailbox.Path().empty());
}

TEST(ProcessWindows, RegisteredNamesIgnoreCaseAndRefuseLineBreaks) {
    PrivateRuntimeDir runtime;
    const UINT a = win::RegisterWindowMessage(u"Lexaria.Test.Case");
    EXPECT_EQ(win::RegisterWindowMessage(u"LEXARIA.test.case"), a);
    EXPECT_NE(win::RegisterWindowMessage(u"Lexaria.Test.Other"), a);
    EXPECT_EQ(win::RegisterWindowMessage(u""), 0u);
    EXPECT_EQ(win::RegisterWindowMessage(u"two\nlines"), 0u);
}

}  // namespace
