/*
 * Serializes answer entries, single text items and whole item arrays. ReadTextItems cuts the span
 * into 6,032-byte records and decodes each on its own reader. It drops bad ones and sorts the rest
 * by time, while WriteTextItems concatenates records in the order given.
 */
#include "station/protocol/TextItem.h"

#include <algorithm>
#include <cmath>

namespace classroom {

void WriteRecord(ByteWriter& w, const AnswerEntry& e) {
    w.Bytes(e.key).Bytes(e.chosen).U8(e.correct).U8(e.score);
}

void ReadRecord(ByteReader& r, AnswerEntry& e) {
    // On a short read the array keeps its previous bytes; only a full 6 bytes are copied.
    auto key = r.Bytes(6);
    if (key.size() == 6) std::copy(key.begin(), key.end(), e.key.begin());
    auto chosen = r.Bytes(6);
    if (chosen.size() == 6) std::copy(chosen.begin(), chosen.end(), e.chosen.begin());
    e.correct = r.U8();
    e.score = r.U8();
}

void WriteRecord(ByteWriter& w, const TextItem& item) {
    // The three zero bytes pad the record so that answerTime lands at offset 12.
    w.U32(item.kind).F32(item.timeMs).U8(item.answerCount).Zeros(3).I32(item.answerTime);
    WriteTextField(w, item.text, TextItem::kTextChars);
    WriteRecord(w, item.answer);
    w.Zeros(2);
}

void ReadRecord(ByteReader& r, TextItem& item) {
    item.kind = r.U32();
    item.timeMs = r.F32();
    // A count above 6 is stored as 6, so a record written with 9 reads back with 6.
    item.answerCount = std::min<std::uint8_t>(r.U8(), kMaxChoices);
    r.Skip(3);
    item.answerTime = r.I32();
    item.text = ReadTextField(r, TextItem::kTextChars);
    ReadRecord(r, item.answer);
    r.Skip(2);
}

std::vector<TextItem> ReadTextItems(std::span<const std::uint8_t> bytes, std::size_t maxItems) {
    std::vector<TextItem> items;
    // A 13,000-byte span holds two whole records (12,064 bytes), and its 936-byte tail is ignored.
    const std::size_t count = std::min(bytes.size() / TextItem::kSize, maxItems);
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        ByteReader r(bytes.subspan(i * TextItem::kSize, TextItem::kSize));
        TextItem item;
        ReadRecord(r, item);
        // A NaN time would break the strict ordering that the sort below needs.
        if (r.Ok() && std::isfinite(item.timeMs)) items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const TextItem& a, const TextItem& b) { return a.timeMs < b.timeMs; });
    return items;
}

std::vector<std::uint8_t> WriteTextItems(std::span<const TextItem> items) {
    ByteWriter w(items.size() * TextItem::kSize);
    for (const TextItem& item : items) WriteRecord(w, item);
    return w.Take();
}

}  // namespace classroom
