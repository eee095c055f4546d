/*
 * Builds type-1 command packets and reads their arguments back. A builder starts the body with
 * BeginBody from the command magic and the word, lets a lambda append the word's arguments, and
 * passes the writer and a copy count to MakePacket. Each reader takes the bytes that follow the
 * word and returns nothing when they are shorter than its layout.
 */
#include "station/protocol/CommandPackets.h"

namespace classroom {
namespace {

// Shared by every builder that has no destination list; writeArgs appends whatever follows the
// word.
OutPacket Word(CommandWord word, int copies, auto&& writeArgs) {
    ByteWriter w = BeginBody(kMagicCommand, ToU32(word));
    writeArgs(w);
    return MakePacket(kTypeCommand, w, copies);
}

// Forwards to the WriteRecord overload that matches the record's type.
template <class T>
void Write(ByteWriter& w, const T& record) { WriteRecord(w, record); }

}  // namespace

OutPacket StudentCommandPacket(CommandWord word) {
    // No arguments follow the word; the packet is sent as 3 copies to every station.
    return Word(word, 3, [](ByteWriter&) {});
}

// Builds the body directly instead of through Word, because the destination list has to reach
// MakePacket.
OutPacket CommandToPacket(std::span<const std::uint32_t> targets, CommandWord word) {
    ByteWriter w = BeginBody(kMagicCommand, ToU32(word));
    return MakePacket(kTypeCommand, w, 6, targets);
}

OutPacket CommandArgPacket(CommandWord word, std::uint32_t value) {
    return Word(word, 6, [&](ByteWriter& w) { w.U32(value); });
}

OutPacket ReclaimRequestPacket(const CollectionBlock& block) {
    return Word(CommandWord::ReclaimRequest, 2, [&](ByteWriter& w) { Write(w, block); });
}

OutPacket ReclaimInfoPacket(std::uint32_t address, const CollectionBlock& block) {
    return Word(CommandWord::ReclaimInfo, 2, [&](ByteWriter& w) { w.U32(address); Write(w, block); });
}

OutPacket ReclaimCommandPacket(std::uint32_t value) {
    return Word(CommandWord::ReclaimCommand, 2, [&](ByteWriter& w) { w.U32(value); });
}

OutPacket DirectoriesPacket(const std::array<WString, 5>& directories) {
    return Word(CommandWord::Directories, 2, [&](ByteWriter& w) {
        // Five path blocks with their first field 0, in the order of the array.
        for (const WString& dir : directories) Write(w, PathBlock{0, dir});
    });
}

OutPacket LanguagePacket(const LanguageBlock& block) {
    return Word(CommandWord::Language, 2, [&](ByteWriter& w) { Write(w, block); });
}

OutPacket ChangeLanguagePacket(std::uint32_t value) {
    return Word(CommandWord::ChangeLanguage, 2, [&](ByteWriter& w) { w.U32(value); });
}

OutPacket WfmNamePacket(WStringView name) {
    return Word(CommandWord::WfmName, 2, [&](ByteWriter& w) { Write(w, PathBlock{0, WString(name)}); });
}

OutPacket WindowPosPacket(std::int32_t x, std::int32_t y) {
    return Word(CommandWord::WindowPos, 5, [&](ByteWriter& w) { w.I32(x).I32(y); });
}

OutPacket TalkCommandPacket(CommandWord word, std::uint32_t a, std::uint32_t b) {
    return Word(word, 5, [&](ByteWriter& w) { w.U32(a).U32(b); });
}

OutPacket OpenMediaPacket(WStringView path) {
    return Word(CommandWord::OpenMedia, 5, [&](ByteWriter& w) { Write(w, PathBlock{0, WString(path)}); });
}

OutPacket SoundOptionsPacket(const SoundOptionBlock& block) {
    return Word(CommandWord::SoundOptions, 5, [&](ByteWriter& w) { Write(w, block); });
}

OutPacket LoginStatePacket(std::uint32_t address, const RosterEntry& entry) {
    return Word(CommandWord::LoginState, 5, [&](ByteWriter& w) { w.U32(address); Write(w, entry); });
}

std::optional<std::uint32_t> ReadU32Arg(std::span<const std::uint8_t> args) {
    // Fewer than 4 bytes gives nothing; any bytes after the first four are ignored.
    if (args.size() < 4) return std::nullopt;
    return LoadU32(args.data());
}

std::optional<std::array<std::uint32_t, 2>> ReadTwoU32Args(std::span<const std::uint8_t> args) {
    if (args.size() < 8) return std::nullopt;
    return std::array<std::uint32_t, 2>{LoadU32(args.data()), LoadU32(args.data() + 4)};
}

std::optional<CollectionBlock> ReadReclaimRequest(std::span<const std::uint8_t> args) {
    return RecordFromBytes<CollectionBlock>(args);
}

std::optional<CollectionAnswer> ReadReclaimInfo(std::span<const std::uint8_t> args) {
    // The first 4 bytes are the address and the block follows; shorter arguments are refused
    // before subspan(4), which needs at least 4 bytes.
    if (args.size() < 4) return std::nullopt;
    auto block = RecordFromBytes<CollectionBlock>(args.subspan(4));
    if (!block) return std::nullopt;
    return CollectionAnswer{LoadU32(args.data()), *block};
}

std::optional<std::array<WString, 5>> ReadDirectories(std::span<const std::uint8_t> args) {
    if (args.size() < 5 * PathBlock::kSize) return std::nullopt;
    std::array<WString, 5> dirs;
    for (std::size_t i = 0; i < dirs.size(); ++i)
        dirs[i] = RecordFromBytes<PathBlock>(args.subspan(i * PathBlock::kSize))->path;
    return dirs;
}

std::optional<LanguageBlock> ReadLanguage(std::span<const std::uint8_t> args) {
    return RecordFromBytes<LanguageBlock>(args);
}

std::optional<PathBlock> ReadPathArg(std::span<const std::uint8_t> args) {
    return RecordFromBytes<PathBlock>(args);
}

std::optional<SoundOptionBlock> ReadSoundOptions(std::span<const std::uint8_t> args) {
    return RecordFromBytes<SoundOptionBlock>(args);
}

std::optional<LoginState> ReadLoginState(std::span<const std::uint8_t> args) {
    // Same layout as the reclaim answer: the address in the first 4 bytes, then the roster entry.
    if (args.size() < 4) return std::nullopt;
    auto entry = RecordFromBytes<RosterEntry>(args.subspan(4));
    if (!entry) return std::nullopt;
    return LoginState{LoadU32(args.data()), *entry};
}

}  // namespace classroom
