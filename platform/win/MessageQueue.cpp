/*
 * Keeps the registry of targets and one FIFO of posted and sent items under a single mutex, and
 * dispatches them on the main thread. Any thread enqueues through Post or SendFromWorker, which
 * post at most one wake to the main-thread object; OnWake and DispatchPending then pop items and
 * reach WindowProc through Call. A busy count per entry keeps a closing target registered while
 * its WindowProc runs. Sent calls are shared with the sender, who blocks on their finished event.
 */
#include "platform/win/MessageQueue.h"

#include <algorithm>
#include <vector>

#include "platform/win/MainThreadObject.h"
#include "platform/win/TimerService.h"

namespace win::detail {

MessageQueue& MessageQueue::Instance() {
    static MessageQueue* queue = new MessageQueue;  // outlives every thread that may use it
    return *queue;
}

HWND MessageQueue::Register(MessageTarget* target) {
    std::lock_guard lock(mutex_);
    // Ids start at 0x10000 and only grow, so a closed target's id never names a later one and 0 is
    // never an id.
    HWND hwnd = nextHwnd_++;
    targets_.emplace(hwnd, Entry{target});
    return hwnd;
}

bool MessageQueue::Unregister(HWND hwnd) {
    std::vector<std::shared_ptr<SendCall>> released;
    {
        std::unique_lock lock(mutex_);
        auto it = targets_.find(hwnd);
        if (it == targets_.end()) return false;
        if (!it->second.closed) {
            // Marking the entry closed first makes Post, SendFromWorker and Call refuse the id,
            // even while the entry must stay for a running WindowProc.
            it->second.closed = true;
            // Drop what waits for the target; its senders go free below.
            auto keep = std::stable_partition(queue_.begin(), queue_.end(),
                                              [hwnd](const Item& item) { return item.hwnd != hwnd; });
            for (auto drop = keep; drop != queue_.end(); ++drop)
                if (drop->send) released.push_back(drop->send);
            queue_.erase(keep, queue_.end());
            // While a WindowProc is still running the entry stays; the Leave guard in Call erases
            // it when the last call returns.
            if (it->second.busy == 0) {
                targets_.erase(it);
                released_.notify_all();
            }
        }
        // The main thread may be inside the target's WindowProc: a closing
        // thread other than the main one waits for it to return, so the
        // object can be destroyed safely afterwards.
        if (!IsMainThread())
            released_.wait(lock, [&] { return targets_.find(hwnd) == targets_.end(); });
    }
    // Senders are released outside mutex_; only a still-queued call becomes TargetGone, so a
    // sender that cancelled meanwhile keeps Cancelled.
    for (auto& call : released) {
        std::lock_guard lock(call->mutex);
        if (call->state == SendCall::State::Queued) call->state = SendCall::State::TargetGone;
        call->finished.Set();
    }
    TimerService::Instance().KillAll(hwnd);
    return true;
}

bool MessageQueue::IsAlive(HWND hwnd) {
    std::lock_guard lock(mutex_);
    auto it = targets_.find(hwnd);
    return it != targets_.end() && !it->second.closed;
}

void MessageQueue::Enqueue(Item item) {
    item.seq = nextSeq_++;
    queue_.push_back(std::move(item));
    WakeLocked();
}

// At most one wake is in flight. Before the main-thread object exists, nothing is posted and the
// flag stays clear, so the WakeIfPending call made when the object is created can post it.
void MessageQueue::WakeLocked() {
    if (wakePosted_ || queue_.empty()) return;
    if (MainThreadObject* object = MainThreadObject::Get()) {
        wakePosted_ = true;
        object->PostWake();
    }
}

void MessageQueue::WakeIfPending() {
    std::lock_guard lock(mutex_);
    WakeLocked();
}

std::size_t MessageQueue::PendingCount() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool MessageQueue::Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(mutex_);
    auto it = targets_.find(hwnd);
    if (it == targets_.end() || it->second.closed) return false;
    Enqueue(Item{0, hwnd, msg, wParam, lParam, nullptr});
    return true;
}

// The item may already be gone: popped by DispatchPending, which then skips the Cancelled call, or
// dropped by Unregister.
void MessageQueue::RemoveSend(const std::shared_ptr<SendCall>& call) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Item& item) { return item.send == call; });
    if (it != queue_.end()) queue_.erase(it);
}

