// Real sockets: packet building in the send buffer, the size limit and the
// copies on the wire, and delivery between test hosts (duplicates, addressed
// packets, own packets, groups, direct delivery, closing while a delivery
// waits). Runs only inside the private network namespace.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "ProtocolTestSupport.h"
#include "station/protocol/CClassSocket.h"
#include "station/protocol/CFileTransSocket.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/MediaPackets.h"
#include "station/protocol/SocketSupport.h"
#include "platform/net/OwnAddress.h"
#include "platform/net/UdpSocket.h"
#include "support/NetHosts.h"

using namespace classroom;
using namespace std::chrono_literals;
using prototest::PacketSink;
using prototest::PumpFor;
using prototest::PumpUntil;

namespace {

using Steady = std::chrono::steady_clock;

class MultiCastSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests open sockets on multicast groups and switch between test hosts, so they run
        // only where the test command has set up its namespace.
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private namespace of the test command";
    }
};

// A plain receiving socket joined to group:port in the current namespace.
int RawReceiver(const char* group, int port) {
    // The group string is parsed; a parse failure gives 0. Release hands the descriptor to the
    // caller, which closes it.
    return net::OpenGroupReceiver(net::ParseAddress(group).value_or(0), static_cast<std::uint16_t>(port), 0, 1 << 20)
        .Release();
}

// Sizes of the datagrams that arrive within the wait.
std::vector<std::size_t> Drain(int s, std::chrono::milliseconds wait) {
    std::vector<std::size_t> sizes;
    // 70000 bytes is more than any UDP payload, so no datagram is cut and its size is reported
    // whole.
    std::vector<std::uint8_t> buf(70000);
    pollfd p{s, POLLIN, 0};
    // Each wait restarts after a datagram arrives, so Drain returns only once the socket has
    // stayed quiet for one full wait.
    while (poll(&p, 1, static_cast<int>(wait.count())) > 0) {
        ssize_t n = recv(s, buf.data(), buf.size(), 0);
        if (n < 0) break;
        sizes.push_back(static_cast<std::size_t>(n));
    }
    return sizes;
}

std::uint32_t Address(const NetHosts& hosts, int i) {
    std::uint32_t a = 0;
    // EXPECT_TRUE marks the test failed if parsing fails, but the helper still returns 0 so the
    // caller goes on.
    EXPECT_TRUE(ParseIPv4(hosts.Address(i), a));
    return a;
}

}  // namespace

TEST_F(MultiCastSocketTest, BuildsPacketsInTheSendBuffer) {
    CMultiCastSocket s;
    ASSERT_TRUE(s.CreateSender("236.2.5.9", 2070, 3, 0, true));
    // Sequence reports the number the next BeginPacket will use; a new sender starts at 1.
    EXPECT_EQ(s.Sequence(), 1u);

    const std::uint32_t two[] = {0x0100000A, 0x0200000A};
    const std::vector<OutPacket> packets = {StudentCommandPacket(CommandWord::InClass), CommandToPacket(two, CommandWord::AnswerSheet),
                                            LoginReplyPacket({0x0300000A, 1, {u"a", u"b", 0}}), StepListPacket({})};
    std::uint64_t seq = 1;
    // Each BeginPacket takes the next sequence, so the four packets carry 1 to 4 and must match
    // EncodeDatagram byte for byte.
    for (const auto& p : packets) {
        s.BeginPacket(p.type);
        s.SetTargets(p.targets);
        s.PutBytes(p.body);
        auto built = std::vector<std::uint8_t>(s.PacketBytes().begin(), s.PacketBytes().end());
        EXPECT_EQ(built, EncodeDatagram(p.type, seq++, p.targets, p.body));
    }
    EXPECT_EQ(s.Sequence(), seq);

    // The operations of the original builder, by hand.
    s.BeginPacket(1);
    s.SetTargets({});
    // 24 bytes: the 20-byte header and the 4-byte sender slot, with no targets.
    EXPECT_EQ(s.PacketBytes().size(), 24u);
    s.BeginPacket(1);
    s.SetTargets(two);
    s.PutHeaderPair(kMagicCommand, 0);
    s.PutInt(-1);
    s.PutByte(7);
    // Body start: 20 + 2 * 4 targets + 4 slot = 32. Body: magic 4 + zero word 4 + int 4 + byte 1 =
    // 13, so the single byte lands at 32 + 12 = 44.
    ASSERT_EQ(s.PacketBytes().size(), 32u + 13u);
    EXPECT_EQ(LoadU32(s.PacketBytes().data() + 32), kMagicCommand);  // body starts at 32
    EXPECT_EQ(s.PacketBytes()[44], 7);

    // Addresses only right after BeginPacket; a packet past the buffer is not sent.
    s.BeginPacket(1);
    s.PutInt(1);
    s.SetTargets(two);
    EXPECT_TRUE(s.PacketBytes().empty());
    s.BeginPacket(12);
    // One byte more than the buffer holds after the 24-byte header.
    std::vector<std::uint8_t> big(kPacketBufferSize - 24 + 1);
    s.PutBytes(big);
    EXPECT_TRUE(s.PacketBytes().empty());
    s.BeginPacket(13);
    EXPECT_TRUE(s.PacketBytes().empty());

    // Opening again starts the sequence at 1.
    ASSERT_TRUE(s.CreateSender("236.2.5.9", 2070, 3, 0, true));
    EXPECT_EQ(s.Sequence(), 1u);
    s.CloseSender();
    s.BeginPacket(1);  // no buffer: nothing built
    EXPECT_TRUE(s.PacketBytes().empty());
    // With the sender closed, even a plain send of raw bytes fails.
    EXPECT_FALSE(s.Send(std::vector<std::uint8_t>(30)));
}

