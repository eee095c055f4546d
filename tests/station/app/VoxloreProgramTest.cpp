// The program as a newcomer meets it: real Voxlore processes started from a
// fresh copy of the program folder in test host 0 (offscreen, or on an X
// server of its own for the screenshot), message boxes recorded through
// LX_MESSAGEBOX_LOG, the stand-ins' calls through LX_OUTSIDE_LOG, and what
// the station sends heard in host 1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/net/OwnAddress.h"
#include "platform/net/UdpSocket.h"
#include "StationFixtures.h"
#include "platform/ini/Profile.h"
#include "platform/win/Messages.h"
#include "platform/win/ProcessWindows.h"
#include "station/protocol/ClassPacket.h"
#include "station/protocol/CommandPackets.h"
#include "support/NetHosts.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

constexpr int kClassroom = 1;  // the built-in dll.ini's ClassRoom
constexpr auto kStartTime = 60s;  // generous: sanitizer builds start slowly

// Hears the command words the teacher sends its students (type 1 on the
// lesson group), with the paths of command 10023.
class CommandListener {
public:
    CommandListener() {
        const std::string group = "236.2.5." + std::to_string(kClassroom);
        fd_ = net::OpenGroupReceiver(net::ParseAddress(group).value_or(0), 2070).Release();
        ok_ = fd_ >= 0;
    }
    ~CommandListener() { ::close(fd_); }
    bool Ok() const { return ok_; }

    // Every distinct path heard within the time (copies of one packet count once).
    std::vector<WString> PathsWithin(std::chrono::milliseconds time, std::size_t enough = 1) {
        Listen(time, [&] { return paths_.size() >= enough; });
        return paths_;
    }
    // How many distinct packets of the word were heard within the time.
    int CountWithin(std::uint32_t word, std::chrono::milliseconds time, int enough) {
        Listen(time, [&] { return Count(word) >= enough; });
        return Count(word);
    }

private:
    int Count(std::uint32_t word) const {
        int n = 0;
        for (std::uint32_t w : words_) n += w == word ? 1 : 0;
        return n;
    }
    void Listen(std::chrono::milliseconds time, const std::function<bool()>& enough) {
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (!enough()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            std::vector<std::uint8_t> datagram(65536);
            const ssize_t n = ::recv(fd_, datagram.data(), datagram.size(), 0);
            if (n <= 0) continue;
            datagram.resize(static_cast<std::size_t>(n));
            Decode(datagram);
        }
    }

    void Decode(const std::vector<std::uint8_t>& datagram) {
        auto header = classroom::ParsePacketHeader(datagram);
        if (!header || header->type != classroom::kTypeCommand) return;
        if (!sequences_.insert(header->sequence).second) return;
        auto body = std::span<const std::uint8_t>(datagram).subspan(header->bodyOffset);
        auto command = classroom::ParseCommandBody(body, classroom::kMagicCommand);
        if (!command) return;
        words_.push_back(command->command);
        if (command->command != classroom::ToU32(classroom::CommandWord::OpenMedia)) return;
        if (auto path = classroom::ReadPathArg(command->args)) paths_.push_back(path->path);
    }

    int fd_ = -1;
    bool ok_ = false;
    std::set<std::uint64_t> sequences_;
    std::vector<std::uint32_t> words_;
    std::vector<WString> paths_;
};

class VoxloreProgram : public testing::Test {
protected:
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private network namespace (scripts/netns-run.sh)";
        hosts_.emplace(2);
        ASSERT_TRUE(hosts_->Ok());
        UsePrivateRuntimeFolder(scratch_);
        CopyProgramFiles(program_, {"Voxlore", "Pelrigo.so", "Wardhelm.so", "audio.so"});
        boxes_ = scratch_.File("boxes.log");
        outside_ = scratch_.File("outside.log");
    }

    std::vector<std::string> Environment(const std::string& platform = "offscreen") const {
        return {"QT_QPA_PLATFORM=" + platform,
                "LX_MESSAGEBOX_LOG=" + boxes_,
                "LX_OUTSIDE_LOG=" + outside_,
                "HOME=" + scratch_.File("home"),
                "LX_COM_REGISTRY=" + scratch_.File("registry"),
                "LX_DEBUG=station,pipe"};
    }
    // Starts the program in host 0 with its standard error on the pipe.
    std::unique_ptr<HostProcess> Start(const std::vector<std::string>& arguments,
                                       std::vector<std::string> environment = {}) {
        if (environment.empty()) environment = Environment();
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", program_.File("Voxlore")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return hosts_->Spawn(0, argv, environment);
    }
    std::string Dll() const { return program_.File("dll.ini"); }
    WString MyWnd() const { return ini::ReadString(Dll(), u"General", u"MyWnd", u""); }
    static bool WaitFor(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kStartTime;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    // MyWnd is written as the main dialog initialises.
    bool WaitForWindow() const {
        return WaitFor([this] { return !MyWnd().empty(); });
    }
    // Ends the station as the end of a session does; its exit status.
    static int EndSession(HostProcess& station) {
        ::kill(station.Pid(), SIGTERM);
        return station.Wait(kStartTime);
    }
    // What the station wrote (standard output and error), for failure messages.
    static std::string Output(HostProcess& station) {
        while (station.ReadLine(200ms)) {
        }
        std::string text;
        for (const std::string& line : station.Lines()) text += line + "\n";
        return text;
    }

    TempDir program_;
    TempDir scratch_;
    std::string boxes_;
    std::string outside_;
    std::optional<NetHosts> hosts_;
};