SendResult MessageQueue::SendFromWorker(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result,
                                        const Event* cancel) {
    auto call = std::make_shared<SendCall>();
    call->hwnd = hwnd;
    call->msg = msg;
    call->wParam = wParam;
    call->lParam = lParam;
    {
        std::lock_guard lock(mutex_);
        auto it = targets_.find(hwnd);
        if (it == targets_.end() || it->second.closed) return SendResult::TargetGone;
        Enqueue(Item{0, hwnd, msg, wParam, lParam, call});
    }

    // A wait that ends on cancel (the second event) only wins while the call is still Queued; the
    // state is changed under the call's mutex, which DispatchPending also takes before it starts
    // the call.
    if (cancel && WaitAny({&call->finished, cancel}) == 1) {
        std::unique_lock lock(call->mutex);
        if (call->state == SendCall::State::Queued) {
            call->state = SendCall::State::Cancelled;
            lock.unlock();
            RemoveSend(call);
            return SendResult::Cancelled;
        }
        // Handling has begun: the lParam buffer is in use until it ends.
    }
    call->finished.Wait();

    std::lock_guard lock(call->mutex);
    if (call->state != SendCall::State::Handled) return SendResult::TargetGone;
    if (result) *result = call->result;
    return SendResult::Handled;
}

bool MessageQueue::Call(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    MessageTarget* target;
    {
        std::lock_guard lock(mutex_);
        auto it = targets_.find(hwnd);
        if (it == targets_.end() || it->second.closed) return false;
        // The busy count pins the entry, so target stays valid after the lock is dropped; a nested
        // send to the same target raises the count again.
        ++it->second.busy;
        target = it->second.target;
    }
    // Leave runs on every exit from WindowProc, an exception included. It erases the entry only
    // for the last call of a closed target, and wakes any Unregister waiting for it.
    struct Leave {
        MessageQueue* queue;
        HWND hwnd;
        ~Leave() {
            std::lock_guard lock(queue->mutex_);
            auto it = queue->targets_.find(hwnd);
            if (--it->second.busy == 0 && it->second.closed) {
                queue->targets_.erase(it);
                queue->released_.notify_all();
            }
        }
    } leave{this, hwnd};
    LRESULT r = target->WindowProc(msg, wParam, lParam);
    if (result) *result = r;
    return true;
}

// Items are in seq order, so checking the front is enough. With nextSeq_ at 8 when dispatch began,
// lastSeq is 7, and an item queued meanwhile gets seq 8 and waits.
bool MessageQueue::PopNext(std::uint64_t lastSeq, Item* item) {
    std::lock_guard lock(mutex_);
    if (queue_.empty() || queue_.front().seq > lastSeq) return false;
    *item = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void MessageQueue::DispatchPending() {
    std::uint64_t lastSeq;
    {
        std::lock_guard lock(mutex_);
        lastSeq = nextSeq_ - 1;
    }
    Item item;
    while (PopNext(lastSeq, &item)) {
        // A posted message whose target closed meanwhile is dropped silently, because Call returns
        // false.
        if (!item.send) {
            Call(item.hwnd, item.msg, item.wParam, item.lParam, nullptr);
            continue;
        }
        SendCall& call = *item.send;
        {
            std::lock_guard lock(call.mutex);
            if (call.state != SendCall::State::Queued) continue;  // cancelled meanwhile
            // Running makes a later cancel wait for the end instead of returning while the handler
            // may still use lParam.
            call.state = SendCall::State::Running;
        }
        LRESULT r = 0;
        bool handled = Call(item.hwnd, item.msg, item.wParam, item.lParam, &r);
        {
            std::lock_guard lock(call.mutex);
            call.state = handled ? SendCall::State::Handled : SendCall::State::TargetGone;
            call.result = r;
        }
        call.finished.Set();
    }
}

void MessageQueue::OnWake() {
    {
        std::lock_guard lock(mutex_);
        // Cleared before dispatching, so a message queued during dispatch posts a fresh wake
        // rather than being stranded.
        wakePosted_ = false;
    }
    DispatchPending();
}

}  // namespace win::detail