TEST_F(MultiCastSocketTest, SizeLimitAndCopiesOnTheWire) {
    int raw = RawReceiver("236.2.5.31", 2070);
    ASSERT_GE(raw, 0);
    CMultiCastSocket s;
    ASSERT_TRUE(s.CreateSender("236.2.5.31", 2070, 3, 1, true));  // loopback on: the raw socket is on this host
    // One byte over kMaxDatagram is refused outright. Drain then sees only the maximum-size
    // datagram.
    EXPECT_FALSE(s.Send(std::vector<std::uint8_t>(kMaxDatagram + 1, 1)));
    EXPECT_TRUE(s.Send(std::vector<std::uint8_t>(kMaxDatagram, 2)));
    EXPECT_EQ(Drain(raw, 300ms), std::vector<std::size_t>{kMaxDatagram});

    s.Send(LoginInvitePacket());  // 3 copies
    s.Send(StepListPacket({}));   // 3 copies
    s.Send(MonitorSelectPacket(kMonitorNobody));  // 5 copies
    // Drain returns only after 300 ms of quiet, so all 11 copies are in, in send order: 3 of 36
    // bytes, 3 of 236 and 5 of 40.
    auto sizes = Drain(raw, 300ms);
    std::vector<std::size_t> expected = {36, 36, 36, 236, 236, 236, 40, 40, 40, 40, 40};
    EXPECT_EQ(sizes, expected);
    close(raw);
}

TEST_F(MultiCastSocketTest, StationsHearTheirPacketsOnce) {
    NetHosts hosts(3);
    ASSERT_TRUE(hosts.Ok());
    CClassSocket teacher, teacherEar, student1, student2;
    PacketSink ownSink, sink1, sink2;
    {
        // Enter switches this thread into host 0 for the block. A socket stays in the namespace it
        // was created in, so the sockets keep working after the block ends.
        NetHosts::Enter in(hosts, 0);
        ASSERT_TRUE(teacher.CreateSender("236.2.5.7", 2070, 3, 0, true));
        ASSERT_TRUE(teacherEar.CreateReceiver(ownSink.Hwnd(), "236.2.5.7", 2070, true));
        std::uint32_t own = 0;
        // Looked up inside host 0, the local address must be host 0's own.
        ASSERT_TRUE(GetLocalIPAddress(own));
        EXPECT_EQ(own, Address(hosts, 0));
    }
    {
        NetHosts::Enter in(hosts, 1);
        ASSERT_TRUE(student1.CreateReceiver(sink1.Hwnd(), "236.2.5.7", 2070, true));
    }
    {
        NetHosts::Enter in(hosts, 2);
        ASSERT_TRUE(student2.CreateReceiver(sink2.Hwnd(), "236.2.5.7", 2070, false));
    }
    EXPECT_EQ(student1.OwnAddress(), Address(hosts, 1));
    EXPECT_EQ(student2.OwnAddress(), Address(hosts, 2));

    // To all, three copies: one delivery at each student, none at the sender.
    teacher.Send(StudentCommandPacket(CommandWord::InClass));
    // Three copies are sent, yet each student records one delivery, because the repeat filter
    // drops the copies.
    ASSERT_TRUE(PumpUntil([&] { return sink1.Count() == 1 && sink2.Count() == 1; }));
    // Addressed to student 1 only, six copies.
    const std::uint32_t only1[] = {Address(hosts, 1)};
    teacher.Send(CommandToPacket(only1, CommandWord::AnswerSheet));
    ASSERT_TRUE(PumpUntil([&] { return sink1.Count() == 2; }));
    // The extra 300 ms catches any late copy. Student 2 stays at 1 because it is not a target, and
    // teacherEar, in the sender's own host, gets nothing.
    PumpFor(300ms);
    EXPECT_EQ(sink1.Count(), 2u);
    EXPECT_EQ(sink2.Count(), 1u);
    EXPECT_EQ(ownSink.Count(), 0u);

    auto got = sink1.Packets();
    EXPECT_EQ(got[0].sender, Address(hosts, 0));
    EXPECT_EQ(got[0].slot, Address(hosts, 0));
    EXPECT_EQ(got[0].body, StudentCommandPacket(CommandWord::InClass).body);
    // By message, the packet is handled on the thread that pumps the window.
    EXPECT_TRUE(got[0].onMainThread);
    EXPECT_EQ(LoadU32(got[1].body.data() + 8), ToU32(CommandWord::AnswerSheet));
    EXPECT_EQ(student1.LastSender(), Address(hosts, 0));
    EXPECT_EQ(student1.LastType(), kTypeCommand);
    // On a receiver, Sequence holds the last accepted sequence: the teacher sent 1, then 2.
    EXPECT_EQ(student1.Sequence(), 2u);
}

