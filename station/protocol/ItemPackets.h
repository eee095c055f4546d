// Type 10, magic 123465: u32 command, then
//   100 one TEXT_ITEM (teacher, 2070, 3 copies)
//   101 u32 kind (102 or 104); u32 n (<= 512); 512 f32 item times (3 copies)
//   108 chat message block (teacher on 2072, student on 2071, 2 copies)
//   110 notice block (teacher, 2072, 2 copies)
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "station/protocol/ClassPacket.h"
#include "station/protocol/OutPacket.h"
#include "station/protocol/TextBlocks.h"
#include "station/protocol/TextItem.h"

namespace classroom {

constexpr std::uint32_t kCmdTextItem = 100;
constexpr std::uint32_t kCmdItemList = 101;
constexpr std::uint32_t kCmdChat = 108;
constexpr std::uint32_t kCmdNotice = 110;
constexpr std::size_t kMaxItems = 512;

OutPacket TextItemPacket(const TextItem& item);
// At most 512 times are sent; the rest of the array is 0.
OutPacket ItemListPacket(std::uint32_t kind, std::span<const float> times);
OutPacket ChatPacket(const ChatBlock& block);
OutPacket NoticePacket(const NoticeBlock& block);

struct ItemList {
    std::uint32_t kind = 0;
    std::vector<float> times;  // n clamped to 512
    bool operator==(const ItemList&) const = default;
};

// Readers of the arguments after the command (ParseCommandBody with kMagicItems).
std::optional<TextItem> ReadTextItem(std::span<const std::uint8_t> args);
std::optional<ItemList> ReadItemList(std::span<const std::uint8_t> args);
std::optional<ChatBlock> ReadChat(std::span<const std::uint8_t> args);
std::optional<NoticeBlock> ReadNotice(std::span<const std::uint8_t> args);

}  // namespace classroom
