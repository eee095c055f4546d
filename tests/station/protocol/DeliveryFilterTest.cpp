// The receiving side's filter on crafted datagrams, and the readers on
// malformed bodies: nothing malformed reaches a handler or is read past its
// end (each datagram sits in a heap buffer of exactly its size).
#include <gtest/gtest.h>

#include "ProtocolTestSupport.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/ItemPackets.h"
#include "station/protocol/MediaPackets.h"
#include "station/protocol/PacketDelivery.h"

using namespace classroom;
using prototest::Delivered;
using prototest::Golden;
using prototest::PacketSink;

namespace {

// Addresses are stored the way ParseIPv4 returns them, in network order, so the low byte of the
// integer is the first octet. The delivery is built with this as its own address, and addressed
// packets must list it to be accepted.
constexpr std::uint32_t kOwn = 0x0501A8C0;     // 192.168.1.5
constexpr std::uint32_t kTeacher = 0x0101A8C0;  // 192.168.1.1

// Every packet type is set to Direct, so each accepted packet goes to the owner callback and none
// goes to a window. The fixture can therefore pass 0 as the window.
DeliveryModes AllDirect() {
    DeliveryModes m;
    m.fill(DeliveryMode::Direct);
    return m;
}

// A delivery whose owner records every packet (all types direct).
struct DirectFixture {
    std::shared_ptr<OwnerSlot> owner = std::make_shared<OwnerSlot>();
    // The delivery shares the owner slot through the shared_ptr, so a handler set on the slot
    // after construction is still seen by Deliver.
    PacketDelivery delivery{0, kOwn, AllDirect(), owner};
    std::vector<Delivered> got;
    DirectFixture() {
        // Each packet handed to the owner is copied into got in arrival order. A packet the filter
        // refuses never reaches this handler.
        owner->Set([this](const ClassPacket& p) { got.push_back(prototest::Copy(p)); });
    }
    bool Deliver(std::vector<std::uint8_t> datagram, std::uint32_t sender = kTeacher) {
        // Spare capacity is dropped, so the datagram fills its allocation exactly. A read even one
        // byte past its end then leaves the heap block, where the sanitizer build catches it.
        datagram.shrink_to_fit();
        return delivery.Deliver(datagram, sender);
    }
};

// The sequence defaults to 1. A test that sends the same packet more than once must give each send
// a new sequence, or the repeat filter drops it.
std::vector<std::uint8_t> Datagram(const OutPacket& p, std::uint64_t seq = 1) {
    return EncodeDatagram(p.type, seq, p.targets, p.body);
}

// Builds a datagram by hand: the 8-byte type tag at 0, the 64-bit sequence at 8, the destination
// count at 16, then rest bytes. Raw(1, 1, 1, 4) is 24 bytes: a count of 1 uses those last 4 bytes
// as the one target and leaves no room for the sender slot. Raw(11, 1, 0, 7) has the 4-byte slot
// and only 3 of the 4 command bytes.
std::vector<std::uint8_t> Raw(int type, std::uint64_t seq, std::uint32_t count, std::size_t rest) {
    Golden g(20 + rest);
    auto tag = PacketTag(type);
    for (int i = 0; i < 8; ++i) g.U8(static_cast<std::size_t>(i), tag[static_cast<std::size_t>(i)]);
    g.U64(8, seq).U32(16, count);
    return g.Bytes();
}

}  // namespace

TEST(DeliveryFilter, AcceptedPacketCarriesSenderAndExactBody) {
    DirectFixture f;
    auto datagram = Datagram(MonitorSelectPacket(kOwn));
    ASSERT_TRUE(f.Deliver(datagram));
    ASSERT_EQ(f.got.size(), 1u);
    EXPECT_EQ(f.got[0].type, 0);
    EXPECT_EQ(f.got[0].sender, kTeacher);
    EXPECT_EQ(f.got[0].slot, kTeacher);  // written into the sender slot
    EXPECT_EQ(f.got[0].body, MonitorSelectPacket(kOwn).body);
    // The delivery keeps the type, sender and sequence of the last accepted packet. The repeat
    // filter compares against these.
    EXPECT_EQ(f.delivery.LastType(), 0);
    EXPECT_EQ(f.delivery.LastSender(), kTeacher);
    EXPECT_EQ(f.delivery.LastSequence(), 1u);
}

