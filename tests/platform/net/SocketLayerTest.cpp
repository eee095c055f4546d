/*
 * Tests of the socket layer: UniqueFd ownership, endpoint text, UDP multicast receive and
 * membership, and TCP streams and listeners. Blocking calls take a stop Event and usually a
 * timeout, and the tests check each of the Ready or Ok, TimedOut, Stopped, Closed and Error
 * results. Waits run in std::async threads so that the main thread can set the stop event, and
 * kLong bounds every wait so that a hang fails the test instead of stalling it. Tests that need
 * sockets skip outside the private namespace, and NetHosts supplies separate hosts where two
 * stations or a filtered peer are needed.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/UniqueFd.h"
#include "platform/net/OwnAddress.h"
#include "platform/net/TcpSocket.h"
#include "platform/net/UdpSocket.h"
#include "support/NetHosts.h"

namespace {

#define REQUIRE_NETNS()                                                          \
    if (!InPrivateNetns()) GTEST_SKIP() << "socket tests run only under scripts/netns-run.sh"

using namespace std::chrono_literals;
// Thirty seconds is the upper bound for any wait that is expected to succeed.
constexpr Milliseconds kLong{30000};

std::uint32_t Addr(const char* dotted) { return net::ParseAddress(dotted).value_or(0); }
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
// F_GETFD fails on a descriptor that is no longer open.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosesExactlyOnceAndMovesOwnership) {
    // dup(0) gives a fresh descriptor for the wrappers to own.
    int raw = ::dup(0);
    ASSERT_GE(raw, 0);
    {
        UniqueFd a(raw);
        UniqueFd b(std::move(a));
        EXPECT_FALSE(a.Valid());
        EXPECT_EQ(b.Get(), raw);
        UniqueFd c;
        // After both moves, only c holds raw, so the descriptor is closed once when the scope
        // ends.
        c = std::move(b);
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));

    int kept = ::dup(0);
    UniqueFd d(kept);
    // Release gives up ownership without closing, so the following Reset on an empty wrapper
    // leaves kept open.
    EXPECT_EQ(d.Release(), kept);
    d.Reset();
    EXPECT_TRUE(IsOpen(kept));
    d.Reset(kept);
    EXPECT_TRUE(d.Close());
    EXPECT_FALSE(IsOpen(kept));
    // Close on an empty wrapper still reports success.
    EXPECT_TRUE(d.Close());  // nothing held
}

TEST(Endpoint, ParsesAndFormats) {
    auto e = net::ParseEndpoint("10.1.2.3:2070");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->port, 2070);
    EXPECT_EQ(net::EndpointText(*e), "10.1.2.3:2070");
    // The bad inputs are: no port, an empty port, a port above 65535, three octets, trailing
    // characters and an empty address.
    for (const char* bad : {"10.1.2.3", "10.1.2.3:", "10.1.2.3:70000", "10.1.2:1", "10.1.2.3:1x", ":1"})
        EXPECT_FALSE(net::ParseEndpoint(bad)) << bad;
}

TEST(UdpSocket, ReceiveEndsWhenTheStopEventIsSet) {
    REQUIRE_NETNS();
    net::UdpSocket rx = net::OpenGroupReceiver(Addr("236.2.9.1"), 2400);
    ASSERT_TRUE(rx.Valid());
    Event stop(true, false);
    auto waiting = std::async(std::launch::async, [&] {
        std::uint8_t buffer[64];
        return rx.Receive(buffer, stop).status;
    });
    // The 100 ms timeout shows that Receive blocks instead of returning at once.
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);  // it really waits
    stop.Set();
    ASSERT_EQ(waiting.wait_for(kLong), std::future_status::ready);
    EXPECT_EQ(waiting.get(), FdWait::Stopped);

    std::uint8_t buffer[64];
    Event never(true, false);
    // A 0 ms timeout with the event unset reports TimedOut. TryReceive returns false when nothing
    // is queued.
    EXPECT_EQ(rx.Receive(buffer, never, 0ms).status, FdWait::TimedOut);
    EXPECT_FALSE(rx.TryReceive(buffer));
}

TEST(UdpSocket, HearsAGroupFromJoinUntilLeave) {
    REQUIRE_NETNS();
    NetHosts hosts(2);
    ASSERT_TRUE(hosts.Ok());
    const std::uint32_t group = Addr("236.2.9.2");
    const std::uint16_t port = 2401;
    net::UdpSocket rx, tx;
    {
        NetHosts::Enter in(hosts, 1);
        rx = net::OpenGroupReceiver(group, port, 0, 65536);
    }
    {
        NetHosts::Enter in(hosts, 0);
        tx = net::OpenMulticastSender(1, false, 65536);
    }
    ASSERT_TRUE(rx.Valid());
    ASSERT_TRUE(tx.Valid());
    // The sender has a bound port, which the receiver later sees as the source port.
    EXPECT_NE(tx.LocalPort(), 0);

    Event stop(true, false);
    std::uint8_t buffer[64];
    ASSERT_EQ(tx.SendTo(Bytes("one"), {group, port}), net::SendResult::Sent);
    net::Received got = rx.Receive(buffer, stop, kLong);
    ASSERT_EQ(got.status, FdWait::Ready);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got.length), "one");
    EXPECT_EQ(net::AddressText(got.from.address), hosts.Address(0));
    EXPECT_EQ(got.from.port, tx.LocalPort());

    ASSERT_TRUE(rx.Leave(group));
    // A second Leave fails because the membership is already gone.
    EXPECT_FALSE(rx.Leave(group));  // no longer a member
    ASSERT_EQ(tx.SendTo(Bytes("two"), {group, port}), net::SendResult::Sent);
    // While the socket is not a member, the datagram "two" must not arrive within 300 ms.
    EXPECT_EQ(rx.Receive(buffer, stop, 300ms).status, FdWait::TimedOut);

    ASSERT_TRUE(rx.Join(group));
    ASSERT_EQ(tx.SendTo(Bytes("three"), {group, port}), net::SendResult::Sent);
    got = rx.Receive(buffer, stop, kLong);
    ASSERT_EQ(got.status, FdWait::Ready);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got.length), "three");
}

TEST(UdpSocket, ClosedSocketRefusesEverything) {
    // A default-constructed socket holds no descriptor, so even a 0 ms Receive reports Error
    // rather than TimedOut.
    net::UdpSocket s;
    std::uint8_t buffer[4];
    Event stop(true, false);
    EXPECT_FALSE(s.SetReuseAddress(true));
    EXPECT_FALSE(s.Join(Addr("236.2.9.3")));
    EXPECT_EQ(s.SendTo(Bytes("x"), {Addr("236.2.9.3"), 1}), net::SendResult::Failed);
    EXPECT_EQ(s.Receive(buffer, stop, 0ms).status, FdWait::Error);
}

TEST(TcpSocket, StreamCarriesBytesBothWaysAndReportsTheEnd) {
    REQUIRE_NETNS();
    Event stop(true, false);
    // Port 0 lets the system choose a port, and LocalPort reads it back for the client.
    net::TcpListener listener = net::TcpListener::Listen(0, Addr("127.0.0.1"));
    ASSERT_TRUE(listener.Valid());
    const std::uint16_t port = listener.LocalPort();

    // The server echoes 1024 bytes, then asks for 8 bytes. It expects Closed with 3 received,
    // because the client sends "end" and then shuts down its write side.
    auto server = std::async(std::launch::async, [&] {
        net::TcpStream peer = listener.Accept(stop, kLong);
        std::vector<std::uint8_t> block(1024);
        if (peer.ReadFull(block, stop, kLong) != net::IoStatus::Ok) return std::string("read failed");
        peer.WriteAll(block, stop, kLong);
        std::uint8_t more[8];
        std::size_t got = 0;
        return peer.ReadFull(more, stop, kLong, &got) == net::IoStatus::Closed && got == 3 ? std::string("ok")
                                                                                           : std::string("no end");
    });
    net::IoStatus status{};
    net::TcpStream client = net::TcpStream::Connect({Addr("127.0.0.1"), port}, kLong, stop, &status);
    ASSERT_TRUE(client.Valid());
    EXPECT_EQ(status, net::IoStatus::Ok);
    std::vector<std::uint8_t> sent(1024);
    // The multiplier 7 gives neighbouring bytes different values, so a reordered or shifted echo
    // fails the comparison.
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(client.WriteAll(sent, stop, kLong), net::IoStatus::Ok);
    std::vector<std::uint8_t> echoed(1024);
    ASSERT_EQ(client.ReadFull(echoed, stop, kLong), net::IoStatus::Ok);
    EXPECT_EQ(echoed, sent);
    ASSERT_EQ(client.WriteAll(Bytes("end"), stop, kLong), net::IoStatus::Ok);
    // Without this shutdown, the server's last read would wait for 8 bytes until kLong ran out.
    client.ShutdownWrite();
    ASSERT_EQ(server.wait_for(kLong), std::future_status::ready);
    EXPECT_EQ(server.get(), "ok");
}

TEST(TcpSocket, EveryWaitEndsOnStop) {
    REQUIRE_NETNS();
    Event stop(true, false);
    net::TcpListener listener = net::TcpListener::Listen(0, Addr("127.0.0.1"));
    ASSERT_TRUE(listener.Valid());
    net::TcpStream client = net::TcpStream::Connect({Addr("127.0.0.1"), listener.LocalPort()}, kLong, stop);
    ASSERT_TRUE(client.Valid());
    net::TcpStream peer = listener.Accept(stop, kLong);
    ASSERT_TRUE(peer.Valid());

    // A read nobody answers, an accept nobody connects to, and a write into
    // a full window, each in its own thread, all ended by one stop event.
    auto read = std::async(std::launch::async, [&] {
        std::uint8_t b[16];
        return client.ReadFull(b, stop);
    });
    auto accept = std::async(std::launch::async, [&] {
        net::IoStatus s{};
        // kInfinite leaves the stop event as the only way out of this accept.
        listener.Accept(stop, kInfinite, &s);
        return s;
    });
    auto write = std::async(std::launch::async, [&] {
        // 64 MiB is far more than the socket buffers hold while nobody reads on the client, so
        // WriteAll blocks.
        std::vector<std::uint8_t> big(64 << 20);
        return peer.WriteAll(big, stop);
    });
    // The read must still be pending before the stop, otherwise a Stopped result would prove
    // nothing.
    EXPECT_EQ(read.wait_for(100ms), std::future_status::timeout);
    stop.Set();
    for (auto* f : {&read, &accept, &write}) ASSERT_EQ(f->wait_for(kLong), std::future_status::ready);
    EXPECT_EQ(read.get(), net::IoStatus::Stopped);
    EXPECT_EQ(accept.get(), net::IoStatus::Stopped);
    EXPECT_EQ(write.get(), net::IoStatus::Stopped);
}

TEST(TcpSocket, IdleReadTimesOutAndRefusedConnectReportsClosed) {
    REQUIRE_NETNS();
    Event stop(true, false);
    net::TcpListener listener = net::TcpListener::Listen(0, Addr("127.0.0.1"));
    const std::uint16_t port = listener.LocalPort();
    net::TcpStream client = net::TcpStream::Connect({Addr("127.0.0.1"), port}, kLong, stop);
    ASSERT_TRUE(client.Valid());
    std::uint8_t b[4];
    // got starts at 99 to show that ReadFull writes 0 on a timeout.
    std::size_t got = 99;
    EXPECT_EQ(client.ReadFull(b, stop, 50ms, &got), net::IoStatus::TimedOut);
    EXPECT_EQ(got, 0u);

    // With the listener closed, a connect to that loopback port is refused, which is reported as
    // Closed.
    listener.Close();
    client.Close();
    net::IoStatus status{};
    EXPECT_FALSE(net::TcpStream::Connect({Addr("127.0.0.1"), port}, kLong, stop, &status).Valid());
    EXPECT_EQ(status, net::IoStatus::Closed);
}

TEST(TcpSocket, ListenerBindsAgainWhileAnOldConnectionLingers) {
    REQUIRE_NETNS();
    Event stop(true, false);
    net::TcpListener first = net::TcpListener::Listen(0, Addr("127.0.0.1"));
    const std::uint16_t port = first.LocalPort();
    {
        net::TcpStream client = net::TcpStream::Connect({Addr("127.0.0.1"), port}, kLong, stop);
        net::TcpStream peer = first.Accept(stop, kLong);
        ASSERT_TRUE(peer.Valid());
        peer.Close();  // the accepting side closes first: its end lingers in TIME_WAIT
    }
    first.Close();
    // Listening on the same port must succeed even though the accepted end may still be in
    // TIME_WAIT.
    EXPECT_TRUE(net::TcpListener::Listen(port, Addr("127.0.0.1")).Valid());
}

TEST(TcpSocket, ConnectToAnUnreachableHostTimesOutOrStops) {
    REQUIRE_NETNS();
    NetHosts hosts(2);
    ASSERT_TRUE(hosts.Ok());
    // Host 1 silently drops every connection attempt: no answer at all.
    ASSERT_EQ(hosts.Exec(1, "nft add table inet lx && "
                            "nft 'add chain inet lx in { type filter hook input priority 0; }' && "
                            "nft add rule inet lx in tcp dport 4100 drop"),
              0);
    // Host 1's address is read before the thread enters host 0.
    const net::Endpoint to{net::ParseAddress(hosts.Address(1)).value(), 4100};
    NetHosts::Enter in(hosts, 0);
    Event stop(true, false);
    net::IoStatus status{};
    auto begin = std::chrono::steady_clock::now();
    // Dropped SYNs get no reply, so the 300 ms connect ends in TimedOut. The elapsed-time check
    // uses 250 ms as its lower bound.
    EXPECT_FALSE(net::TcpStream::Connect(to, 300ms, stop, &status).Valid());
    EXPECT_EQ(status, net::IoStatus::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 250ms);

    // The connecting thread must stay in host 0, so the stop comes from aside.
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.Set();
    });
    // The stopper fires after 200 ms, long before kLong ends, so the result must be Stopped.
    EXPECT_FALSE(net::TcpStream::Connect(to, kLong, stop, &status).Valid());
    stopper.join();
    EXPECT_EQ(status, net::IoStatus::Stopped);
}

}  // namespace
