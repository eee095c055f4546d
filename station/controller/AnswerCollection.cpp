/*
 * Answer collection over a fixed list of student ids. Start takes the list and rewinds, and each
 * Tick moves to the next student who still needs asking. Once the list is used up, the collection
 * ends after a trailing count of ticks and sets the finished event, which is also what Cancel
 * does.
 */
#include "station/controller/AnswerCollection.h"

namespace {

// Ticks after the last student before the collection ends.
constexpr int kTrailingTicks = 4;

}  // namespace

void CAnswerCollection::Start(std::vector<std::uint32_t> ids) {
    ids_ = std::move(ids);
    index_ = -1;
    running_ = true;
    finished_.Reset();
}

CAnswerCollection::Step CAnswerCollection::Tick(const std::function<bool(std::uint32_t id)>& waiting) {
    if (!running_) return {std::nullopt, true};
    const int count = static_cast<int>(ids_.size());
    ++index_;
    while (index_ < count && !waiting(ids_[static_cast<std::size_t>(index_)])) ++index_;
    // index_ grows by one per tick past the last slot. Example with 3 ids: the last is asked at
    // index 2, and ticks at indices 3, 4 and 5 return an empty step. At index 6, 6 - 2 = 4 ends
    // the collection. With an empty list it ends at index 3.
    if (index_ - (count - 1) >= kTrailingTicks) {
        Cancel();
        return {std::nullopt, true};
    }
    if (index_ < count) return {ids_[static_cast<std::size_t>(index_)], false};
    return {};
}

void CAnswerCollection::Cancel() {
    if (!running_) return;
    running_ = false;
    index_ = -1;
    finished_.Set();
}