TEST(DeliveryFilter, AddressedPacketsReachOnlyTheirStations) {
    DirectFixture f;
    const std::uint32_t others[] = {0x0201A8C0, 0x0301A8C0};
    const std::uint32_t withOwn[] = {0x0201A8C0, kOwn};
    // Neither target is kOwn, so the packet is refused before the owner sees it and got stays
    // empty.
    EXPECT_FALSE(f.Deliver(Datagram(CommandToPacket(others, CommandWord::AnswerSheet), 1)));
    EXPECT_TRUE(f.Deliver(Datagram(CommandToPacket(withOwn, CommandWord::AnswerSheet), 2)));
    EXPECT_TRUE(f.Deliver(Datagram(StudentCommandPacket(CommandWord::InClass), 3)));  // to all
    ASSERT_EQ(f.got.size(), 2u);
    // got[0] is the addressed AnswerSheet command, since the first send was refused. The command
    // word sits at body offset 8, after the magic and the zero word.
    EXPECT_EQ(LoadU32(f.got[0].body.data() + 8), 1005u);
}

TEST(DeliveryFilter, RepeatsOfTheLastPacketAreDropped) {
    DirectFixture f;
    auto d = Datagram(StudentCommandPacket(CommandWord::InClass), 9);
    // The filter remembers only the last accepted packet. Here seq 9 is accepted, its two repeats
    // are refused, and seq 10 is accepted. Seq 9 from 0x0901A8C0 then differs in sender, and seq 9
    // from kTeacher differs from that last one, so both pass: 4 packets in all.
    EXPECT_TRUE(f.Deliver(d));
    EXPECT_FALSE(f.Deliver(d));
    EXPECT_FALSE(f.Deliver(d));
    EXPECT_TRUE(f.Deliver(Datagram(StudentCommandPacket(CommandWord::InClass), 10)));
    // The same sequence from another sender is another packet; copies that
    // interleave with another sender's come through again.
    EXPECT_TRUE(f.Deliver(d, 0x0901A8C0));
    EXPECT_TRUE(f.Deliver(d, kTeacher));
    EXPECT_EQ(f.got.size(), 4u);
}

TEST(DeliveryFilter, TypeThreeIsDeliveredWithoutABody) {
    DirectFixture f;
    // The datagram is 24 bytes: header and sender slot, with no body. The "header without body"
    // case below is refused at the same length because a command must carry a body.
    EXPECT_TRUE(f.Deliver(EncodeDatagram(3, 1, {}, {})));
    ASSERT_EQ(f.got.size(), 1u);
    EXPECT_TRUE(f.got[0].body.empty());
}