TEST_F(VoxloreProgram, NewcomerStartsHandsOverAFileAndQuits) {
    std::optional<CommandListener> listener;
    {
        NetHosts::Enter in(*hosts_, 1);
        listener.emplace();
    }
    ASSERT_TRUE(listener->Ok());

    auto station = Start({});
    ASSERT_TRUE(station);
    ASSERT_TRUE(WaitForWindow());
    const WString window = MyWnd();
    // The default skin is written into the fresh folder as the window comes up.
    EXPECT_TRUE(WaitFor([this] { return std::filesystem::exists(program_.File("skins/default/skin.ini")); }));
    const std::size_t boxesAtStart = ReadLines(boxes_).size();

    // A second start with a file hands the path over (every quote removed) and ends.
    auto second = Start({"/data/\"my lessons\"/unit 1.dlp"});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Wait(kStartTime), 0);
    EXPECT_EQ(listener->PathsWithin(20s), std::vector<WString>{u"/data/my lessons/unit 1.dlp"});

    // A second start without a file ends silently and leaves the station alone.
    auto third = Start({});
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Wait(kStartTime), 0);
    EXPECT_EQ(ReadLines(boxes_).size(), boxesAtStart);
    EXPECT_EQ(MyWnd(), window);

    EXPECT_EQ(EndSession(*station), 0) << Output(*station);
    EXPECT_EQ(MyWnd(), u"");
    // The mirror driver: unloaded at start, loaded again once at the end.
    EXPECT_EQ(ReadLines(outside_), (std::vector<std::string>{"Pelrigo UnloadDriver", "Pelrigo LoadDriver"}));
}

// The hosting contract across processes: this test is the hosting program.
// MyWnd names a window of the station's process, which it can post to, and
// at its quit the station posts ParentMsg to the ParentWnd written here.
TEST_F(VoxloreProgram, AHostingProgramIsToldWhenTheStationQuits) {
    win::ProcessMailbox mailbox;
    ASSERT_TRUE(mailbox.Open());
    std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> told;
    win::FunctionTarget host([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        told.push_back({msg, {w, l}});
        return 0;
    });
    const HWND hostHandle = win::ExportWindow(host.Hwnd());
    ASSERT_NE(hostHandle, 0u);
    constexpr UINT kParentMsg = WM_USER + 77;
    std::ofstream(Dll()) << "[Audio]\nnAudioFormat=11\n[Setup]\nClassRoom=1\n[General]\nParentWnd="
                         << static_cast<int>(hostHandle) << "\nParentMsg=" << kParentMsg << "\n";

    auto station = Start({});
    ASSERT_TRUE(station);
    ASSERT_TRUE(WaitForWindow());
    const HWND myWnd = static_cast<HWND>(ini::ReadInt(Dll(), u"General", u"MyWnd", 0));
    EXPECT_TRUE(win::IsProcessHandle(myWnd));
    EXPECT_EQ(win::ProcessOfHandle(myWnd), station->Pid());
    EXPECT_TRUE(win::PostMessage(myWnd, WM_NULL, 0, 0)) << "the station's mailbox takes messages";

    EXPECT_EQ(EndSession(*station), 0) << Output(*station);
    EXPECT_EQ(MyWnd(), u"");
    EXPECT_TRUE(WaitFor([&] {
        win::PumpMessages();
        return !told.empty();
    }));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, kParentMsg);
    EXPECT_EQ(told[0].second, (std::pair<WPARAM, LPARAM>{0, 0}));
    // The station's window is gone with its process.
    EXPECT_FALSE(win::PostMessage(myWnd, WM_NULL, 0, 0));
    win::UnexportWindow(host.Hwnd());
}

