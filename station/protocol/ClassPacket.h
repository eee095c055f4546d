// The class-room packet: the header every datagram of the class-room and
// file-transfer channels starts with, the packet types with their tags and
// magic numbers, and the view of an accepted packet that a handler receives.
//
// Header (little-endian):
//   0   8  type tag "~FT_E00" .. "~FT_E12" and one 0 byte
//   8   8  u64 sequence of the sending socket (1 for its first packet)
//   16  4  u32 n, number of destination addresses (0 = every station)
//   20  4n n u32 IPv4 destination addresses (network order)
//   20+4n 4 sender slot: 0 on the wire, the receiver writes the sender's address
//   24+4n   body
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/WinTypes.h"
#include "station/protocol/WindowMessages.h"

namespace classroom {

constexpr int kPacketTypeCount = 13;           // types 0 to 12
constexpr std::size_t kTagSize = 8;
constexpr std::size_t kHeaderSize = 24;        // header without destinations
constexpr std::size_t kMaxDatagram = 64512;    // longest datagram sent
constexpr std::size_t kPacketBufferSize = 65536;
constexpr std::size_t kMaxTargets = (kMaxDatagram - kHeaderSize) / 4;

// Packet types.
enum PacketType : int {
    kTypeControl = 0,     // login and roster commands
    kTypeCommand = 1,     // command words
    kTypeVolume = 2,      // volume and play range
    kTypeUnused = 3,      // never sent; no effect on receipt
    kTypeMedia = 4,       // play state or waveform-envelope piece
    kTypeExam = 5,        // exam state or answer sheet
    kTypeStep = 6,        // one step record
    kTypeFormats = 7,     // the two recording formats
    kTypeMarks = 8,       // mark list
    kTypeSteps = 9,       // step-code list
    kTypeItems = 10,      // items, item lists, chat and notices
    kTypeFileCommand = 11,  // file-transfer commands (direct delivery)
    kTypeFileData = 12,     // file-transfer data
};

// Magic numbers at the start of the class-room bodies (types 0 to 10).
constexpr std::uint32_t kMagicControl = 123456;
constexpr std::uint32_t kMagicPlayState = 123457;
constexpr std::uint32_t kMagicExam = 123458;
constexpr std::uint32_t kMagicCommand = 123459;
constexpr std::uint32_t kMagicStep = 123460;
constexpr std::uint32_t kMagicFormats = 123462;
constexpr std::uint32_t kMagicMarks = 123463;
constexpr std::uint32_t kMagicSteps = 123464;
constexpr std::uint32_t kMagicItems = 123465;
constexpr std::uint32_t kMagicVolume = 123466;
constexpr std::uint32_t kMagicWaveData = 123467;

// The 8-byte tag of a type ("~FT_E07\0"); type must be 0 to 12.
std::array<std::uint8_t, kTagSize> PacketTag(int type);
// The type whose tag the first 8 bytes are, or nothing.
std::optional<int> TypeOfTag(std::span<const std::uint8_t> datagram);

// Smallest body a datagram of this type can carry: the magic and the zero
// word plus the least of its commands (0 for type 3, 4 for type 11, 8 for 12).
std::size_t MinimumBodySize(int type);

// Header fields of a datagram, checked against its length.
struct PacketHeader {
    int type = 0;
    std::uint64_t sequence = 0;
    std::uint32_t targetCount = 0;
    std::span<const std::uint8_t> targets;  // targetCount u32 addresses
    std::size_t senderSlot = 0;             // offset of the sender slot
    std::size_t bodyOffset = 0;             // senderSlot + 4
};
// Nothing when the tag is unknown or the datagram is shorter than the header,
// its destination list and the type's minimum body.
std::optional<PacketHeader> ParsePacketHeader(std::span<const std::uint8_t> datagram);

// True when the header addresses every station or lists address.
bool IsAddressedTo(const PacketHeader& header, std::uint32_t address);

// Writes the header of a packet (sender slot 0) in front of body.
std::vector<std::uint8_t> EncodeDatagram(int type, std::uint64_t sequence,
                                         std::span<const std::uint32_t> targets,
                                         std::span<const std::uint8_t> body);

// What the handler of WM_LM_PACKET and the owner of direct deliveries get:
// the sender's address and the body exactly as received (its span ends at
// the last received byte). Valid only during the call.
struct ClassPacket {
    int type = 0;
    std::uint32_t sender = 0;       // IPv4, network order
    std::uint64_t sequence = 0;
    std::span<const std::uint8_t> body;
};

// wParam = type, lParam = const ClassPacket*.
using ::WM_LM_PACKET;
inline LPARAM PacketToLParam(const ClassPacket* packet) { return reinterpret_cast<LPARAM>(packet); }
inline const ClassPacket& PacketFromLParam(LPARAM lParam) { return *reinterpret_cast<const ClassPacket*>(lParam); }

}  // namespace classroom