TEST(DeliveryFilter, MalformedDatagramsHaveNoEffect) {
    auto good = Datagram(StudentCommandPacket(CommandWord::InClass));
    auto retag = [&](const char* tag) {
        auto d = good;
        // memcpy copies 8 bytes. For the 7-character literals that includes the terminating zero.
        // The 8-character "~FT_E01x" leaves no zero byte in the tag.
        std::memcpy(d.data(), tag, 8);
        return d;
    };
    auto cut = [](std::vector<std::uint8_t> d, std::size_t n) {
        d.resize(n);
        return d;
    };
    auto withCount = [&](std::uint32_t n) {
        auto d = good;
        // Overwrites the destination count at offset 16. good was built with no targets, so any
        // non-zero count must be checked against the bytes that follow.
        StoreU32(d.data() + 16, n);
        return d;
    };
    // Step records and mark lists with empty content serve as full-length baselines. The cases
    // below cut one byte, or one 4-byte array entry, off them.
    const std::vector<std::uint8_t> step = Datagram(StepRecordPacket({}));
    const std::vector<std::uint8_t> marks = Datagram(MarkListPacket({}));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> datagram;
    };
    // Cut lengths: 7 is under the 8-byte tag, and 23 is under the 24-byte header with slot. 35 is
    // 24 + 11, one byte short of magic, zero word and command word. 0x40000001 * 4 is 0x100000004,
    // which keeps only 4 in 32 bits. A count of 3 needs 12 bytes of targets that good does not
    // have.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"wrong tag", retag("~FT_E13")},
        {"tag without its zero", retag("~FT_E01x")},
        {"lower-case tag", retag("~ft_e01")},
        {"shorter than a tag", cut(good, 7)},
        {"shorter than the header", cut(good, 23)},
        {"header without body", cut(good, 24)},
        {"body shorter than magic, 0, command", cut(good, 35)},
        {"huge destination count", withCount(0xFFFFFFFF)},
        {"count that overflows 4n", withCount(0x40000001)},
        {"count beyond the datagram", withCount(3)},
        {"destination list without sender slot", Raw(1, 1, 1, 4)},
        {"step record one byte short", cut(step, step.size() - 1)},
        {"mark list array short", cut(marks, marks.size() - 4)},
        {"file command without command", Raw(11, 1, 0, 4 + 3)},
        {"file data without index and length", Raw(12, 1, 0, 4 + 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case means LastType starts at -1, so any accepted case, or any case
        // that only moved the filter state, would show.
        DirectFixture f;
        EXPECT_FALSE(f.Deliver(c.datagram));
        EXPECT_TRUE(f.got.empty());
        EXPECT_EQ(f.delivery.LastType(), -1);  // not even the filter state moved
    }
}

