// The teacher's controller in test host 0 and student stations of the test
// harness in hosts 1 and 2: invitations, logins with roster names, a logout,
// a late join during a lesson and the pruning of a silent student. The
// controller's clock is a manual one; the students answer in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/base/Clock.h"
#include "platform/base/Module.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/win/Messages.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "station/controller/CLangMachine.h"
#include "support/NetHosts.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
constexpr int kClassroom = 11;

class ControllerHosts : public testing::Test {
protected:
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private network namespace (scripts/netns-run.sh)";
        hosts_.emplace(3);
        ASSERT_TRUE(hosts_->Ok());
        OverrideProgramFolder(folder_.Str());
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR"}) {
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        }
        setenv("HOME", folder_.Str().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder_.Str().c_str(), 1);
        WriteFile(folder_.Str() + "public.ini",
                  "[StuInfo]\nCount=3\n[StuComputerName]\nStu0=stu-a\nStu1=STU-B\nStu2=STU-C\n"
                  "[StuName]\nStu0=Alice\nStu1=Bob\nStu2=Carol\n");
        // The companion program holds its mutex: the roster is read.
        ASSERT_EQ(companion_.Create("QUORVEL", true), ipc::MutexOpen::Created);
        Clock::Replace(&clock_);
        inHost0_.emplace(*hosts_, 0);
    }
    void TearDown() override {
        students_.clear();
        ctrl_.reset();
        inHost0_.reset();
        Clock::Replace(nullptr);
        OverrideProgramFolder("");
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }

    // A student station named name in host i.
    HostProcess& Student(int host, const std::string& name) {
        const std::string folder = folder_.Str() + name;
        std::filesystem::create_directories(folder);
        const std::string command = "hostname " + name + " && exec " LX_HARNESS_PATH " --role student --classroom " +
                                    std::to_string(kClassroom) + " --folder " + folder;
        students_.push_back(hosts_->Spawn(host, {"/usr/bin/unshare", "-u", "/bin/sh", "-c", command}));
        HostProcess& p = *students_.back();
        EXPECT_TRUE(p.WaitForLine("ready role=student", 10s));
        return p;
    }

    // Lets the controller handle what arrives for ms of real time, reading
    // what the student printed meanwhile.
    std::vector<std::string> Pump(HostProcess* student, std::chrono::milliseconds ms) {
        std::vector<std::string> lines;
        const auto end = std::chrono::steady_clock::now() + ms;
        while (std::chrono::steady_clock::now() < end) {
            win::PumpMessages();
            if (student != nullptr) {
                while (auto line = student->ReadLine(5ms)) lines.push_back(*line);
            } else {
                std::this_thread::sleep_for(5ms);
            }
        }
        return lines;
    }
    static int Count(const std::vector<std::string>& lines, const std::string& needle) {
        int n = 0;
        for (const auto& l : lines) n += l.find(needle) != std::string::npos ? 1 : 0;
        return n;
    }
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
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& item : ctrl_->SeatLayout().Items()) out.push_back(ToUtf8(item.name));
        return out;
    }

    TempDir folder_;
    std::optional<NetHosts> hosts_;
    std::optional<NetHosts::Enter> inHost0_;
    ipc::NamedMutex companion_;
    ManualClock clock_;
    win::ScriptedMessageBoxes boxes_;
    std::unique_ptr<CLangMachine> ctrl_;
    std::vector<std::unique_ptr<HostProcess>> students_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ControllerHosts, InvitationsLoginsLogoutLateJoinAndPruning) {
    HostProcess& a = Student(1, "stu-a");
    HostProcess& b = Student(2, "STU-B");
    ctrl_ = std::make_unique<CLangMachine>(nullptr);
    ASSERT_TRUE(ctrl_->SeatLayout().IsRosterLoaded());
    ctrl_->Create(Role::Teacher, nullptr, kClassroom);

    // One invitation at creation, one on each of the first five ticks of
    // timer 1, none on the sixth, then one every 2 s.
    auto lines = Pump(&a, 600ms);
    EXPECT_EQ(Count(lines, "cmd=100"), 1);
    for (int tick = 1; tick <= 5; ++tick) {
        win::AdvanceClock(clock_, 200);
        EXPECT_EQ(Count(Pump(&a, 400ms), "cmd=100"), 1) << "tick " << tick;
    }
    win::AdvanceClock(clock_, 200);
    EXPECT_EQ(Count(Pump(&a, 400ms), "cmd=100"), 0) << "the sixth tick";
    win::AdvanceClock(clock_, 2000);
    EXPECT_EQ(Count(Pump(&a, 400ms), "cmd=100"), 1) << "timer 8";

    // Both logged in under their roster names.
    ASSERT_TRUE(PumpUntil([&] { return ctrl_->SeatLayout().GetStudentCount() == 2; }, 5s));
    EXPECT_EQ(Names(), (std::vector<std::string>{"ALL", "Alice", "Bob"}));
    EXPECT_TRUE(b.WaitForLine("display=Bob", 5s));

    // B leaves with a logout and ends.
    b.WriteLine("logout");
    b.WriteLine("quit");
    ASSERT_TRUE(PumpUntil([&] { return ctrl_->SeatLayout().GetStudentCount() == 1; }, 5s));
    EXPECT_EQ(Names(), (std::vector<std::string>{"ALL", "Alice"}));
    EXPECT_EQ(b.Wait(5s), 0);

    // C joins while a lesson runs: the late-join record, not the reply.
    ctrl_->LessonCtrl().SetStationState(StationState::Recording);
    ctrl_->LessonCtrl().SetTeachMode(TeachMode::Material);
    HostProcess& c = Student(2, "STU-C");
    win::AdvanceClock(clock_, 2000);
    std::vector<std::string> seen;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (Count(seen, "cmd=104") == 0 && std::chrono::steady_clock::now() < end) {
        auto more = Pump(&c, 100ms);
        seen.insert(seen.end(), more.begin(), more.end());
    }
    EXPECT_EQ(Count(seen, "cmd=104"), 1);
    EXPECT_EQ(Count(seen, "cmd=102"), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"ALL", "Alice", "Carol"}));

    // C goes silent; A keeps answering. C is dropped at the end of the
    // first check cycle (16 ticks of 2 s) that began after its last answer.
    c.WriteLine("quit");
    EXPECT_EQ(c.Wait(5s), 0);
    int ticks = 0;
    while (ctrl_->SeatLayout().GetStudentCount() == 2 && ticks < 32) {
        ++ticks;
        win::AdvanceClock(clock_, 2000);
        Pump(&a, 250ms);
    }
    EXPECT_LE(ticks, 29) << "pruned within two check cycles";
    EXPECT_EQ(Names(), (std::vector<std::string>{"ALL", "Alice"}));
    ctrl_->Teardown();
}

}  // namespace
