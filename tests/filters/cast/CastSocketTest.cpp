// The cast sockets on real multicast between two test hosts: the datagram
// size limit, shared ports, receivers that hear only their own groups, and
// refused addresses.
#include <gtest/gtest.h>

#include "CastTestSupport.h"
#include "support/NetHosts.h"

namespace {

using namespace casttest;

// Runs each test only inside the private network namespace of the test command, with two hosts:
// host 0 sends and host 1 receives wherever both take part.
class CastSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private namespace of the test command";
        ASSERT_TRUE(hosts_.Ok());
    }
    NetHosts hosts_{2};
};

TEST_F(CastSocketTest, LargestDatagramIsSentOneByteMoreIsNot) {
    std::unique_ptr<RawReceiver> rx;
    {
        // A socket keeps the network namespace it was made in, so the receiver stays on host 1
        // after this scope closes and before the sender is made on host 0.
        NetHosts::Enter in(hosts_, 1);
        rx = std::make_unique<RawReceiver>("236.9.0.1", 4062);
    }
    CCastSocket tx;
    {
        NetHosts::Enter in(hosts_, 0);
        ASSERT_TRUE(tx.CreateSendSocket("236.9.0.1", 4062, 3, 1, 1));
    }
    std::vector<std::uint8_t> largest(kCastMaxDatagram, 0x5A);  // 64472 payload bytes behind the header
    std::vector<std::uint8_t> tooLong(kCastMaxDatagram + 1, 0xA5);
    // The oversized datagram is tried first: had it gone out, it would reach the receiver ahead of
    // the largest one and fail the size check below.
    EXPECT_FALSE(tx.Send(tooLong));
    EXPECT_TRUE(tx.Send(largest));
    auto got = rx->Next(2s);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), kCastMaxDatagram);
    EXPECT_EQ((*got)[0], 0x5A);
    // After the one expected datagram, a short wait with nothing arriving shows that only one send
    // went out.
    EXPECT_FALSE(rx->Next(200ms)) << "the oversized datagram must not have been sent";

    tx.Close();
    EXPECT_FALSE(tx.IsOpen());
    // A closed socket refuses to send instead of using a stale descriptor.
    EXPECT_FALSE(tx.Send(largest));
}

TEST_F(CastSocketTest, TwoReceiversShareGroupAndPortAndHearOnlyTheirGroups) {
    std::unique_ptr<RawReceiver> a, b, other;
    {
        NetHosts::Enter in(hosts_, 1);
        a = std::make_unique<RawReceiver>("236.9.0.2", 4100);
        // Two receivers opened on the same group and port must both succeed and both get the
        // datagram.
        b = std::make_unique<RawReceiver>("236.9.0.2", 4100);
        other = std::make_unique<RawReceiver>("236.9.0.3", 4100);  // same port, another group
    }
    CCastSocket tx;
    {
        NetHosts::Enter in(hosts_, 0);
        ASSERT_TRUE(tx.CreateSendSocket("236.9.0.2", 4100, 3, 1, 0));
    }
    const std::uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_TRUE(tx.Send(hello));
    for (RawReceiver* r : {a.get(), b.get()}) {
        auto got = r->Next(2s);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->size(), 5u);
    }
    // The third receiver shares the port but joined another group, so any datagram it hears would
    // come from group membership leaking across sockets.
    EXPECT_FALSE(other->Next(200ms)) << "IP_MULTICAST_ALL must be off";
}

TEST_F(CastSocketTest, AFullSendQueueDropsAtOnceAndCountsTheDrop) {
    // Host 0's link drains at a trickle, so its socket's send queue fills.
    ASSERT_EQ(hosts_.Exec(0, "tc qdisc add dev eth0 root tbf rate 100kbit burst 1600 limit 10000000"), 0);
    // Everything after this runs in host 0, where the throttled link is.
    NetHosts::Enter in(hosts_, 0);
    CCastSocket tx;
    ASSERT_TRUE(tx.CreateSendSocket("236.9.0.5", 4300, 1, 0, 0));
    std::vector<std::uint8_t> datagram(kCastMaxDatagram, 0x11);
    int sent = 0;
    const int attempts = 200;
    // Each Send either succeeds or is counted as a drop without blocking, so the sends plus the
    // drops always add up to the 200 attempts.
    for (int i = 0; i < attempts; ++i) sent += tx.Send(datagram) ? 1 : 0;
    EXPECT_GT(sent, 0);
    EXPECT_GT(tx.DroppedCount(), 0u);
    EXPECT_EQ(sent + static_cast<int>(tx.DroppedCount()), attempts);
    // Making a send socket again on the same object resets its drop count.
    ASSERT_TRUE(tx.CreateSendSocket("236.9.0.5", 4300, 1, 0, 0));
    EXPECT_EQ(tx.DroppedCount(), 0u) << "a new socket counts afresh";
}

TEST_F(CastSocketTest, ReceiverIsNonBlockingOnRequestAndRefusesBadAddresses) {
    NetHosts::Enter in(hosts_, 1);
    CCastRecvSocket rx;
    ASSERT_TRUE(rx.Open(0, "236.9.0.4", 4200, 1));
    EXPECT_TRUE(rx.IsOpen());
    EXPECT_EQ(rx.Port(), 4200u);
    ASSERT_TRUE(rx.SetNonBlocking(true));
    std::vector<std::uint8_t> buffer(kCastReceiveBuffer);
    const auto before = std::chrono::steady_clock::now();
    // With non-blocking on and nothing sent, ReceiveFrom returns -1 at once instead of waiting,
    // which the one-second bound checks.
    EXPECT_EQ(rx.ReceiveFrom(buffer), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    rx.Close();
    EXPECT_FALSE(rx.IsOpen());
    // A closed receiver also returns -1.
    EXPECT_EQ(rx.ReceiveFrom(buffer), -1);

    // Refused in turn: text that is no address, a unicast address, a port above 65535, and a null
    // group.
    EXPECT_FALSE(rx.Open(0, "not an address", 4200, 1));
    EXPECT_FALSE(rx.Open(0, "10.1.2.3", 4200, 1)) << "not a multicast group";
    EXPECT_FALSE(rx.Open(0, "236.9.0.4", 70000, 1));
    EXPECT_FALSE(rx.Open(0, nullptr, 4200, 1));
    CCastSocket tx;
    // The octet 256 makes the group text unparsable.
    EXPECT_FALSE(tx.CreateSendSocket("236.9.0.256", 4200, 3, 1, 0));
    EXPECT_FALSE(tx.CreateSendSocket("236.9.0.4", 65536, 3, 1, 0));
    EXPECT_FALSE(tx.CreateSendSocket(nullptr, 4200, 3, 1, 0));
    EXPECT_FALSE(tx.IsOpen());
    // None of the refusals above may leave WinsockStartup failing.
    EXPECT_TRUE(WinsockStartup());
}

}  // namespace