TEST_F(MultiCastSocketTest, ReceiversHearOnlyTheirGroup) {
    NetHosts hosts(2);
    ASSERT_TRUE(hosts.Ok());
    CClassSocket sender, lesson, login;
    PacketSink lessonSink, loginSink;
    {
        NetHosts::Enter in(hosts, 0);
        ASSERT_TRUE(sender.CreateSender("236.2.6.4", 2070, 3, 0, true));
    }
    {
        NetHosts::Enter in(hosts, 1);
        // Both receivers use port 2070, but only login joins the sender's group, so lesson must
        // hear nothing.
        ASSERT_TRUE(lesson.CreateReceiver(lessonSink.Hwnd(), "236.2.5.4", 2070, true));
        ASSERT_TRUE(login.CreateReceiver(loginSink.Hwnd(), "236.2.6.4", 2070, true));
    }
    sender.Send(LoginInvitePacket());
    ASSERT_TRUE(PumpUntil([&] { return loginSink.Count() == 1; }));
    PumpFor(200ms);
    EXPECT_EQ(lessonSink.Count(), 0u);
}

TEST_F(MultiCastSocketTest, FileCommandsGoToTheOwnerOnTheReceiveThread) {
    NetHosts hosts(2);
    ASSERT_TRUE(hosts.Ok());
    CFileTransSocket sender, receiver;
    PacketSink sink, ownerSink;
    // The owner is set before the receiver opens, so file commands have a direct target from the
    // first datagram on.
    receiver.SetOwner(ownerSink.Owner());
    {
        NetHosts::Enter in(hosts, 0);
        ASSERT_TRUE(sender.CreateSender("236.2.7.3", 2080, 3, 0, true));
    }
    {
        NetHosts::Enter in(hosts, 1);
        ASSERT_TRUE(receiver.CreateReceiver(sink.Hwnd(), "236.2.7.3", 2080, true));
    }
    const std::uint8_t command[] = {101, 0, 0, 0};
    sender.BeginPacket(kTypeFileCommand);
    sender.PutBytes(command);
    sender.SendPacket(3);
    // File data: a 4-byte index of 0, a 4-byte length of 2, then the two data bytes.
    const std::uint8_t data[] = {0, 0, 0, 0, 2, 0, 0, 0, 0xAB, 0xCD};
    sender.BeginPacket(kTypeFileData);
    sender.PutBytes(data);
    sender.SendPacket(2);
    ASSERT_TRUE(PumpUntil([&] { return ownerSink.Count() == 1 && sink.Count() == 1; }));
    PumpFor(200ms);
    auto direct = ownerSink.Packets();
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].type, kTypeFileCommand);
    // The file command reaches the owner on the receive thread, while file data goes by message to
    // the pumping main thread.
    EXPECT_FALSE(direct[0].onMainThread);
    EXPECT_EQ(direct[0].body, std::vector<std::uint8_t>(std::begin(command), std::end(command)));
    auto messages = sink.Packets();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, kTypeFileData);
    EXPECT_EQ(messages[0].body.size(), sizeof data);
    EXPECT_TRUE(messages[0].onMainThread);
}

