// Bodies of the distribution's two packet types, carried by the class-room
// packet (type 11 commands, type 12 data). No magic word; u32 little-endian.
//
// Type 11: +0 u32 command, then
//   FT_NEWFILE 100: +4 u32 file size, +8 u32 packet size, +12 520 bytes path
//                   (UTF-16, NUL-terminated, at most 260 characters with it)
//   FT_FILEOK 101, FT_ASKMAP 102, FT_ENDFILE 104, FT_CANCEL 105: nothing
//   FT_MAP 103:     +4 u32 n, +8 n bytes: the first n bytes of the bitmap
// Type 12: +0 u32 packet index, +4 u32 length, +8 the bytes.
//
// The parsers take untrusted bytes: every count and length is checked
// against the datagram and the announced file.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/Text.h"
#include "station/protocol/OutPacket.h"

namespace ft {

enum class Command : std::uint32_t {
    NewFile = 100,
    FileOk = 101,
    AskMap = 102,
    Map = 103,
    EndFile = 104,
    Cancel = 105,
};

inline constexpr std::size_t kPathChars = 260;
inline constexpr std::size_t kNewFileBodySize = 12 + 2 * kPathChars;
// A file has at most this many packets, so its whole bitmap fits one FT_MAP.
inline constexpr std::uint32_t kMaxPackets = 515840;
inline constexpr std::uint32_t kMaxPacketSize = 32 * 1024;
inline constexpr std::size_t kDataHeaderSize = 8;

struct NewFile {
    std::uint32_t fileSize = 0;
    std::uint32_t packetSize = 0;
    WString path;
};

struct CommandPacket {
    Command command{};
    NewFile newFile;                    // FT_NEWFILE
    std::span<const std::uint8_t> map;  // FT_MAP: the bitmap bytes
};

struct DataPacket {
    std::uint32_t index = 0;
    std::span<const std::uint8_t> bytes;
};

// Packets a file of size bytes takes; nothing when the packet size is 0 or
// above kMaxPacketSize, or the file needs more than kMaxPackets.
std::optional<std::uint32_t> PacketCountOf(std::uint64_t size, std::uint32_t packetSize);
// Length of packet index of a file (the last one carries the remainder).
std::uint32_t PacketLength(std::uint32_t fileSize, std::uint32_t packetSize, std::uint32_t index);

// Building, with the copy counts of the protocol.
classroom::OutPacket NewFilePacket(const NewFile& file, std::span<const std::uint32_t> targets = {});
classroom::OutPacket SimplePacket(Command command, std::span<const std::uint32_t> targets = {});
classroom::OutPacket MapPacket(std::span<const std::uint8_t> bitmapBytes);
classroom::OutPacket DataPacketOf(std::uint32_t index, std::span<const std::uint8_t> bytes,
                                  std::span<const std::uint32_t> targets = {});

// Parsing. A command is refused when its body is shorter than it needs, an
// FT_NEWFILE whose packet size or packet count is out of bounds, an FT_MAP
// whose n exceeds the body. A data packet is refused when its length exceeds
// the body; whether it fits the file is the receiver's check (DataFits).
std::optional<CommandPacket> ParseCommand(std::span<const std::uint8_t> body);
std::optional<DataPacket> ParseData(std::span<const std::uint8_t> body);
// True when the data packet is one of the file's and carries exactly its length.
bool DataFits(const DataPacket& data, std::uint32_t fileSize, std::uint32_t packetSize);

}  // namespace ft
