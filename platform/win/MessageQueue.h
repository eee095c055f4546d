// The message queue of the main thread and the registry of message targets
// (internal to platform/win). Targets get ids that are never reused; posted
// and sent messages wait in one queue in arrival order and are dispatched on
// the main thread, woken through MainThreadObject.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/win/Messages.h"

namespace win::detail {

// A message sent from another thread, shared by the sender and the queue.
struct SendCall {
    enum class State { Queued, Running, Handled, TargetGone, Cancelled };

    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::mutex mutex;
    State state = State::Queued;
    LRESULT result = 0;
    Event finished{true, false};
};

class MessageQueue {
public:
    static MessageQueue& Instance();

    HWND Register(MessageTarget* target);
    // Drops the target's queued messages, releases its pending senders and,
    // off the main thread, waits until the main thread has left its WindowProc.
    // Returns false when the id was not (or no longer) registered.
    bool Unregister(HWND hwnd);
    bool IsAlive(HWND hwnd);

    bool Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Queues a send from a worker thread and waits for its outcome.
    SendResult SendFromWorker(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result,
                              const Event* cancel);
    // Main thread: calls the target's WindowProc; false when the target is gone.
    bool Call(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Main thread: dispatches the messages queued before the call (messages
    // queued meanwhile wait for the next round, so a target that keeps posting
    // to itself cannot hold the thread).
    void DispatchPending();
    // Called by the main-thread object when the wake-up event arrives.
    void OnWake();
    // Posts a wake-up to the main thread when messages wait and none is on its way.
    void WakeIfPending();
    // Messages waiting to be dispatched (lets tests see that a sender is blocked).
    std::size_t PendingCount();

private:
    MessageQueue() = default;

    struct Item {
        std::uint64_t seq;
        HWND hwnd;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        std::shared_ptr<SendCall> send;  // null for a posted message
    };
    struct Entry {
        MessageTarget* target;
        int busy = 0;  // WindowProc calls in progress (main thread only)
        bool closed = false;
    };

    bool PopNext(std::uint64_t lastSeq, Item* item);
    void Enqueue(Item item);  // with mutex_ held
    void WakeLocked();        // with mutex_ held
    void RemoveSend(const std::shared_ptr<SendCall>& call);

    std::mutex mutex_;
    std::condition_variable released_;  // an entry left the registry
    std::unordered_map<HWND, Entry> targets_;
    std::deque<Item> queue_;
    HWND nextHwnd_ = 0x10000;
    std::uint64_t nextSeq_ = 1;
    bool wakePosted_ = false;
};

}  // namespace win::detail
