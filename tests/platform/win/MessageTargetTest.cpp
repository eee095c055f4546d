// Posting, direct sends on the main thread, handles and registered messages.
#include <gtest/gtest.h>

#include <set>

#include "WinTestSupport.h"

using namespace win;
using wintest::Received;
using wintest::RecordingTarget;

TEST(MessageTarget, PostKeepsOrderAndClosedTargetsGetNothing) {
    RecordingTarget a;
    auto b = std::make_unique<RecordingTarget>();
    const HWND bHwnd = b->Hwnd();
    for (LPARAM i = 0; i < 5; ++i) {
        ASSERT_TRUE(PostMessage(a.Hwnd(), WM_USER + 1, 10, i));
        ASSERT_TRUE(PostMessage(bHwnd, WM_USER + 2, 20, i));
    }
    // Closing drops b's five queued messages, and posts to its handle fail from then on.
    b->Close();  // its queued messages are dropped
    EXPECT_FALSE(IsWindow(bHwnd));
    EXPECT_FALSE(PostMessage(bHwnd, WM_USER, 0, 0));
    PumpMessages();

    std::vector<Received> expected;
    // a gets all five of its messages in posting order, unaffected by b's being interleaved with
    // them.
    for (LPARAM i = 0; i < 5; ++i) expected.push_back({WM_USER + 1, 10, i});
    EXPECT_EQ(a.Messages(), expected);
    EXPECT_EQ(b->Count(), 0u);

    // Even after the object is destroyed, the old handle stays invalid.
    b.reset();
    EXPECT_FALSE(PostMessage(bHwnd, WM_USER, 0, 0));
}

TEST(MessageTarget, HandlesAreUniqueAndNeverReused) {
    std::set<HWND> seen;
    // Each target is destroyed at the end of its pass, and the 50 handles are still all distinct,
    // so a freed handle is never handed out again.
    for (int i = 0; i < 50; ++i) {
        RecordingTarget t;
        EXPECT_NE(t.Hwnd(), HWND(0));
        EXPECT_TRUE(IsWindow(t.Hwnd()));
        EXPECT_TRUE(seen.insert(t.Hwnd()).second);
    }
    for (HWND h : seen) EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(IsWindow(0));
}

TEST(MessageTarget, SendOnTheMainThreadCallsAtOnce) {
    RecordingTarget t([](UINT, WPARAM w, LPARAM l) -> LRESULT { return static_cast<LRESULT>(w) + l; });
    EXPECT_TRUE(IsMainThread());
    // On the main thread, a send calls the handler directly and returns its result: 40 + 2 = 42.
    EXPECT_EQ(SendMessage(t.Hwnd(), WM_USER, 40, 2), 42);
    EXPECT_EQ(t.Count(), 1u);  // no pumping needed

    LRESULT result = -1;
    // The cancel event is already set, so the send is cancelled before the handler runs and result
    // keeps its -1.
    Event cancel(true, true);
    EXPECT_EQ(SendMessageEx(t.Hwnd(), WM_USER, 1, 1, &result, &cancel), SendResult::Cancelled);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(t.Count(), 1u);

    const HWND hwnd = t.Hwnd();
    t.Close();
    EXPECT_EQ(SendMessageEx(hwnd, WM_USER, 1, 1, &result), SendResult::TargetGone);
    // A send to a closed handle returns 0 without calling the handler.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 40, 2), 0);
    EXPECT_EQ(t.Count(), 1u);
}

TEST(MessageTarget, ClosingItselfWhileHandlingDropsTheRest) {
    RecordingTarget* self = nullptr;
    RecordingTarget t([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        // self is assigned only after construction, which works because the lambda captures it by
        // reference.
        if (msg == WM_CLOSE) self->Close();
        return 0;
    });
    self = &t;
    PostMessage(t.Hwnd(), WM_USER, 1, 0);
    PostMessage(t.Hwnd(), WM_CLOSE, 0, 0);
    PostMessage(t.Hwnd(), WM_USER, 2, 0);
    PumpMessages();
    // The message posted after WM_CLOSE is dropped, because the target closed itself while
    // handling WM_CLOSE.
    EXPECT_EQ(t.Messages(), (std::vector<Received>{{WM_USER, 1, 0}, {WM_CLOSE, 0, 0}}));
    EXPECT_FALSE(IsWindow(t.Hwnd()));
}

TEST(MessageTarget, PumpDoesNotChaseATargetThatKeepsPostingToItself) {
    HWND hwnd = 0;
    RecordingTarget t([&](UINT, WPARAM, LPARAM) -> LRESULT {
        PostMessage(hwnd, WM_USER, 0, 0);
        return 0;
    });
    hwnd = t.Hwnd();
    PostMessage(hwnd, WM_USER, 0, 0);
    PumpMessages();  // returns: each pass handles what was queued when it began
    PumpMessages();
    EXPECT_GE(t.Count(), 1u);
    // Closing stops the reposting, and the last pump drops whatever is still queued.
    t.Close();
    PumpMessages();
}

TEST(MessageTarget, RegisteredMessagesShareOneIdPerNameIgnoringCase) {
    const UINT a = RegisterWindowMessage(u"LexariaTestMessage");
    // Registered ids fall in 0xC000 to 0xFFFF; the same name in any case gives the same id.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage(u"LexariaTestMessage"), a);
    EXPECT_EQ(RegisterWindowMessage(u"LEXARIATESTMESSAGE"), a);
    const UINT b = RegisterWindowMessage(u"LexariaOtherMessage");
    EXPECT_GE(b, 0xC000u);
    EXPECT_NE(b, a);
    // An empty name is refused with 0.
    EXPECT_EQ(RegisterWindowMessage(u""), 0u);
}
