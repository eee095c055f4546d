// One of a lesson's item lists (text lines or questions): whole TEXT_ITEM
// records sorted by time ascending, with the editing rules of the editors
// and the merge rules of a receiving station. At most 512 items, the most an
// item-list packet can name.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/Text.h"
#include "station/protocol/TextItem.h"

class TextItemList {
public:
    using TextItem = classroom::TextItem;
    static constexpr std::size_t kMaxItems = classroom::kMaxItemRecords;
    // An entered item replaces the first one closer than this (whole ms).
    static constexpr int kReplaceWindowMs = 200;

    std::size_t Size() const { return items_.size(); }
    const TextItem& At(std::size_t index) const { return items_.at(index); }
    std::span<const TextItem> Items() const { return items_; }
    std::vector<float> Times() const;
    void Clear() { items_.clear(); }

    // Appends as it stands; false when the list is full.
    bool Append(const TextItem& item);
    // Keeps only the items whose time equals one of times exactly.
    void KeepTimes(std::span<const float> times);
    // Removes an item with the same time, then places the item before the
    // first later one (or at the end); false when the list is full.
    bool Insert(const TextItem& item);
    // An entered item ("Update"): removes the first item less than 200 ms
    // away, then places the item before the first later one.
    bool Place(const TextItem& item);
    // A received question: an item with the same time is replaced but keeps
    // its chosen answers; otherwise the item is placed.
    bool MergeQuestion(const TextItem& item);
    // A received text line: an item with the same time is removed, then the
    // item is placed.
    bool MergeTextLine(const TextItem& item);
    // Removes every item whose time, as "%.1f" seconds, reads back as the
    // number in whenText; the number removed.
    std::size_t RemoveAtTimeText(WStringView whenText);
    // Clears the chosen answers of items first .. last (1-based, clamped).
    void ClearAnswers(int first, int last);

private:
    bool PlaceInOrder(const TextItem& item);
    std::vector<TextItem> items_;
};