TEST(DeliveryFilter, MalformedBodiesAreRefusedByTheirReaders) {
    // Only the body is tested here, without the datagram header, so each reader gets exactly the
    // bytes that follow the sender slot.
    auto body = [](const OutPacket& p) { return p.body; };
    auto patched = [](std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
        StoreU32(b.data() + at, v);
        return b;
    };
    auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
        b.resize(n);
        // Same exact-size buffer as DirectFixture::Deliver, so a reader that overruns the cut body
        // leaves the allocation.
        b.shrink_to_fit();
        return b;
    };
    const auto login = body(LoginPacket({kOwn, 0, u"PC"}));
    std::vector<std::uint8_t> unterminated = cut(login, login.size() - 2);  // drop the terminator
    // The first 17 bytes are kept. Then 300 two-byte 'a' characters and a zero pair are appended,
    // so the name is terminated but longer than the reader accepts.
    std::vector<std::uint8_t> longName = cut(login, 17);
    for (int i = 0; i < 300; ++i) longName.insert(longName.end(), {'a', 0});
    longName.insert(longName.end(), {0, 0});  // terminated only after 300 characters

    struct Case {
        const char* name;
        std::vector<std::uint8_t> body;
        std::function<bool(std::span<const std::uint8_t>)> accepted;
    };
    // A case counts as accepted only if the body parses under the expected magic and the argument
    // reader then returns a value. Every case below must come out false.
    auto command = [](std::uint32_t magic, auto reader) {
        return [=](std::span<const std::uint8_t> b) {
            auto c = ParseCommandBody(b, magic);
            return c && reader(c->args).has_value();
        };
    };
    // Most cuts are the 12-byte magic, zero and command header plus one byte less than what the
    // reader needs. For example, logout at 15 is 12 + 3, one byte short of its 4-byte address.
    // Window position at 19 is one short of two 32-bit arguments.
    const std::vector<Case> cases = {
        {"wrong magic", patched(body(StudentCommandPacket(CommandWord::InClass)), 0, kMagicControl),
         [](auto b) { return ParseCommandBody(b, kMagicCommand).has_value(); }},
        {"non-zero second word", patched(body(StudentCommandPacket(CommandWord::InClass)), 4, 1),
         [](auto b) { return ParseCommandBody(b, kMagicCommand).has_value(); }},
        {"login name unterminated", unterminated, command(kMagicControl, ReadLoginRequest)},
        {"login name over 255 characters", longName, command(kMagicControl, ReadLoginRequest)},
        {"login reply without roster entry", cut(body(LoginReplyPacket({})), 12 + 8 + 259),
         command(kMagicControl, ReadLoginReply)},
        {"late join short", cut(body(LateJoinPacket({})), 12 + 4483), command(kMagicControl, ReadLateJoin)},
        {"logout without address", cut(body(LogoutPacket(1)), 15), command(kMagicControl, ReadAddressArg)},
        {"collection answer short", cut(body(ReclaimInfoPacket(1, {})), 16 + 679),
         command(kMagicCommand, ReadReclaimInfo)},
        {"directories short", cut(body(DirectoriesPacket({})), 12 + 5 * 532 - 1),
         command(kMagicCommand, ReadDirectories)},
        {"sound options short", cut(body(SoundOptionsPacket({})), 12 + 275), command(kMagicCommand, ReadSoundOptions)},
        {"window position short", cut(body(WindowPosPacket(1, 2)), 19), command(kMagicCommand, ReadTwoU32Args)},
        {"play range short", cut(body(PlayRangePacket(1, 2)), 27), command(kMagicVolume, ReadPlayRange)},
        {"text item short", cut(body(TextItemPacket({})), 12 + 6031), command(kMagicItems, ReadTextItem)},
        {"chat short", cut(body(ChatPacket({})), 12 + 6003), command(kMagicItems, ReadChat)},
        {"item list array short", cut(body(ItemListPacket(102, {})), 12 + 2055), command(kMagicItems, ReadItemList)},
        {"play state short", cut(body(MediaInfoPacket(0, {})), 80), [](auto b) { return ParseMediaInfo(b).has_value(); }},
        {"formats short", cut(body(FormatsPacket({}, {})), 8 + 1103), [](auto b) { return ParseFormats(b).has_value(); }},
        {"play state with wave magic", body(MediaInfoPacket(0, {})), [](auto b) { return ParseWavePiece(b, 1 << 20).has_value(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.accepted(c.body));
    }
}

TEST(DeliveryFilter, EnvelopePiecesStayInsideDatagramAndEnvelope) {
    const std::vector<std::uint8_t> bytes(64, 7);
    // The piece body holds the offset 100 at byte 8 and the length 64 at byte 12.
    auto body = WavePiecePacket(100, bytes).body;
    // The second argument is the envelope size. 100 + 64 = 164 fits exactly; at 163 the last byte
    // falls outside.
    EXPECT_TRUE(ParseWavePiece(body, 164).has_value());
    EXPECT_FALSE(ParseWavePiece(body, 163).has_value());  // one byte past the envelope
    auto longer = body;
    StoreU32(longer.data() + 12, 65);  // claims more than the datagram holds
    EXPECT_FALSE(ParseWavePiece(longer, 1 << 20).has_value());
    auto wraps = body;
    // 0xFFFFFFF0 + 64 is 0x100000030, which keeps 0x30 in 32 bits. That would look inside even the
    // largest envelope, and it must still be refused.
    StoreU32(wraps.data() + 8, 0xFFFFFFF0);  // offset + length wraps 32 bits
    EXPECT_FALSE(ParseWavePiece(wraps, 0xFFFFFFFF).has_value());
}

TEST(DeliveryFilter, CountsOverTheLimitsAreClamped) {
    auto marks = MarkListPacket({}).body;
    // Unlike a body cut short, an oversized count is not refused: the reader caps it. 0xFFFFFFFF
    // gives 512 marks, 51 steps give 50, and 513 item times give 512.
    StoreU32(marks.data() + 8, 0xFFFFFFFF);
    EXPECT_EQ(ParseMarkList(marks)->size(), 512u);
    auto steps = StepListPacket({}).body;
    StoreU32(steps.data() + 8, 51);
    EXPECT_EQ(ParseStepList(steps)->size(), 50u);
    auto items = ItemListPacket(104, {}).body;
    StoreU32(items.data() + 16, 513);
    EXPECT_EQ(ReadItemList(ParseCommandBody(items, kMagicItems)->args)->times.size(), 512u);
}

TEST(DeliveryFilter, MessageDeliveryHandsTheBodyToTheWindow) {
    PacketSink sink;
    // With default modes and a real window, the packet goes to sink as a message rather than to
    // the empty owner slot.
    PacketDelivery delivery(sink.Hwnd(), kOwn, DeliveryModes{}, std::make_shared<OwnerSlot>());
    auto datagram = Datagram(LogoutPacket(kTeacher), 4);
    ASSERT_TRUE(delivery.Deliver(datagram, kTeacher));
    auto packets = sink.Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].body, LogoutPacket(kTeacher).body);
    EXPECT_EQ(packets[0].sender, kTeacher);
    // The sequence from the datagram header reaches the window unchanged.
    EXPECT_EQ(packets[0].sequence, 4u);

    // A closed window gets nothing; a set cancel event stops the send.
    sink.Close();
    // A new sequence rules out the repeat filter as the reason Deliver fails here.
    auto late = Datagram(LogoutPacket(kTeacher), 5);
    EXPECT_FALSE(delivery.Deliver(late, kTeacher));
    PacketSink other;
    Event cancel(true, true);
    // This is a separate delivery, so sequence 4 is new to it. Its refusal comes only from the
    // cancel event.
    PacketDelivery cancelled(other.Hwnd(), kOwn, DeliveryModes{}, nullptr);
    EXPECT_FALSE(cancelled.Deliver(datagram, kTeacher, &cancel));
    EXPECT_EQ(other.Count(), 0u);
}

