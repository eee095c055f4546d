// The test hosts themselves: multicast from one host reaches the others but
// not the sender, and nothing is routed anywhere else.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/net/OwnAddress.h"
#include "platform/net/UdpSocket.h"
#include "support/NetHosts.h"

namespace {

constexpr const char* kGroup = "236.2.9.5";
constexpr int kPort = 2099;

// Parses the group address, using 0 if it does not parse. Release takes the descriptor out of the
// socket object, so the caller owns it and closes it at the end of the test.
int OpenReceiver() { return net::OpenGroupReceiver(net::ParseAddress(kGroup).value_or(0), kPort).Release(); }

bool Receives(int s, std::string* text) {
    pollfd p{s, POLLIN, 0};
    // Waits at most one second for a datagram. A timeout, a poll error, or an empty or failed recv
    // all count as nothing received.
    if (poll(&p, 1, 1000) <= 0) return false;
    char buf[64];
    ssize_t n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) return false;
    text->assign(buf, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

TEST(NetHosts, MulticastReachesOtherHostsNotTheSender) {
    NetHosts hosts(3);
    if (!InPrivateNetns()) GTEST_SKIP() << "needs the private namespace of the test command";
    ASSERT_TRUE(hosts.Ok());
    int recv[3];
    for (int i = 0; i < 3; ++i) {
        // The scoped Enter puts this thread inside host i while the receiver is opened, so the
        // socket belongs to that host's network namespace.
        NetHosts::Enter in(hosts, i);
        recv[i] = OpenReceiver();
        ASSERT_GE(recv[i], 0);
    }
    {
        NetHosts::Enter in(hosts, 0);
        net::UdpSocket s = net::OpenMulticastSender(1, false);
        const std::uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
        ASSERT_EQ(s.SendTo(hello, {net::ParseAddress(kGroup).value_or(0), kPort}), net::SendResult::Sent);
    }
    std::string text;
    EXPECT_TRUE(Receives(recv[1], &text));
    EXPECT_EQ(text, "hello");
    EXPECT_TRUE(Receives(recv[2], &text));
    // Host 0 both joined the group and sent to it, so its own receiver must stay silent for the
    // whole one-second poll.
    EXPECT_FALSE(Receives(recv[0], &text));
    for (int s : recv) close(s);
}

TEST(NetHosts, SpawnedProcessRunsInsideItsHost) {
    NetHosts hosts(2);
    if (!InPrivateNetns()) GTEST_SKIP() << "needs the private namespace of the test command";
    ASSERT_TRUE(hosts.Ok());
    // The shell prints the eth0 address line and then blocks on read until the test writes a line.
    // It echoes that line back prefixed with "got" and exits.
    auto p = hosts.Spawn(1, {"/bin/sh", "-c", "ip -4 -o addr show dev eth0; read x; echo got $x"});
    ASSERT_TRUE(p);
    std::string line;
    ASSERT_TRUE(p->WaitForLine("inet", std::chrono::seconds(5), &line));
    // Host 1 must carry its assigned address with a 24-bit prefix.
    EXPECT_NE(line.find(hosts.Address(1) + "/24"), std::string::npos) << line;
    p->WriteLine("ping");
    EXPECT_TRUE(p->WaitForLine("got ping", std::chrono::seconds(5)));
    EXPECT_EQ(p->Wait(std::chrono::seconds(5)), 0);
}
