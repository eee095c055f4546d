/*
 * Builds and checks the header that every class-room datagram starts with. PacketTag and TypeOfTag
 * map a type to and from its 8-byte tag. ParsePacketHeader reads the sequence and destination
 * list, refusing a datagram too short for its list or its type's minimum body. IsAddressedTo tests
 * the list, and EncodeDatagram writes a header in front of a body.
 */
#include "station/protocol/ClassPacket.h"

#include "platform/base/Bytes.h"

namespace classroom {

std::array<std::uint8_t, kTagSize> PacketTag(int type) {
    std::array<std::uint8_t, kTagSize> tag{'~', 'F', 'T', '_', 'E', '0', '0', 0};
    // A type outside 0 to 12 keeps the digits "00", so it gets the tag of type 0.
    if (type < 0 || type >= kPacketTypeCount) return tag;
    // Example: type 7 sets the digits '0' and '7', giving "~FT_E07" and a 0 byte.
    tag[5] = static_cast<std::uint8_t>('0' + type / 10);
    tag[6] = static_cast<std::uint8_t>('0' + type % 10);
    return tag;
}

std::optional<int> TypeOfTag(std::span<const std::uint8_t> datagram) {
    if (datagram.size() < kTagSize) return std::nullopt;
    // The tags differ only in their two digits, so at most one type can match.
    for (int type = kPacketTypeCount - 1; type >= 0; --type) {
        auto tag = PacketTag(type);
        if (std::equal(tag.begin(), tag.end(), datagram.begin())) return type;
    }
    return std::nullopt;
}

std::size_t MinimumBodySize(int type) {
    switch (type) {
    case kTypeUnused: return 0;
    case kTypeFileCommand: return 4;   // the command
    case kTypeFileData: return 8;      // index and length
    case kTypeMedia: return 16;        // magic, 0 and the shortest of the two bodies' starts
    // The magic and zero word (8 bytes) plus one whole 3,040-byte step record.
    case kTypeStep: return 8 + 3040;
    case kTypeFormats: return 8 + 2 * 552;
    case kTypeMarks: return 8 + 4 + 4 * 512;
    case kTypeSteps: return 8 + 4 + 4 * 50;
    default: return 12;                // magic, 0, command or sub
    }
}

std::optional<PacketHeader> ParsePacketHeader(std::span<const std::uint8_t> datagram) {
    auto type = TypeOfTag(datagram);
    if (!type || datagram.size() < kHeaderSize) return std::nullopt;
    PacketHeader h;
    h.type = *type;
    h.sequence = LoadU64(datagram.data() + 8);
    h.targetCount = LoadU32(datagram.data() + 16);
    // Compare counts, not byte sizes, so a huge count cannot overflow.
    std::size_t room = (datagram.size() - kHeaderSize) / 4;
    // Example: a 40-byte datagram leaves room for (40 - 24) / 4 = 4 addresses, so a count of 5 is
    // refused.
    if (h.targetCount > room) return std::nullopt;
    h.targets = datagram.subspan(20, 4 * std::size_t{h.targetCount});
    h.senderSlot = 20 + 4 * std::size_t{h.targetCount};
    h.bodyOffset = h.senderSlot + 4;
    // The count check left room for the sender slot, so bodyOffset is at most the size and this
    // subtraction cannot wrap.
    if (datagram.size() - h.bodyOffset < MinimumBodySize(h.type)) return std::nullopt;
    return h;
}

bool IsAddressedTo(const PacketHeader& header, std::uint32_t address) {
    if (header.targetCount == 0) return true;
    for (std::size_t i = 0; i < header.targetCount; ++i)
        if (LoadU32(header.targets.data() + 4 * i) == address) return true;
    return false;
}

std::vector<std::uint8_t> EncodeDatagram(int type, std::uint64_t sequence,
                                         std::span<const std::uint32_t> targets,
                                         std::span<const std::uint8_t> body) {
    // Reserves exactly the header, 4 bytes per destination and the body.
    ByteWriter w(kHeaderSize + 4 * targets.size() + body.size());
    w.Bytes(PacketTag(type)).U64(sequence).U32(static_cast<std::uint32_t>(targets.size()));
    for (std::uint32_t a : targets) w.U32(a);
    w.U32(0).Bytes(body);
    return w.Take();
}

}  // namespace classroom
