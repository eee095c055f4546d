/*
 * Keeps the state of one collection wait: a waiting flag, the done event and one answer per
 * student address. Begin arms the wait, the controller's timers feed OnAnswer and
 * CheckAllAnswered, and Expire or End signal done_.
 */
#include "station/controller/ReclaimWait.h"

#include <algorithm>

void CReclaimWait::Begin() {
    waiting_ = true;
    done_.Reset();
    answers_.clear();
}

bool CReclaimWait::OnAnswer(std::uint32_t address, const classroom::CollectionBlock& block) {
    if (!waiting_) return false;
    auto known = std::find_if(answers_.begin(), answers_.end(),
                              [address](const classroom::CollectionAnswer& a) { return a.address == address; });
    if (known != answers_.end()) {
        known->block = block;
    } else {
        answers_.push_back({address, block});
    }
    return true;
}

bool CReclaimWait::CheckAllAnswered(int studentCount) {
    if (!waiting_) return false;
    // A negative count is treated as zero, so with no students the first check ends the wait.
    if (answers_.size() < static_cast<std::size_t>(std::max(studentCount, 0))) return false;
    done_.Set();
    return true;
}

void CReclaimWait::Expire() {
    if (waiting_) done_.Set();
}

void CReclaimWait::End() {
    waiting_ = false;
    done_.Set();
}
