/*
 * Tests of the own-address lookup and of multicast group membership. Own() asks
 * net::GetLocalIPAddress which local address carries the test group, and the result is compared
 * with loopback or with the host addresses that NetHosts reports. Tests that use sockets skip
 * unless InPrivateNetns holds. Inside a NetHosts::Enter scope, the tests expect that host's
 * address and open sockets there, so each socket belongs to the host that opened it.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>

#include <optional>
#include <string>

#include "platform/net/OwnAddress.h"
#include "platform/net/UdpSocket.h"
#include "support/NetHosts.h"

namespace {

// This skips by returning from the test body, so it must come before any other statement.
#define REQUIRE_NETNS()                                                          \
    if (!InPrivateNetns()) GTEST_SKIP() << "socket tests run only under scripts/netns-run.sh"

// An address that fails to parse becomes 0.
std::uint32_t Addr(const std::string& dotted) { return net::ParseAddress(dotted).value_or(0); }

// Any multicast group: every group takes the same route in the test hosts.
constexpr char kGroup[] = "236.2.5.5";
constexpr std::uint16_t kPort = 2070;
std::uint32_t Own() { return net::GetLocalIPAddress(kGroup, kPort); }

// A datagram received within timeoutMs, with its sender.
struct Datagram {
    std::string bytes;
    std::uint32_t from = 0;
};
// The stop event is never set here, so only a timeout or an error gives nullopt.
std::optional<Datagram> Receive(net::UdpSocket& socket, int timeoutMs) {
    Event stop(true, false);
    std::uint8_t buffer[2048];
    net::Received r = socket.Receive(buffer, stop, Milliseconds(timeoutMs));
    if (r.status != FdWait::Ready) return std::nullopt;
    // The sender address stays in network order, as AddressText expects.
    return Datagram{std::string(reinterpret_cast<const char*>(buffer), r.length), r.from.address};
}

bool SendTo(net::UdpSocket& socket, std::uint32_t group, std::uint16_t port, const std::string& bytes) {
    return socket.SendTo(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                         {group, port}) == net::SendResult::Sent;
}

TEST(OwnAddress, TextAndName) {
    EXPECT_EQ(net::AddressText(Addr("236.2.5.17")), "236.2.5.17");
    // htonl(0x0A000001) gives network order, which AddressText formats as 10.0.0.1.
    EXPECT_EQ(net::AddressText(htonl(0x0A000001)), "10.0.0.1");  // network order in, dotted out
    // An octet above 255 and an address of three octets are both rejected.
    EXPECT_FALSE(net::ParseAddress("300.1.1.1"));
    EXPECT_FALSE(net::ParseAddress("236.2.5"));
    EXPECT_FALSE(net::ComputerName().empty());
    EXPECT_EQ(net::ComputerNameW(), FromUtf8(net::ComputerName()));
}

TEST(OwnAddress, IsTheAddressOfTheInterfaceThatCarriesTheMulticast) {
    REQUIRE_NETNS();
    // The test namespace routes multicast over loopback.
    EXPECT_EQ(Own(), htonl(INADDR_LOOPBACK));

    NetHosts hosts(2);
    ASSERT_TRUE(hosts.Ok());
    for (int i = 0; i < 2; ++i) {
        NetHosts::Enter in(hosts, i);
        EXPECT_EQ(net::AddressText(Own()), hosts.Address(i));
        // Another group and port give the same address, because every group takes the same route.
        EXPECT_EQ(net::AddressText(net::GetLocalIPAddress("236.2.6.9", 2071)), hosts.Address(i));
    }
}

TEST(OwnAddress, FallsBackToTheFirstInterfaceThenToLoopback) {
    REQUIRE_NETNS();
    NetHosts hosts(1);
    ASSERT_TRUE(hosts.Ok());
    // Deleting the multicast route forces the fallback to the first interface. Taking eth0 down
    // afterwards leaves only loopback.
    ASSERT_EQ(hosts.Exec(0, "ip route del 224.0.0.0/4"), 0);
    {
        NetHosts::Enter in(hosts, 0);
        EXPECT_EQ(net::AddressText(Own()), hosts.Address(0));
    }
    ASSERT_EQ(hosts.Exec(0, "ip link set eth0 down"), 0);
    NetHosts::Enter in(hosts, 0);
    EXPECT_EQ(Own(), htonl(INADDR_LOOPBACK));
}

TEST(Multicast, AStationHearsOnlyTheGroupsItJoined) {
    REQUIRE_NETNS();
    NetHosts hosts(2);
    ASSERT_TRUE(hosts.Ok());
    const std::uint16_t port = 2070;
    const std::uint32_t control = Addr("236.2.5.5");
    const std::uint32_t login = Addr("236.2.6.5");

    net::UdpSocket joinedControl, joinedLogin, hearsAll, sender;
    {
        NetHosts::Enter in(hosts, 1);
        std::uint32_t own = Own();
        // Both receivers join on the address of host 1 and bind the same port.
        joinedControl = net::OpenGroupReceiver(control, port, own);
        joinedLogin = net::OpenGroupReceiver(login, port, own);
        // The same as joinedControl but with the default IP_MULTICAST_ALL.
        hearsAll = net::UdpSocket::Open();
        ASSERT_TRUE(hearsAll.SetReuseAddress(true) && hearsAll.Bind(port));
        ASSERT_TRUE(hearsAll.Join(control, own));
    }
    {
        NetHosts::Enter in(hosts, 0);
        sender = net::UdpSocket::Open();
        ASSERT_TRUE(sender.SetMulticastInterface(Own()));
        ASSERT_TRUE(sender.SetMulticastTtl(1));
        // Loop is off so that host 0 does not hear its own datagrams.
        ASSERT_TRUE(sender.SetMulticastLoop(false));
    }
    ASSERT_TRUE(joinedControl.Valid());
    ASSERT_TRUE(joinedLogin.Valid());

    ASSERT_TRUE(SendTo(sender, login, port, "login"));
    auto got = Receive(joinedLogin, 20000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, "login");
    EXPECT_EQ(net::AddressText(got->from), hosts.Address(0));
    // hearsAll joined only the control group but shares the port, so it still gets the login
    // datagram.
    EXPECT_TRUE(Receive(hearsAll, 20000));      // what IP_MULTICAST_ALL 0 prevents
    // The short timeout is enough, because silence is the expected result.
    EXPECT_FALSE(Receive(joinedControl, 200));  // another group on the same port

    ASSERT_TRUE(SendTo(sender, control, port, "control"));
    got = Receive(joinedControl, 20000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, "control");
    EXPECT_FALSE(Receive(joinedLogin, 200));
}

}  // namespace