TEST_F(MultiCastSocketTest, CloseReceiverCancelsADeliveryTheMainThreadNeverTook) {
    NetHosts hosts(2);
    ASSERT_TRUE(hosts.Ok());
    CClassSocket sender, receiver;
    PacketSink sink;
    {
        NetHosts::Enter in(hosts, 0);
        ASSERT_TRUE(sender.CreateSender("236.2.5.8", 2070, 3, 0, true));
    }
    {
        NetHosts::Enter in(hosts, 1);
        ASSERT_TRUE(receiver.CreateReceiver(sink.Hwnd(), "236.2.5.8", 2070, true));
    }
    sender.Send(StudentCommandPacket(CommandWord::Pause));
    // The main thread does not pump: the receive thread waits in its delivery.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(receiver.LastType(), kTypeCommand);  // accepted, waiting to be handled
    auto start = Steady::now();
    receiver.CloseReceiver();
    // CloseReceiver must cancel that blocked delivery rather than wait for it; 600 ms bounds the
    // close.
    EXPECT_LT(Steady::now() - start, 600ms);
    EXPECT_FALSE(receiver.IsReceiverOpen());
    PumpFor(200ms);
    EXPECT_EQ(sink.Count(), 0u);  // the cancelled delivery never arrives
}

TEST_F(MultiCastSocketTest, ClosingFromItsOwnHandlerLeavesTheBodyValid) {
    NetHosts hosts(2);
    ASSERT_TRUE(hosts.Ok());
    CClassSocket sender;
    auto receiver = std::make_unique<CClassSocket>();
    std::atomic<bool> handled{false};
    std::chrono::nanoseconds closeTime{};
    std::uint32_t sum = 0;
    win::FunctionTarget target([&](UINT msg, WPARAM, LPARAM lParam) -> LRESULT {
        if (msg != WM_LM_PACKET) return 0;
        const ClassPacket& p = PacketFromLParam(lParam);
        auto start = Steady::now();
        // Destroying the receiver here must not wait for its receive thread, which is itself
        // waiting for this handler to return. The closeTime check bounds that.
        receiver.reset();  // closes the socket whose thread is waiting for this handler
        closeTime = Steady::now() - start;
        for (std::uint8_t b : p.body) sum += b;  // still readable: the thread owns the buffer
        handled = true;
        return 0;
    });
    {
        NetHosts::Enter in(hosts, 0);
        ASSERT_TRUE(sender.CreateSender("236.2.5.6", 2070, 3, 0, true));
    }
    {
        NetHosts::Enter in(hosts, 1);
        ASSERT_TRUE(receiver->CreateReceiver(target.Hwnd(), "236.2.5.6", 2070, true));
    }
    sender.Send(StudentCommandPacket(CommandWord::InClass));
    ASSERT_TRUE(PumpUntil([&] { return handled.load(); }));
    EXPECT_LT(closeTime, 600ms);
    std::uint32_t expected = 0;
    for (std::uint8_t b : StudentCommandPacket(CommandWord::InClass).body) expected += b;
    EXPECT_EQ(sum, expected);
    std::this_thread::sleep_for(100ms);  // the left thread ends on its own
}

TEST_F(MultiCastSocketTest, OpenAndCloseRepeatedly) {
    CClassSocket s;
    PacketSink sink;
    for (int i = 0; i < 20; ++i) {
        // Each round opens a receiver, with the last argument alternating, and a sender, then
        // Close shuts both within 300 ms. That shows the receive thread ends promptly each time.
        ASSERT_TRUE(s.CreateReceiver(sink.Hwnd(), "236.2.5.12", 2070, i % 2 == 0));
        ASSERT_TRUE(s.CreateSender("236.2.5.12", 2069, 3, 0, true));
        auto start = Steady::now();
        s.Close();
        EXPECT_LT(Steady::now() - start, 300ms);
    }
    // Addresses that do not parse make both opens fail.
    EXPECT_FALSE(s.CreateReceiver(sink.Hwnd(), "236.2.5.x", 2070, true));
    EXPECT_FALSE(s.CreateSender("not an address", 2070, 3, 0, true));
}

TEST(SocketSupport, NamesAndAddresses) {
    WString name;
    EXPECT_TRUE(GetLocalComputerName(name));
    EXPECT_FALSE(name.empty());
    // The name is non-empty and at most 255 characters long.
    EXPECT_LE(name.size(), 255u);
    std::uint32_t a = 0;
    ASSERT_TRUE(ParseIPv4("192.168.1.11", a));
    EXPECT_EQ(a, 0x0B01A8C0u);  // network order: the bytes on the wire are 192, 168, 1, 11
    EXPECT_EQ(FormatIPv4(a), "192.168.1.11");
    // Three parts and five parts are both refused; only four dotted parts parse.
    EXPECT_FALSE(ParseIPv4("192.168.1", a));
    EXPECT_FALSE(ParseIPv4("192.168.1.11.5", a));
    // InitWinsock is expected to succeed here and is paired with CleanupWinsock.
    EXPECT_TRUE(InitWinsock());
    CleanupWinsock();
}
