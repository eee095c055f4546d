/*
 * Keeps item records in a vector ordered by time, bounded by kMaxItems. Append adds at the end as
 * given. Every other insertion goes through PlaceInOrder, after first removing or overwriting an
 * existing item by its own rule.
 */
#include "tools/editors/TextItemList.h"

#include <algorithm>
#include <cmath>

#include "tools/editors/ItemFields.h"

std::vector<float> TextItemList::Times() const {
    std::vector<float> times;
    for (const TextItem& item : items_) times.push_back(item.timeMs);
    return times;
}

bool TextItemList::Append(const TextItem& item) {
    if (items_.size() >= kMaxItems) return false;
    items_.push_back(item);
    return true;
}

void TextItemList::KeepTimes(std::span<const float> times) {
    std::erase_if(items_, [&](const TextItem& item) {
        return std::find(times.begin(), times.end(), item.timeMs) == times.end();
    });
}

bool TextItemList::PlaceInOrder(const TextItem& item) {
    // A NaN or infinite time is refused, because ordering relies on the > comparison.
    if (items_.size() >= kMaxItems || !std::isfinite(item.timeMs)) return false;
    // The item goes after every item of equal or earlier time.
    auto later = std::find_if(items_.begin(), items_.end(), [&](const TextItem& i) { return i.timeMs > item.timeMs; });
    items_.insert(later, item);
    return true;
}

bool TextItemList::Insert(const TextItem& item) {
    auto same = std::find_if(items_.begin(), items_.end(), [&](const TextItem& i) { return i.timeMs == item.timeMs; });
    if (same != items_.end()) items_.erase(same);
    return PlaceInOrder(item);
}

bool TextItemList::Place(const TextItem& item) {
    auto near = std::find_if(items_.begin(), items_.end(), [&](const TextItem& i) {
        // E.g. an item at 1000 ms replaces one at 1150 ms (difference 150) but not one at 1200 ms
        // (difference 200).
        const double difference = std::trunc(static_cast<double>(item.timeMs) - i.timeMs);
        return std::fabs(difference) < kReplaceWindowMs;
    });
    if (near != items_.end()) items_.erase(near);
    return PlaceInOrder(item);
}

bool TextItemList::MergeQuestion(const TextItem& item) {
    auto same = std::find_if(items_.begin(), items_.end(), [&](const TextItem& i) { return i.timeMs == item.timeMs; });
    if (same == items_.end()) return PlaceInOrder(item);
    // The chosen answers are saved before the overwrite and restored after it. Since the time is
    // equal, the item keeps its position.
    const auto chosen = same->answer.chosen;
    *same = item;
    same->answer.chosen = chosen;
    return true;
}

bool TextItemList::MergeTextLine(const TextItem& item) { return Insert(item); }

std::size_t TextItemList::RemoveAtTimeText(WStringView whenText) {
    const double when = itemfields::Number(whenText);
    return std::erase_if(items_, [&](const TextItem& item) {
        // Each time is formatted to one decimal and parsed back, so it matches the list's shown
        // text. E.g. 12340 ms reads 12.3 and is removed by "12.3" or "12.30".
        return itemfields::Number(itemfields::TimeText(item.timeMs / 1000.0)) == when;
    });
}

void TextItemList::ClearAnswers(int first, int last) {
    // Converts the 1-based bounds to 0-based indices in long long, so first 0 or an empty list
    // gives no underflow. E.g. 2 .. 10 on 4 items clears indices 1 .. 3.
    const long long from = std::max<long long>(first - 1LL, 0);
    const long long to = std::min<long long>(last - 1LL, static_cast<long long>(items_.size()) - 1);
    for (long long i = from; i <= to; ++i) items_[static_cast<std::size_t>(i)].answer.chosen.fill(0);
}
