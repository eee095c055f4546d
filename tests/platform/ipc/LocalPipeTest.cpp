/*
 * Exercises the pipe pair against a private runtime folder per test. PipeServer::Create binds a
 * socket whose path PipeSocketPath derives from the pipe name. SendPipeMessage, called from this
 * process, a thread or the helper process, delivers one message, and ReadMessage returns it or
 * reports Stopped, Closed or TimedOut. The tests cover the socket path and folder mode,
 * truncation, clients that connect and say nothing, one server per name, client timeouts and a
 * client that starts before its server.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "IpcProcess.h"
#include "platform/base/Text.h"
#include "platform/ipc/LocalPipe.h"
#include "platform/ipc/RuntimeFolder.h"

namespace {

using namespace std::chrono_literals;
using ipc::PipeServer;

// The Windows-style pipe name is mapped to a socket file in the runtime folder; the first test
// shows the file name this one maps to.
const char kPipe[] = "\\\\.\\pipe\\orrowingroup_DLL";

// Writes each UTF-16 code unit low byte first and ends with a two-byte NUL, the same bytes the
// helper's send command builds; u"/a" gives 2F 00 61 00 00 00.
std::vector<std::uint8_t> Utf16WithNul(WStringView text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

TEST(LocalPipe, HandsAUtf16PathFromAnotherProcess) {
    PrivateRuntimeDir runtime;
    PipeServer server;
    ASSERT_TRUE(server.Create(kPipe));
    std::string path = ipc::PipeSocketPath(kPipe);
    EXPECT_EQ(path, runtime.Path() + "/lexaria/pipe-orrowingroup_DLL.sock");
    // Create also makes the runtime folder, which must be open to its owner only (mode 0700).
    struct stat st{};
    ASSERT_EQ(stat((runtime.Path() + "/lexaria").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The path holds non-ASCII UTF-8 bytes and a space, so the comparison checks the UTF-16
    // conversion and not a plain byte copy.
    const std::string utf8Path = "/home/teacher/\xE8\xAF\xBE\xE7\xA8\x8B/lesson one.dlp";
    auto helper = StartHelper({"send", kPipe, utf8Path});
    ASSERT_NE(helper, nullptr);
    // The stop event is never set, so ReadMessage can only end with a message or its timeout.
    Event stop(true, false);
    std::vector<std::uint8_t> message;
    ASSERT_EQ(server.ReadMessage(message, stop, 5000ms), PipeServer::Result::Message);
    EXPECT_EQ(message, Utf16WithNul(FromUtf8(utf8Path)));
    // The helper prints Sent only after SendPipeMessage has returned, and exits 0 only on success.
    EXPECT_EQ(helper->ReadLine(5000ms).value_or(""), "Sent");
    EXPECT_EQ(helper->Wait(5000ms), 0);
}

TEST(LocalPipe, MessagesAreCutTo1024BytesAndSilentClientsAreSkipped) {
    PrivateRuntimeDir runtime;
    PipeServer server;
    ASSERT_TRUE(server.Create(kPipe));
    // A client that connects and goes away without a word.
    int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // addr is zero-filled, so copying the path without its terminator still leaves sun_path
    // NUL-terminated while the path is shorter than the field.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = ipc::PipeSocketPath(kPipe);
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    ASSERT_EQ(connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closed before any send: the server must skip this connection rather than return an empty
    // message.
    close(probe);
    std::vector<std::uint8_t> big(3000, 0x41);
    // The only 0x42 sits at index 1023, so a last byte of 0x42 shows that exactly the first 1024
    // bytes were kept.
    big[1023] = 0x42;
    ASSERT_EQ(ipc::SendPipeMessage(kPipe, big, 1000ms), ipc::PipeSend::Sent);
    Event stop(true, false);
    std::vector<std::uint8_t> message;
    ASSERT_EQ(server.ReadMessage(message, stop, 5000ms), PipeServer::Result::Message);
    ASSERT_EQ(message.size(), PipeServer::kMaxMessage);
    EXPECT_EQ(message.back(), 0x42);
    // The remaining 1976 bytes do not come back as a second message, and the closed probe produces
    // none either.
    EXPECT_EQ(server.ReadMessage(message, stop, 50ms), PipeServer::Result::TimedOut);
}

// Clients of the same user that connect and say nothing are waited for
// together with everyone else: forty of them, each allowed a second, do not
// hold up the client behind them (served one by one they took 40 s).
TEST(LocalPipe, SilentClientsDoNotHoldUpTheHandOver) {
    PrivateRuntimeDir runtime;
    PipeServer server;
    ASSERT_TRUE(server.Create(kPipe));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = ipc::PipeSocketPath(kPipe);
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    std::vector<int> silent;
    // Forty connections stay open without sending a byte.
    for (int i = 0; i < 40; ++i) {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << i;
        silent.push_back(fd);
    }
    const std::vector<std::uint8_t> payload = Utf16WithNul(u"/data/late.wav");
    ASSERT_EQ(ipc::SendPipeMessage(kPipe, payload, 5000ms), ipc::PipeSend::Sent);
    Event stop(true, false);
    std::vector<std::uint8_t> message;
    // Ten seconds is far below forty one-second waits in turn, so a Message here shows the silent
    // clients are waited on together.
    EXPECT_EQ(server.ReadMessage(message, stop, 10000ms), PipeServer::Result::Message);
    EXPECT_EQ(message, payload);
    // A silent client that speaks at last is heard too.
    const std::uint8_t late[] = {'/', 0, 0, 0};
    // MSG_NOSIGNAL makes a peer that has already closed give an error instead of a SIGPIPE that
    // would end the test process.
    ASSERT_EQ(send(silent[7], late, sizeof late, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof late));
    EXPECT_EQ(server.ReadMessage(message, stop, 10000ms), PipeServer::Result::Message);
    EXPECT_EQ(message, std::vector<std::uint8_t>(std::begin(late), std::end(late)));
    // The silent sockets stay connected until now, while the server serves the others.
    for (int fd : silent) close(fd);
}

TEST(LocalPipe, OnlyOneServerAndAClientWithoutServerGivesUpInTime) {
    PrivateRuntimeDir runtime;
    {
        PipeServer first, second;
        // A second Create on the same name fails while the first server is open and succeeds once
        // it is closed.
        ASSERT_TRUE(first.Create(kPipe));
        EXPECT_FALSE(second.Create(kPipe));
        first.Close();
        EXPECT_TRUE(second.Create(kPipe));
    }
    // Both servers are destroyed at the closing brace, so no server exists for the send below.
    auto start = std::chrono::steady_clock::now();
    std::uint8_t byte = 1;
    EXPECT_EQ(ipc::SendPipeMessage(kPipe, std::span(&byte, 1), 200ms), ipc::PipeSend::NoServer);
    auto took = std::chrono::steady_clock::now() - start;
    // SendPipeMessage keeps trying for most of its 200 ms instead of giving up at the first
    // refused connect, and does not run far past its timeout.
    EXPECT_GE(took, 150ms);
    EXPECT_LT(took, 2s);
}

TEST(LocalPipe, AClientThatStartsFirstIsServedWhenTheServerComes) {
    PrivateRuntimeDir runtime;
    std::vector<std::uint8_t> payload = Utf16WithNul(u"/tmp/x.wav");
    bool sent = false;
    // The client runs before any server exists and must keep retrying within its 5 s; sent is read
    // only after join, which orders the write before the read.
    std::thread client([&] { sent = ipc::SendPipeMessage(kPipe, payload, 5000ms) == ipc::PipeSend::Sent; });
    // Lets the client make its first attempt while no server is there.
    std::this_thread::sleep_for(50ms);
    PipeServer server;
    ASSERT_TRUE(server.Create(kPipe));
    Event stop(true, false);
    std::vector<std::uint8_t> message;
    EXPECT_EQ(server.ReadMessage(message, stop, 5000ms), PipeServer::Result::Message);
    client.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(message, payload);
}

TEST(LocalPipe, AStoppedOrClosedWaitReturnsPromptly) {
    PrivateRuntimeDir runtime;
    PipeServer server;
    ASSERT_TRUE(server.Create(kPipe));
    Event stop(false, false);
    std::vector<std::uint8_t> message;
    PipeServer::Result result = PipeServer::Result::Message;
    auto start = std::chrono::steady_clock::now();
    // ReadMessage without a timeout waits until the stop event is set or the server is closed.
    std::thread reader([&] { result = server.ReadMessage(message, stop); });
    std::this_thread::sleep_for(50ms);
    stop.Set();
    reader.join();
    EXPECT_EQ(result, PipeServer::Result::Stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // The event is still set after Stopped, so it is reset by hand; left set, the second reader
    // would return Stopped at once instead of waiting for Close.
    EXPECT_TRUE(stop.IsSet());
    stop.Reset();

    std::thread reader2([&] { result = server.ReadMessage(message, stop); });
    std::this_thread::sleep_for(50ms);
    server.Close();  // from another thread, while the wait is pending
    reader2.join();
    EXPECT_EQ(result, PipeServer::Result::Closed);
    EXPECT_FALSE(server.IsOpen());
    struct stat st{};
    EXPECT_NE(stat(ipc::PipeSocketPath(kPipe).c_str(), &st), 0);  // socket removed
}

}  // namespace
