/*
 * Builds and reads the type-10 item bodies: text items, lists of item times, chat blocks and
 * notice blocks, each behind the items magic and its command code.
 */
#include "station/protocol/ItemPackets.h"

#include <algorithm>

namespace classroom {

OutPacket TextItemPacket(const TextItem& item) {
    ByteWriter w = BeginBody(kMagicItems, kCmdTextItem);
    WriteRecord(w, item);
    return MakePacket(kTypeItems, w, 3);
}

OutPacket ItemListPacket(std::uint32_t kind, std::span<const float> times) {
    ByteWriter w = BeginBody(kMagicItems, kCmdItemList);
    // The list always fills 512 float slots after kind and count, so the body size never depends
    // on n. For example, 3 times give n = 3, three floats and 509 zero slots.
    std::size_t n = std::min(times.size(), kMaxItems);
    w.U32(kind).U32(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) w.F32(times[i]);
    w.Zeros(4 * (kMaxItems - n));
    return MakePacket(kTypeItems, w, 3);
}

OutPacket ChatPacket(const ChatBlock& block) {
    ByteWriter w = BeginBody(kMagicItems, kCmdChat);
    WriteRecord(w, block);
    return MakePacket(kTypeItems, w, 2);
}

OutPacket NoticePacket(const NoticeBlock& block) {
    ByteWriter w = BeginBody(kMagicItems, kCmdNotice);
    WriteRecord(w, block);
    return MakePacket(kTypeItems, w, 2);
}

std::optional<TextItem> ReadTextItem(std::span<const std::uint8_t> args) {
    return RecordFromBytes<TextItem>(args);
}

std::optional<ItemList> ReadItemList(std::span<const std::uint8_t> args) {
    // The full fixed array must be present even when n is small. n is then clamped, so n = 700
    // reads 512 times and n = 3 reads only the first three slots.
    if (args.size() < 8 + 4 * kMaxItems) return std::nullopt;
    ByteReader r(args);
    ItemList list;
    list.kind = r.U32();
    list.times.resize(std::min<std::size_t>(r.U32(), kMaxItems));
    for (float& t : list.times) t = r.F32();
    return list;
}

std::optional<ChatBlock> ReadChat(std::span<const std::uint8_t> args) {
    return RecordFromBytes<ChatBlock>(args);
}

std::optional<NoticeBlock> ReadNotice(std::span<const std::uint8_t> args) {
    return RecordFromBytes<NoticeBlock>(args);
}

}  // namespace classroom
