// Synchronous sends from worker threads: handled on the main thread, released
// at once when the target closes or the caller's cancel event is set.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <array>
#include <atomic>
#include <thread>

#include "WinTestSupport.h"

using namespace win;
using namespace std::chrono_literals;
using wintest::PumpUntil;
using wintest::RecordingTarget;
using wintest::WaitUntilQueued;

namespace {

// A send made by a worker thread; the result is read after Done().
struct WorkerSend {
    // Set by the worker only after SendMessageEx has returned, so outcome and result are final
    // once a waiter sees it set.
    Event done{true, false};
    // Left at TargetGone until the worker writes the real outcome.
    SendResult outcome = SendResult::TargetGone;
    LRESULT result = 0;
    std::thread thread;

    // The lambda captures this, so the WorkerSend must outlive the thread. A null cancel means the
    // send can only end by being handled or by its target going away.
    void Start(HWND hwnd, UINT msg, WPARAM w, LPARAM l, const Event* cancel = nullptr) {
        thread = std::thread([=, this] {
            outcome = SendMessageEx(hwnd, msg, w, l, &result, cancel);
            done.Set();
        });
    }
    // Joining here covers a failed ASSERT that returns before the test's own join; destroying a
    // joinable std::thread would call std::terminate.
    ~WorkerSend() {
        if (thread.joinable()) thread.join();
    }
};

}  // namespace

// The handler multiplies wParam by lParam, so 6 and 7 must come back as 42 through SendMessageEx's
// result pointer.
TEST(SendMessage, WorkerSendIsHandledOnTheMainThreadAndReturnsItsResult) {
    std::atomic<bool> onMain{false};
    RecordingTarget t([&](UINT, WPARAM w, LPARAM l) -> LRESULT {
        onMain = IsMainThread();
        return static_cast<LRESULT>(w) * l;
    });
    WorkerSend send;
    send.Start(t.Hwnd(), WM_USER, 6, 7);
    // The send is handled on the main thread, so this thread must pump while it waits; a bare wait
    // would leave the worker blocked until the time-out.
    ASSERT_TRUE(WaitForObjectWithMessageLoop(send.done, 1, 10s));
    send.thread.join();
    EXPECT_EQ(send.outcome, SendResult::Handled);
    EXPECT_EQ(send.result, 42);
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(t.SawOffMainThread());
}

TEST(SendMessage, PlainQtEventLoopDeliversWorkerMessages) {
    // The program's own loops (the application's, a modal dialog's) deliver
    // posted and sent messages without any pumping by the caller.
    QEventLoop loop;
    RecordingTarget t([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_USER + 1) loop.exit(1);
        return 3;
    });
    WorkerSend send;
    // The post is made and joined before the send starts, so the recorded order at the end shows
    // the posted message was delivered ahead of the later send.
    std::thread poster([&] { PostMessage(t.Hwnd(), WM_USER, 0, 0); });
    poster.join();
    send.Start(t.Hwnd(), WM_USER + 1, 0, 0);
    // After 10 s the loop exits with 2, so a message that never arrives fails the test instead of
    // hanging it.
    QTimer::singleShot(10000, &loop, [&] { loop.exit(2); });
    EXPECT_EQ(loop.exec(), 1);
    ASSERT_TRUE(send.done.Wait(10s));
    send.thread.join();
    EXPECT_EQ(send.result, 3);
    EXPECT_EQ(t.Messages(), (std::vector<wintest::Received>{{WM_USER, 0, 0}, {WM_USER + 1, 0, 0}}));
}

TEST(SendMessage, ClosingTheTargetReleasesABlockedSenderAtOnce) {
    RecordingTarget t;
    WorkerSend send;
    send.Start(t.Hwnd(), WM_USER, 1, 2);
    ASSERT_TRUE(WaitUntilQueued(1));  // blocked: the main thread does not pump
    EXPECT_FALSE(send.done.IsSet());
    t.Close();
    ASSERT_TRUE(send.done.Wait(10s));  // released without any pumping
    send.thread.join();
    // Nothing was pumped, so the target was never called; the pump afterwards shows the queued
    // send was dropped and not delivered late.
    EXPECT_EQ(send.outcome, SendResult::TargetGone);
    PumpMessages();
    EXPECT_EQ(t.Count(), 0u);
}

