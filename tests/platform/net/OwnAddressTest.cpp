#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/net/MulticastSocket.h"
#include "platform/net/OwnAddress.h"
#include "support/NetHosts.h"

namespace {

#define REQUIRE_NETNS()                                                          \
    if (!InPrivateNetns()) GTEST_SKIP() << "socket tests run only under scripts/netns-run.sh"

std::uint32_t Addr(const std::string& dotted) { return net::ParseAddress(dotted).value_or(0); }

// A datagram received within timeoutMs, with its sender.
struct Datagram {
    std::string bytes;
    std::uint32_t from = 0;
};
std::optional<Datagram> Receive(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    char buffer[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return std::nullopt;
    return Datagram{std::string(buffer, static_cast<std::size_t>(n)), from.sin_addr.s_addr};
}

bool SendTo(int fd, std::uint32_t group, std::uint16_t port, const std::string& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = group;
    return sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
}

TEST(OwnAddress, TextAndName) {
    EXPECT_EQ(net::AddressText(Addr("236.2.5.17")), "236.2.5.17");
    EXPECT_EQ(net::AddressText(htonl(0x0A000001)), "10.0.0.1");  // network order in, dotted out
    EXPECT_FALSE(net::ParseAddress("300.1.1.1"));
    EXPECT_FALSE(net::ParseAddress("236.2.5"));
    EXPECT_FALSE(net::ComputerName().empty());
    EXPECT_EQ(net::ComputerNameW(), FromUtf8(net::ComputerName()));
}

TEST(OwnAddress, IsTheAddressOfTheInterfaceThatCarriesTheMulticast) {
    REQUIRE_NETNS();
    // The test namespace routes multicast over loopback.
    EXPECT_EQ(net::GetLocalIPAddress(), htonl(INADDR_LOOPBACK));

    NetHosts hosts(2);
    ASSERT_TRUE(hosts.Ok());
    for (int i = 0; i < 2; ++i) {
        NetHosts::Enter in(hosts, i);
        EXPECT_EQ(net::AddressText(net::GetLocalIPAddress()), hosts.Address(i));
        EXPECT_EQ(net::AddressText(net::GetLocalIPAddress("236.2.6.9", 2071)), hosts.Address(i));
    }
}

TEST(OwnAddress, FallsBackToTheFirstInterfaceThenToLoopback) {
    REQUIRE_NETNS();
    NetHosts hosts(1);
    ASSERT_TRUE(hosts.Ok());
    ASSERT_EQ(hosts.Exec(0, "ip route del 224.0.0.0/4"), 0);
    {
        NetHosts::Enter in(hosts, 0);
        EXPECT_EQ(net::AddressText(net::GetLocalIPAddress()), hosts.Address(0));
    }
    ASSERT_EQ(hosts.Exec(0, "ip link set eth0 down"), 0);
    NetHosts::Enter in(hosts, 0);
    EXPECT_EQ(net::GetLocalIPAddress(), htonl(INADDR_LOOPBACK));
}

TEST(Multicast, AStationHearsOnlyTheGroupsItJoined) {
    REQUIRE_NETNS();
    NetHosts hosts(2);
    ASSERT_TRUE(hosts.Ok());
    const std::uint16_t port = 2070;
    const std::uint32_t control = Addr("236.2.5.5");
    const std::uint32_t login = Addr("236.2.6.5");

    int joinedControl, joinedLogin, hearsAll, sender;
    {
        NetHosts::Enter in(hosts, 1);
        std::uint32_t own = net::GetLocalIPAddress();
        joinedControl = net::OpenGroupReceiver(control, port, own);
        joinedLogin = net::OpenGroupReceiver(login, port, own);
        // The same as joinedControl but with the default IP_MULTICAST_ALL.
        hearsAll = net::OpenMulticastReceiver(port);
        ASSERT_TRUE(net::JoinGroup(hearsAll, control, own));
    }
    {
        NetHosts::Enter in(hosts, 0);
        sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_TRUE(net::SetMulticastInterface(sender, net::GetLocalIPAddress()));
        ASSERT_TRUE(net::SetMulticastTtl(sender, 1));
        ASSERT_TRUE(net::SetMulticastLoop(sender, false));
    }
    ASSERT_GE(joinedControl, 0);
    ASSERT_GE(joinedLogin, 0);
    ASSERT_GE(hearsAll, 0);

    ASSERT_TRUE(SendTo(sender, login, port, "login"));
    auto got = Receive(joinedLogin, 2000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, "login");
    EXPECT_EQ(net::AddressText(got->from), hosts.Address(0));
    EXPECT_TRUE(Receive(hearsAll, 2000));        // what IP_MULTICAST_ALL 0 prevents
    EXPECT_FALSE(Receive(joinedControl, 200));   // another group on the same port

    ASSERT_TRUE(SendTo(sender, control, port, "control"));
    got = Receive(joinedControl, 2000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, "control");
    EXPECT_FALSE(Receive(joinedLogin, 200));

    for (int fd : {joinedControl, joinedLogin, hearsAll, sender}) close(fd);
}

}  // namespace
