// A teacher (or student) controller in test host 0 with fake players and a
// fake host, a skinned main window offscreen, a manual clock, scripted
// message boxes, and a capture of everything it sends in test host 1.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "ControllerFakes.h"
#include "station/controller/CLangMachineTestProbe.h"
#include "platform/base/Clock.h"
#include "platform/base/Module.h"
#include "platform/win/Messages.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "station/lesson/WireCapture.h"
#include "station/protocol/ClassPacket.h"
#include "station/protocol/SocketSupport.h"
#include "support/NetHosts.h"
#include "support/TempDir.h"
#include "ui/skin/SkinWindow.h"

// ParseIPv4's result is not checked; a starts at 0 before the call.
inline std::uint32_t Ip(const std::string& text) {
    std::uint32_t a = 0;
    ParseIPv4(text, a);
    return a;
}

// Counts of one kind of packet in a capture (each counted once, whatever its copies).
inline int CountPackets(const std::vector<SentPacket>& sent, int type, std::uint32_t command) {
    int n = 0;
    for (const auto& p : sent) {
        // The command is taken as the 32-bit value at body offset 8.
        if (p.Type() == type && p.BodyU32(8) == command) ++n;
    }
    return n;
}
// A negative copies count makes the whole capture fail; Run and RunClosing check this on every
// capture.
inline bool CaptureOk(const std::vector<SentPacket>& sent) {
    for (const auto& p : sent) {
        if (p.copies < 0) return false;
    }
    return true;
}

class ControllerFixture : public testing::Test {
protected:
    static constexpr int kClassroom = 9;

    // Skips outside the private network namespace. Points the program folder, HOME and
    // XDG_RUNTIME_DIR at the temp folder, saving the old values first. Installs the manual clock
    // before any controller exists. Stays in host 0 for the test, and enters host 1 only while the
    // capture is made.
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private network namespace (scripts/netns-run.sh)";
        hosts_.emplace(2);
        ASSERT_TRUE(hosts_->Ok());
        OverrideProgramFolder(folder_.Str());
        SaveEnv("HOME", home_);
        SaveEnv("XDG_RUNTIME_DIR", runtime_);
        setenv("HOME", folder_.Str().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder_.Str().c_str(), 1);
        Clock::Replace(&clock_);
        inHost0_.emplace(*hosts_, 0);
        {
            NetHosts::Enter in(*hosts_, 1);
            capture_.emplace(kClassroom);
        }
        ASSERT_TRUE(capture_->Ok());
    }

    // Undoes SetUp in reverse. The controller and the marker channel go before the capture, and
    // the capture goes before leaving host 0.
    void TearDown() override {
        ctrl_.reset();
        markers_.reset();
        capture_.reset();
        inHost0_.reset();
        Clock::Replace(nullptr);
        RestoreEnv("HOME", home_);
        RestoreEnv("XDG_RUNTIME_DIR", runtime_);
        OverrideProgramFolder("");
    }

    // Makes and creates the controller; what creation sends is drained.
    void Make(Role role = Role::Teacher, bool withDialog = true) {
        // The services take ownership of both fakes and pass it to the controller. master_ and
        // slave_ are raw pointers that live only as long as ctrl_.
        StationServices services;
        master_ = new FakeMediaWindow(&log_, "master");
        slave_ = new FakeMediaWindow(&log_, "slave");
        services.master.reset(master_);
        services.slave.reset(slave_);
        ctrl_ = std::make_unique<CLangMachine>(&host_, std::move(services));
        // withDialog false creates the controller with no main window. Whatever creation sends is
        // kept in created_ and not in later captures.
        created_ = Run([&] { ctrl_->Create(role, withDialog ? &window_ : nullptr, kClassroom); });
    }

    std::vector<SentPacket> Run(const std::function<void()>& action) {
        std::vector<SentPacket> sent = capture_->Run(ctrl_->LessonCtrl(), action);
        EXPECT_TRUE(CaptureOk(sent));
        return sent;
    }
    // For actions that close the controller's sockets: the end markers go
    // through a channel of their own in host 0.
    std::vector<SentPacket> RunClosing(const std::function<void()>& action) {
        // The marker channel is made once, on first use, as a separate lesson controller owned by
        // a window that ignores every message.
        if (!markers_) {
            markers_.emplace();
            markers_->Init(Role::Teacher, 0, markerOwner_.Hwnd(), kClassroom);
        }
        std::vector<SentPacket> sent = capture_->Run(*markers_, action);
        EXPECT_TRUE(CaptureOk(sent));
        return sent;
    }
    // The clock moves inside Run, so whatever the controller's timers send during the advance is
    // captured.
    std::vector<SentPacket> Advance(std::uint64_t ms) {
        return Run([&] { win::AdvanceClock(clock_, ms); });
    }

    CLangMachineTestProbe Probe() { return CLangMachineTestProbe(*ctrl_); }

    // Hands the controller a packet as its receive thread would.
    void Deliver(const classroom::OutPacket& out, std::uint32_t sender) {
        classroom::ClassPacket packet;
        packet.type = out.type;
        packet.sender = sender;
        // Sequence numbers start at 1 and rise by one with each delivery, across the whole test.
        packet.sequence = ++sequence_;
        packet.body = out.body;
        win::SendMessage(ctrl_->Hwnd(), classroom::WM_LM_PACKET, static_cast<WPARAM>(out.type),
                         classroom::PacketToLParam(&packet));
    }
    // A student's login (command 101).
    void Login(std::uint32_t address, const std::string& name, std::uint8_t loggedIn = 0) {
        classroom::LoginRequest login;
        login.address = address;
        login.loggedIn = loggedIn;
        login.computerName = FromUtf8(name);
        // The sender of the delivered packet is the student's own address.
        Deliver(classroom::LoginPacket(login), address);
    }
    // A lesson in progress at the teacher: recording, in class, a teaching source.
    void StartLesson(TeachMode mode) {
        // Running the setters inside Run captures and drops what they send, so later captures
        // start clean.
        Run([&] {
            ctrl_->LessonCtrl().SetStationState(StationState::Recording);
            ctrl_->LessonCtrl().SetClassState(ClassState::InClass);
            ctrl_->LessonCtrl().SetTeachMode(mode);
        });
    }

    static void SaveEnv(const char* name, std::optional<std::string>& slot) {
        const char* value = std::getenv(name);
        // An unset variable leaves the slot empty, and RestoreEnv then unsets it again.
        if (value != nullptr) slot = value;
    }
    static void RestoreEnv(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            setenv(name, slot->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    TempDir folder_;
    std::optional<std::string> home_;
    std::optional<std::string> runtime_;
    std::optional<NetHosts> hosts_;
    std::optional<NetHosts::Enter> inHost0_;
    std::optional<WireCapture> capture_;
    ManualClock clock_;
    win::ScriptedMessageBoxes boxes_;
    CSkinWindow window_;
    FakeHost host_;
    std::vector<std::string> log_;
    FakeMediaWindow* master_ = nullptr;
    FakeMediaWindow* slave_ = nullptr;
    std::unique_ptr<CLangMachine> ctrl_;
    win::FunctionTarget markerOwner_{[](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }};
    std::optional<CLessonCtrl> markers_;
    std::vector<SentPacket> created_;
    std::uint64_t sequence_ = 0;
};
