// The teacher's controller in test host 0, a student station of the test
// harness in host 1 that logs in: the seat layout's panel lists it under its
// roster name, the skin's ListStudents ("Login Students") command slides the
// panel out, and choosing the student posts its id.
#include <gtest/gtest.h>

#include <QTest>
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/base/Clock.h"
#include "platform/base/Module.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/widgets/QtText.h"
#include "platform/win/Messages.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "station/controller/CLangMachine.h"
#include "support/NetHosts.h"
#include "support/TempDir.h"
#include "ui/skin/SkinTypes.h"
#include "ui/widgets/SideBarCtrl.h"

namespace {

using namespace std::chrono_literals;
// The controller and the student harness must use the same classroom number to find each other.
constexpr int kClassroom = 12;

// Pumps window messages every 5 ms until the predicate holds or the limit passes, then checks it
// one last time.
template <typename Pred>
bool PumpUntil(Pred pred, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        win::PumpMessages();
        if (pred()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return pred();
}

TEST(SeatLayoutHosts, StudentListedUnderRosterNameAndChosenById) {
    if (!InPrivateNetns()) GTEST_SKIP() << "needs the private network namespace (scripts/netns-run.sh)";
    NetHosts hosts(2);
    ASSERT_TRUE(hosts.Ok());
    TempDir folder;
    // The program folder, HOME and XDG_RUNTIME_DIR all point at the temporary folder, so
    // public.ini and the mutex are found there. The earlier values are saved and set back at the
    // end.
    OverrideProgramFolder(folder.Str());
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR"}) {
        if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    }
    setenv("HOME", folder.Str().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.Str().c_str(), 1);
    // The roster links desk-07 with Emma Stone, so the student should be listed under that name.
    std::ofstream(folder.Str() + "public.ini")
        << "[StuInfo]\nCount=2\n[StuComputerName]\nStu0=OTHER\nStu1=desk-07\n[StuName]\nStu0=Nobody\nStu1=Emma Stone\n";
    ipc::NamedMutex companion;
    // Holding the mutex under this name lets the controller read the roster.
    ASSERT_EQ(companion.Create("QUORVEL", true), ipc::MutexOpen::Created);
    win::ScriptedMessageBoxes boxes;
    // Time stands still unless the test advances this clock. That is how the invitation and the
    // slide animation are stepped.
    ManualClock clock;
    Clock::Replace(&clock);
    {
        NetHosts::Enter inHost0(hosts, 0);
        auto ctrl = std::make_unique<CLangMachine>(nullptr);
        ctrl->Create(Role::Teacher, nullptr, kClassroom);
        ASSERT_NE(ctrl->SeatWindow(), nullptr);

        // The student in host 1 (computer name DESK-07, listed lower case in the roster).
        const std::string studentFolder = folder.Str() + "desk";
        std::filesystem::create_directories(studentFolder);
        const std::string command = "hostname DESK-07 && exec " LX_HARNESS_PATH " --role student --classroom " +
                                    std::to_string(kClassroom) + " --folder " + studentFolder;
        // unshare -u gives the student its own host name, so DESK-07 is set only for that process.
        auto student = hosts.Spawn(1, {"/usr/bin/unshare", "-u", "/bin/sh", "-c", command});
        ASSERT_TRUE(student->WaitForLine("ready role=student", 20s));
        win::AdvanceClock(clock, 200);  // the next invitation
        CSideBarCtrl& bar = ctrl->SeatWindow()->Bar();
        // Two items are the "ALL" entry plus the student who logged in.
        ASSERT_TRUE(PumpUntil([&] { return bar.GetItemCount() == 2; }, 30s)) << "the student never logged in";
        EXPECT_EQ(ToUtf8(bar.GetItemText(0)), "ALL");
        EXPECT_EQ(ToUtf8(bar.GetItemText(1)), "Emma Stone");

        // The skin's ListStudents click slides the panel out.
        const std::u16string name = u"ListStudents";
        win::SendMessage(ctrl->Hwnd(), WM_SKIN_NOTIFY, SKIN_EVENT_CLICK, reinterpret_cast<LPARAM>(name.c_str()));
        EXPECT_TRUE(ctrl->SeatWindow()->IsOut());
        win::AdvanceClock(clock, 100);
        // After the first 100 ms, the clock moves in 10 ms steps, at most 40 times, until the
        // panel stops sliding.
        for (int i = 0; i < 40 && ctrl->SeatWindow()->IsSliding(); ++i) win::AdvanceClock(clock, 10);
        EXPECT_TRUE(ctrl->SeatWindow()->isVisible());
        EXPECT_EQ(ToUtf8(bar.GetFolderText(0)), "OnLine");

        // Choosing the student posts its id.
        std::vector<std::pair<WPARAM, LPARAM>> posted;
        // Stands in as the notify window and records each WM_LM_SEATLAYOUT message with its two
        // parameters.
        win::FunctionTarget notify([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == WM_LM_SEATLAYOUT) posted.emplace_back(w, l);
            return 0;
        });
        ctrl->SeatLayout().SetNotifyWnd(notify.Hwnd());
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.GetIconRect(1).center());
        ASSERT_TRUE(PumpUntil([&] { return !posted.empty(); }, 10s));
        const auto record = ctrl->SeatLayout().Student(1);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(ToUtf8(record->computerName), "DESK-07");
        EXPECT_EQ(posted[0].first, 1u);
        EXPECT_EQ(static_cast<std::uint32_t>(posted[0].second), record->id);
        in_addr address{};
        ASSERT_EQ(inet_pton(AF_INET, hosts.Address(1).c_str(), &address), 1);
        // The posted id is the student's IPv4 address, accepted in either byte order.
        EXPECT_TRUE(record->id == address.s_addr || record->id == ntohl(address.s_addr)) << "the student's IPv4 address";

        // Notifications go back to the controller before the student quits and the controller is
        // torn down.
        ctrl->SeatLayout().SetNotifyWnd(ctrl->Hwnd());
        student->WriteLine("quit");
        student->Wait(10s);
        ctrl->Teardown();
    }
    Clock::Replace(nullptr);
    OverrideProgramFolder("");
    for (const auto& [n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
}

}  // namespace
