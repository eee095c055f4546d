// The command-line hand-over: the command line as the station takes it, the
// pipe between a second start and the running station, and the pipe thread
// that hands each path to the dialog as a copy and is stopped before the
// dialog goes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "StationFixtures.h"
#include "platform/ipc/LocalPipe.h"
#include "platform/ipc/RuntimeFolder.h"
#include "platform/win/Messages.h"
#include "station/app/CPathReceiver.h"
#include "station/app/CPipeChannel.h"
#include "station/app/CStationApp.h"
#include "station/common/NativePath.h"
#include "support/TempDir.h"

namespace {

constexpr UINT kOpenPath = WM_USER + 0xD1;

class PipeHandOver : public testing::Test {
protected:
    void SetUp() override { UsePrivateRuntimeFolder(folder_); }

    // Dispatches messages until done() or about five seconds passed.
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            win::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    static void PumpFor(std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        PumpUntil([until] { return std::chrono::steady_clock::now() > until; });
    }

    TempDir folder_;
};

TEST(StationCommandLine, EveryDoubleQuoteIsRemoved) {
    struct Case {
        std::vector<std::string> arguments;
        WString line;
    };
    const Case cases[] = {
        {{}, u""},
        {{"/data/lesson.wav"}, u"/data/lesson.wav"},
        {{"\"/data/lesson one.wav\""}, u"/data/lesson one.wav"},
        // Quotes around a folder in the middle of the path go too, not only the outer pair.
        {{"/data/\"my lessons\"/unit 1.dlp"}, u"/data/my lessons/unit 1.dlp"},
        // A path the shell split at its blanks is joined again.
        {{"/data/my", "lessons/a.mp3"}, u"/data/my lessons/a.mp3"},
        {{"\"\""}, u""},
        {{"/data/Übung.wav"}, u"/data/Übung.wav"},
        // Bytes that are not UTF-8 are kept (and come back as the same bytes).
        {{"/data/\xC9cole.wav"}, FromNativeBytes("/data/\xC9cole.wav")},
    };
    for (const Case& c : cases) EXPECT_EQ(CStationApp::CommandLine(c.arguments), c.line);
}

TEST(StationCommandLine, RelativePathsBecomeAbsolute) {
    const WString cwd = FromUtf8(std::filesystem::current_path().string());
    EXPECT_EQ(CStationApp::AbsolutePath(u"a/b.wav"), cwd + u"/a/b.wav");
    EXPECT_EQ(CStationApp::AbsolutePath(u"/x/y.wav"), u"/x/y.wav");
    EXPECT_EQ(CStationApp::AbsolutePath(u"c:\\lessons\\y.wav"), u"c:\\lessons\\y.wav");
    EXPECT_EQ(CStationApp::AbsolutePath(u""), u"");
}

TEST_F(PipeHandOver, PathArrivesWholeOrIsRefusedAsTooLong) {
    CPipeChannel server;
    ASSERT_TRUE(server.CreatePipe(0));
    Event stop(true, false);
    // A path whose bytes are not UTF-8 keeps them (the shell hands such names over).
    const std::string rawBytes = "/data/\xC9cole/le\xE7on\xFF.wav";
    const WString paths[] = {u"/data/lesson.wav", u"/data/\u4e2d\u6587/\U0001F600.mp3", WString(259, u'x'),
                             FromNativeBytes(rawBytes)};
    for (const WString& path : paths) {
        ASSERT_EQ(CPipeChannel::WritePipe(path), CPipeChannel::HandOver::Taken);
        WString got;
        ASSERT_TRUE(server.ReadPipe(got, stop));
        EXPECT_EQ(got, path);
    }
    EXPECT_EQ(NativeBytes(paths[3]), rawBytes);
    // A longer path is refused by the sender rather than cut into another
    // path, and reported as too long although a station runs.
    EXPECT_EQ(CPipeChannel::WritePipe(WString(300, u'x')), CPipeChannel::HandOver::TooLong);
    EXPECT_EQ(CPipeChannel::WritePipe(WString(40000, u'x')), CPipeChannel::HandOver::TooLong);
    // A message from any other client is still cut to 259 characters.
    std::vector<std::uint8_t> raw(600, 'y');
    raw.push_back(0);
    raw.push_back(0);
    ASSERT_EQ(ipc::SendPipeMessage(CPipeChannel::kPipeName, raw, Milliseconds(5000)), ipc::PipeSend::Sent);
    WString cut;
    ASSERT_TRUE(server.ReadPipe(cut, stop));
    EXPECT_EQ(cut, WString(CPipeChannel::kMaxPathChars, u'\u7979'));
    // A set stop ends the wait for a client.
    stop.Set();
    WString got;
    EXPECT_FALSE(server.ReadPipe(got, stop));
}

TEST_F(PipeHandOver, OneServerPerUserAndNoneReachableWithoutIt) {
    EXPECT_EQ(CPipeChannel::WritePipe(u"/data/a.wav", Milliseconds(200)), CPipeChannel::HandOver::NoStation);
    CPipeChannel first, second;
    ASSERT_TRUE(first.CreatePipe(0));
    EXPECT_FALSE(second.CreatePipe(0));
    first.ClosePipe();
    EXPECT_TRUE(second.CreatePipe(0));
    // The pipe lives in the user's private runtime folder.
    const std::string runtime = ipc::RuntimeFolder();
    ASSERT_FALSE(runtime.empty());
    struct stat st {};
    ASSERT_EQ(::stat(runtime.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(ipc::PipeSocketPath(CPipeChannel::kPipeName).rfind(runtime, 0), 0u);
}

TEST_F(PipeHandOver, ReceiverHandsACopyOfTheLatestPathToTheDialog) {
    CPipeChannel pipe;
    ASSERT_TRUE(pipe.CreatePipe(0));
    CPathReceiver receiver;
    std::vector<WString> opened;
    int messages = 0;
    win::FunctionTarget dialog([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        EXPECT_EQ(msg, kOpenPath);
        EXPECT_EQ(w, 0u);
        EXPECT_EQ(l, 0);
        ++messages;
        if (auto path = receiver.Take()) opened.push_back(*path);
        return 0;
    });
    ASSERT_TRUE(receiver.Start(pipe, dialog.Hwnd(), kOpenPath));
    EXPECT_FALSE(receiver.Start(pipe, dialog.Hwnd(), kOpenPath));

    ASSERT_EQ(CPipeChannel::WritePipe(u"/data/first.wav"), CPipeChannel::HandOver::Taken);
    ASSERT_EQ(CPipeChannel::WritePipe(u"/data/second.wav"), CPipeChannel::HandOver::Taken);
    ASSERT_TRUE(PumpUntil([&] { return !opened.empty() && opened.back() == u"/data/second.wav"; }));
    // Each path is opened at most once; the later one wins.
    EXPECT_LE(opened.size(), 2u);
    if (opened.size() == 2) {
        EXPECT_EQ(opened.front(), u"/data/first.wav");
    }
    // An empty hand-over (a command line of quotes only) opens nothing.
    ASSERT_EQ(CPipeChannel::WritePipe(u""), CPipeChannel::HandOver::Taken);
    ASSERT_EQ(CPipeChannel::WritePipe(u"/data/third.wav"), CPipeChannel::HandOver::Taken);
    ASSERT_TRUE(PumpUntil([&] { return opened.back() == u"/data/third.wav"; }));
    PumpFor(std::chrono::milliseconds(200));  // let any late message arrive
    EXPECT_EQ(opened.back(), u"/data/third.wav");
    EXPECT_FALSE(receiver.Take().has_value());

    receiver.Stop();
    receiver.Stop();
    EXPECT_FALSE(receiver.Running());
}

TEST_F(PipeHandOver, ReceiverWithoutPipeWaitsOnlyForItsStop) {
    CPipeChannel pipe;  // never created
    CPathReceiver receiver;
    win::FunctionTarget dialog([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    ASSERT_TRUE(receiver.Start(pipe, dialog.Hwnd(), kOpenPath));
    EXPECT_TRUE(receiver.Running());
    receiver.Stop();
    EXPECT_FALSE(receiver.Running());
}

// Second starts keep handing paths over while the dialog goes: the receiver
// and the pipe are stopped, joined and destroyed under the clients' feet,
// and no thread touches them afterwards (the sanitizer builds check).
TEST_F(PipeHandOver, LateHandOversNeverReachADialogThatIsGone) {
    std::atomic<bool> running{true};
    std::atomic<int> sent{0};
    std::thread clients([&] {
        while (running) {
            if (CPipeChannel::WritePipe(u"/data/late.wav", Milliseconds(20)) == CPipeChannel::HandOver::Taken) ++sent;
        }
    });
    for (int round = 0; round < 15; ++round) {
        auto pipe = std::make_unique<CPipeChannel>();
        auto receiver = std::make_unique<CPathReceiver>();
        auto dialog = std::make_unique<win::FunctionTarget>([&](UINT, WPARAM, LPARAM) -> LRESULT {
            receiver->Take();
            return 0;
        });
        if (!pipe->CreatePipe(0)) continue;
        ASSERT_TRUE(receiver->Start(*pipe, dialog->Hwnd(), kOpenPath));
        PumpFor(std::chrono::milliseconds(30));
        // The dialog's destruction order: the thread first, then the pipe, then the window.
        receiver->Stop();
        pipe->ClosePipe();
        dialog.reset();
        receiver.reset();
        pipe.reset();
        win::PumpMessages();
    }
    running = false;
    clients.join();
    EXPECT_GT(sent.load(), 0);
}

}  // namespace