TEST(DeliveryFilter, DirectTypesFallBackToTheWindowWithoutOwner) {
    PacketSink sink;
    DeliveryModes modes{};
    // Only file commands are Direct; every other type stays as value-initialized.
    modes[kTypeFileCommand] = DeliveryMode::Direct;
    auto owner = std::make_shared<OwnerSlot>();
    PacketDelivery delivery(sink.Hwnd(), kOwn, modes, owner);
    const std::uint8_t cmd[] = {101, 0, 0, 0};
    auto d1 = EncodeDatagram(11, 1, {}, cmd);
    EXPECT_TRUE(delivery.Deliver(d1, kTeacher));
    // Direct, but the owner slot holds no handler yet, so the packet goes to the window instead of
    // being lost.
    EXPECT_EQ(sink.Count(), 1u);  // no owner: by message

    std::vector<Delivered> direct;
    owner->Set([&](const ClassPacket& p) { direct.push_back(prototest::Copy(p)); });
    // The handler was set on the shared slot after construction, and this packet goes to it alone:
    // the window count stays 1.
    auto d2 = EncodeDatagram(11, 2, {}, cmd);
    EXPECT_TRUE(delivery.Deliver(d2, kTeacher));
    EXPECT_EQ(direct.size(), 1u);
    EXPECT_EQ(sink.Count(), 1u);

    // After Detach the owner is not called and nothing goes to the window.
    delivery.Detach();
    auto d3 = EncodeDatagram(11, 3, {}, cmd);
    // Deliver reports false after Detach, even for a new sequence.
    EXPECT_FALSE(delivery.Deliver(d3, kTeacher));
    EXPECT_EQ(direct.size(), 1u);
    EXPECT_EQ(sink.Count(), 1u);
}
