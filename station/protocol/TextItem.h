// TEXT_ITEM (6,032 bytes): 0 u32 kind (102 synchronised text line, 103 clear
// it, 104 question, 105 clear it); 4 f32 time in ms; 8 u8 number of answers;
// 9 3 bytes 0; 12 i32 answer time in s; 16 wchar[3000] text; 6016 the answer
// entry (key, chosen, correct, score); 6030 2 bytes 0.
// ANSWER_ENTRY (14 bytes): u8[6] key A to F (1 = correct), u8[6] chosen A to
// F, u8 correct flag, u8 score.
// A lesson keeps its text lines and its questions as arrays of whole
// TEXT_ITEM records, each sorted by time ascending.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "station/protocol/Record.h"

namespace classroom {

constexpr std::uint32_t kItemSyncText = 102;
constexpr std::uint32_t kItemClearSyncText = 103;
constexpr std::uint32_t kItemQuestion = 104;
constexpr std::uint32_t kItemClearQuestion = 105;

struct AnswerEntry {
    static constexpr std::size_t kSize = 14;
    std::array<std::uint8_t, 6> key{};
    std::array<std::uint8_t, 6> chosen{};
    std::uint8_t correct = 0;
    std::uint8_t score = 0;
    bool operator==(const AnswerEntry&) const = default;
};
void WriteRecord(ByteWriter& w, const AnswerEntry& entry);
void ReadRecord(ByteReader& r, AnswerEntry& entry);

struct TextItem {
    static constexpr std::size_t kSize = 6032;
    static constexpr std::size_t kTextChars = 3000;
    std::uint32_t kind = 0;
    float timeMs = 0;          // carried bit for bit
    std::uint8_t answerCount = 0;  // choices A.., at most 6 (clamped when read)
    std::int32_t answerTime = 0;   // seconds
    WString text;              // at most 2999 characters
    AnswerEntry answer;
    bool operator==(const TextItem&) const = default;
};
void WriteRecord(ByteWriter& w, const TextItem& item);
void ReadRecord(ByteReader& r, TextItem& item);

constexpr std::size_t kMaxChoices = 6;
constexpr std::size_t kMaxItemRecords = 512;

// The items of an array of whole records (a lesson project's item chunk):
// at most maxItems, a trailing partial record ignored, items whose time is
// not a finite number dropped, the rest sorted by time (stable).
std::vector<TextItem> ReadTextItems(std::span<const std::uint8_t> bytes,
                                    std::size_t maxItems = kMaxItemRecords);
std::vector<std::uint8_t> WriteTextItems(std::span<const TextItem> items);

}  // namespace classroom