TEST(SendMessage, CancelEventReleasesABlockedSenderBeforeHandling) {
    RecordingTarget t;
    Event cancel(true, false);
    WorkerSend send;
    send.Start(t.Hwnd(), WM_USER, 1, 2, &cancel);
    ASSERT_TRUE(WaitUntilQueued(1));
    cancel.Set();
    ASSERT_TRUE(send.done.Wait(10s));
    send.thread.join();
    EXPECT_EQ(send.outcome, SendResult::Cancelled);
    PumpMessages();
    EXPECT_EQ(t.Count(), 0u);  // a cancelled send is never handled
    EXPECT_EQ(win::detail::MessageQueue::Instance().PendingCount(), 0u);  // nor left behind
    // Cancelling ends only the send, not the target.
    EXPECT_TRUE(IsWindow(t.Hwnd()));
}

TEST(SendMessage, CancelAfterHandlingBeganWaitsForTheHandler) {
    // The handler writes into the sender's buffer after the cancel: the sender
    // must not return while the buffer is in use.
    Event cancel(true, false);
    RecordingTarget t([&](UINT, WPARAM, LPARAM l) -> LRESULT {
        // The cancel comes after handling has begun. The sender must still report Handled and wait
        // out the sleep, or the write below would land in a buffer that is out of scope.
        cancel.Set();
        std::this_thread::sleep_for(30ms);
        *reinterpret_cast<int*>(l) = 99;
        return 5;
    });
    int buffer = 0;
    WorkerSend send;
    send.Start(t.Hwnd(), WM_USER, 0, reinterpret_cast<LPARAM>(&buffer), &cancel);
    ASSERT_TRUE(PumpUntil([&] { return send.done.IsSet(); }));
    send.thread.join();
    EXPECT_EQ(send.outcome, SendResult::Handled);
    EXPECT_EQ(send.result, 5);
    EXPECT_EQ(buffer, 99);
}

// The closer calls Close while the main thread is inside the handler. Close must block until the
// handler returns, so handlerFinished, read right after Close, is true.
TEST(SendMessage, ClosingFromAWorkerWaitsUntilTheMainThreadLeftTheTarget) {
    std::atomic<bool> handlerFinished{false};
    Event entered(true, false);
    auto t = std::make_unique<RecordingTarget>([&](UINT, WPARAM, LPARAM) -> LRESULT {
        entered.Set();
        std::this_thread::sleep_for(50ms);
        handlerFinished = true;
        return 0;
    });
    PostMessage(t->Hwnd(), WM_USER, 0, 0);
    std::atomic<bool> finishedWhenClosed{false};
    std::thread closer([&] {
        entered.Wait(10s);
        t->Close();
        finishedWhenClosed = handlerFinished.load();
    });
    PumpMessages();
    closer.join();
    EXPECT_TRUE(finishedWhenClosed);
}

TEST(SendMessage, ManyWorkersSendAndPostConcurrently) {
    std::atomic<long> posted{0};
    RecordingTarget t([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == WM_USER + 1) ++posted;
        return static_cast<LRESULT>(w) + 1;
    });
    constexpr int kThreads = 4;
    constexpr int kSends = 200;
    std::atomic<int> wrong{0};
    std::atomic<int> finished{0};
    std::array<std::thread, kThreads> workers;
    for (int k = 0; k < kThreads; ++k) {
        workers[k] = std::thread([&, k] {
            for (int i = 0; i < kSends; ++i) {
                PostMessage(t.Hwnd(), WM_USER + 1, 0, 0);
                // Each thread and iteration gets its own wParam, so a reply given to the wrong
                // sender shows up; thread 2's fifth send has w 2004 and expects 2005.
                const WPARAM w = static_cast<WPARAM>(k * 1000 + i);
                if (SendMessage(t.Hwnd(), WM_USER, w, 0) != static_cast<LRESULT>(w) + 1) ++wrong;
            }
            ++finished;
        });
    }
    // Joining first would deadlock: each worker's send waits for the main thread to pump.
    EXPECT_TRUE(PumpUntil([&] { return finished == kThreads; }));
    for (auto& w : workers) w.join();
    // Delivers the posts that are still queued after the last send returned, so that posted can
    // reach 800.
    PumpMessages();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(posted, kThreads * kSends);
}
