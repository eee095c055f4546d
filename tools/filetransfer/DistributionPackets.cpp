/*
 * Builds and parses the bodies of file-distribution commands and data packets, and works out how a
 * file splits into fixed-size packets. PacketCountOf and PacketLength are the shared arithmetic:
 * the sender uses them to cut a file, and ParseCommand and DataFits apply the same bounds to
 * received bytes. Every builder hands its ByteWriter to Make, which attaches the type, targets and
 * copy count.
 */
#include "tools/filetransfer/DistributionPackets.h"

#include "platform/base/Bytes.h"
#include "station/protocol/ClassPacket.h"

namespace ft {

namespace {

constexpr int kCommandCopies = 3;
constexpr int kMapCopies = 2;
constexpr int kDataCopies = 2;

classroom::OutPacket Make(int type, ByteWriter& body, int copies, std::span<const std::uint32_t> targets) {
    classroom::OutPacket p;
    p.type = type;
    p.targets.assign(targets.begin(), targets.end());
    p.body = body.Take();
    p.copies = copies;
    return p;
}

}  // namespace

std::optional<std::uint32_t> PacketCountOf(std::uint64_t size, std::uint32_t packetSize) {
    if (packetSize == 0 || packetSize > kMaxPacketSize) return std::nullopt;
    // Rounded up, so 10000 bytes in 4096-byte packets gives 3. A size of 0 gives 0 packets, and
    // that is accepted.
    std::uint64_t count = (size + packetSize - 1) / packetSize;
    if (count > kMaxPackets) return std::nullopt;
    return static_cast<std::uint32_t>(count);
}

std::uint32_t PacketLength(std::uint32_t fileSize, std::uint32_t packetSize, std::uint32_t index) {
    // The start is computed in 64 bits so index times packet size cannot wrap. For 10000 bytes in
    // 4096-byte packets, index 2 starts at 8192 and gets 1808 bytes, and index 3 gets 0.
    std::uint64_t start = std::uint64_t{index} * packetSize;
    if (packetSize == 0 || start >= fileSize) return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(packetSize, fileSize - start));
}

classroom::OutPacket NewFilePacket(const NewFile& file, std::span<const std::uint32_t> targets) {
    ByteWriter w(kNewFileBodySize);
    w.U32(static_cast<std::uint32_t>(Command::NewFile)).U32(file.fileSize).U32(file.packetSize);
    // At most 259 characters, so the 260-character field keeps room for the terminating NUL.
    w.U16Field(file.path.substr(0, kPathChars - 1), kPathChars);
    return Make(classroom::kTypeFileCommand, w, kCommandCopies, targets);
}

classroom::OutPacket SimplePacket(Command command, std::span<const std::uint32_t> targets) {
    ByteWriter w(4);
    w.U32(static_cast<std::uint32_t>(command));
    return Make(classroom::kTypeFileCommand, w, kCommandCopies, targets);
}

classroom::OutPacket MapPacket(std::span<const std::uint8_t> bitmapBytes) {
    ByteWriter w(8 + bitmapBytes.size());
    w.U32(static_cast<std::uint32_t>(Command::Map)).U32(static_cast<std::uint32_t>(bitmapBytes.size())).Bytes(bitmapBytes);
    return Make(classroom::kTypeFileCommand, w, kMapCopies, {});
}

classroom::OutPacket DataPacketOf(std::uint32_t index, std::span<const std::uint8_t> bytes,
                                  std::span<const std::uint32_t> targets) {
    ByteWriter w(kDataHeaderSize + bytes.size());
    w.U32(index).U32(static_cast<std::uint32_t>(bytes.size())).Bytes(bytes);
    return Make(classroom::kTypeFileData, w, kDataCopies, targets);
}

std::optional<CommandPacket> ParseCommand(std::span<const std::uint8_t> body) {
    ByteReader r(body);
    CommandPacket p;
    std::uint32_t command = r.U32();
    if (!r.Ok()) return std::nullopt;
    p.command = static_cast<Command>(command);
    switch (p.command) {
    case Command::NewFile: {
        p.newFile.fileSize = r.U32();
        p.newFile.packetSize = r.U32();
        // At least one UTF-16 character must follow the two sizes; an odd trailing byte is
        // ignored.
        if (!r.Ok() || r.Remaining() < 2) return std::nullopt;
        // A path shorter than the full field is accepted up to the bytes sent.
        std::size_t chars = std::min(kPathChars, r.Remaining() / 2);
        p.newFile.path = ReadU16Field(r.Bytes(chars * 2), chars);
        // The announced sizes must give a valid packet count, so a receiver can size its bitmap
        // from them with no further check.
        if (!PacketCountOf(p.newFile.fileSize, p.newFile.packetSize)) return std::nullopt;
        return p;
    }
    case Command::Map: {
        std::uint32_t n = r.U32();
        // n is checked before the read, so a map never runs past the datagram. The span only views
        // the body's bytes and does not own them.
        if (!r.Ok() || n > r.Remaining()) return std::nullopt;
        p.map = r.Bytes(n);
        return p;
    }
    case Command::FileOk:
    case Command::AskMap:
    case Command::EndFile:
    case Command::Cancel:
        return p;
    }
    // Reached by any command value outside the enum.
    return std::nullopt;
}

std::optional<DataPacket> ParseData(std::span<const std::uint8_t> body) {
    ByteReader r(body);
    DataPacket d;
    d.index = r.U32();
    std::uint32_t length = r.U32();
    // Only the length against the datagram is checked here; the index and exact length are left to
    // DataFits.
    if (!r.Ok() || length > r.Remaining()) return std::nullopt;
    d.bytes = r.Bytes(length);
    return d;
}

bool DataFits(const DataPacket& data, std::uint32_t fileSize, std::uint32_t packetSize) {
    auto count = PacketCountOf(fileSize, packetSize);
    // The length must match exactly, so both an oversized packet and one shorter than its place in
    // the file are refused.
    return count && data.index < *count && data.bytes.size() == PacketLength(fileSize, packetSize, data.index);
}

}  // namespace ft