TEST_F(VoxloreProgram, AFileOfTheFirstStartIsOpenedSoonAfterTheWindowAppears) {
    struct Case {
        std::vector<std::string> arguments;
        std::string leftBehind;  // OpenMedia of an earlier run
        WString opened;
    };
    const Case cases[] = {
        {{"\"/data/first.wav\""}, "", u"/data/first.wav"},
        // A start without a file does not clear a value left behind.
        {{}, "/data/left.wav", u"/data/left.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftBehind);
        std::filesystem::remove(Dll());
        if (!c.leftBehind.empty()) {
            std::ofstream(Dll()) << "[Audio]\nnAudioFormat=11\n[Setup]\nClassRoom=1\n[Setting]\nOpenMedia="
                                 << c.leftBehind << "\n";
        }
        std::optional<CommandListener> listener;
        {
            NetHosts::Enter in(*hosts_, 1);
            listener.emplace();
        }
        auto station = Start(c.arguments);
        ASSERT_TRUE(WaitForWindow());
        EXPECT_EQ(listener->PathsWithin(20s), std::vector<WString>{c.opened});
        EXPECT_EQ(ini::ReadString(Dll(), u"Setting", u"OpenMedia", u"(missing)"), u"");
        EXPECT_EQ(EndSession(*station), 0) << Output(*station);
    }
}

TEST_F(VoxloreProgram, QuitWithAStudentOnlineAsksOnceAndStopsTheStudents) {
    std::optional<CommandListener> listener;
    {
        NetHosts::Enter in(*hosts_, 1);
        listener.emplace();
    }
    auto student = hosts_->Spawn(
        1, {LX_HARNESS_PATH, "--role", "student", "--classroom", std::to_string(kClassroom), "--folder",
            scratch_.File("student")});
    ASSERT_TRUE(student);
    ASSERT_TRUE(student->WaitForLine("ready", 10s));
    auto station = Start({});
    ASSERT_TRUE(WaitForWindow());
    ASSERT_TRUE(student->WaitForLine("login status loggedin=1", 30s));

    EXPECT_EQ(EndSession(*station), 0) << Output(*station);
    EXPECT_EQ(CountLines(boxes_, "Close students at once?"), 1);
    // The default answer (Yes) stops the students at once: command 1001, three times.
    EXPECT_EQ(listener->CountWithin(1001, 10s, 3), 3);
    EXPECT_EQ(MyWnd(), u"");
    EXPECT_EQ(CountLines(outside_, "Pelrigo LoadDriver"), 1);
}

TEST_F(VoxloreProgram, AMissingOutsideLibraryEndsTheStartWithStatus255) {
    struct Case {
        const char* library;
        const char* message;
    };
    for (const Case& c : {Case{"Pelrigo.so", "Init Pelrigo.dll error !"}, Case{"Wardhelm.so", "Load Wardhelm.dll error!"}}) {
        SCOPED_TRACE(c.library);
        std::filesystem::remove(program_.File(c.library));
        std::filesystem::remove(boxes_);
        auto station = Start({});
        ASSERT_TRUE(station);
        EXPECT_EQ(station->Wait(kStartTime), 255);
        EXPECT_EQ(CountLines(boxes_, c.message), 1);
        EXPECT_EQ(MyWnd(), u"");
        CopyProgramFiles(program_, {"Pelrigo.so", "Wardhelm.so"});
    }
}

// The teacher window on an X server of its own, found by its title and
// photographed for a person to look at.
TEST_F(VoxloreProgram, TeacherWindowOnAnXServer) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    auto server = hosts_->Spawn(0, {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server);
    const std::optional<std::string> number = server->ReadLine(20s);
    ASSERT_TRUE(number.has_value());
    const std::string display = ":" + *number;

    std::vector<std::string> environment = Environment("xcb");
    environment.push_back("DISPLAY=" + display);
    if (const char* source = std::getenv("LX_SOURCE_DIR"))
        environment.push_back(std::string("LSAN_OPTIONS=suppressions=") + source + "/tests/station/app/xcb-leaks.supp");
    auto station = Start({}, environment);
    ASSERT_TRUE(WaitForWindow());

    // The window is mapped some time after MyWnd is written (long on a loaded machine).
    const std::string info = scratch_.File("window.txt");
    ASSERT_TRUE(WaitFor([&] {
        return hosts_->Exec(0, "xwininfo -display " + display + " -name 'Lexaria - Teacher' > " + info + " 2>/dev/null") == 0;
    }));
    std::map<std::string, int> geometry;
    for (const std::string& line : ReadLines(info)) {
        for (const char* key : {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"}) {
            const auto at = line.find(key);
            if (at != std::string::npos) geometry[key] = std::atoi(line.c_str() + at + std::strlen(key));
        }
    }
    ASSERT_EQ(geometry.size(), 4u);
    EXPECT_GT(geometry["Width:"], 400);

    const std::string folder = ArtifactFolder();
    const std::string png = (folder.empty() ? scratch_.Str() : folder) + "teacher-window.png";
    std::ostringstream grab;
    grab << "DISPLAY=" << display << " QT_QPA_PLATFORM=xcb " << LX_SCREEN_GRAB_PATH << " '" << png << "' "
         << geometry["Absolute upper-left X:"] << ' ' << geometry["Absolute upper-left Y:"] << ' '
         << geometry["Width:"] << ' ' << geometry["Height:"];
    // Something is drawn: more than a handful of colours, once the first paint is done.
    QImage shot;
    std::set<QRgb> colours;
    const bool drawn = WaitFor([&] {
        if (hosts_->Exec(0, grab.str()) != 0) return false;
        shot = QImage(QString::fromStdString(png));
        colours.clear();
        for (int y = 0; y < shot.height(); y += 7)
            for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
        return colours.size() > 8;
    });
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), geometry["Width:"]);
    EXPECT_TRUE(drawn) << colours.size() << " colours";

    EXPECT_EQ(EndSession(*station), 0) << Output(*station);
}

}  // namespace
