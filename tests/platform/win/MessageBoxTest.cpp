// The message-box service: the silent default and the scripted boxes of tests.
#include <gtest/gtest.h>

#include <thread>

#include "platform/win/ScriptedMessageBoxes.h"

using namespace win;
using namespace std::chrono_literals;

// The default service answers the first button, whatever the icon or MB_DEFBUTTON flag:
// MB_YESNOCANCEL | MB_DEFBUTTON2 still gives IDYES.
TEST(MessageBox, DefaultServiceAnswersTheFirstButton) {
    struct Case {
        UINT type;
        int answer;
    };
    for (const Case& c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL | MB_ICONQUESTION, IDOK},
                          Case{MB_ABORTRETRYIGNORE, IDABORT}, Case{MB_YESNOCANCEL | MB_DEFBUTTON2, IDYES},
                          Case{MB_YESNO | MB_ICONWARNING, IDYES}, Case{MB_RETRYCANCEL, IDRETRY}})
        EXPECT_EQ(MessageBox(0, u"text", u"caption", c.type), c.answer) << "type " << c.type;
}

TEST(MessageBox, ScriptedBoxesRecordEveryBoxAndGiveQueuedAnswers) {
    MessageBoxService* before = &MessageBoxService::Current();
    {
        // Constructing the scripted service installs it as current; its destructor puts the
        // previous service back.
        ScriptedMessageBoxes boxes;
        EXPECT_EQ(&MessageBoxService::Current(), &boxes);
        // Queued answers are used first in, first out: IDNO goes to the first box and IDCANCEL to
        // the second.
        boxes.QueueAnswer(IDNO);
        boxes.QueueAnswer(IDCANCEL);
        EXPECT_EQ(MessageBox(7, u"Do you want to send files to students?", u"", MB_YESNO), IDNO);
        EXPECT_EQ(MessageBox(0, u"Save?", u"Lexaria", MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
        // With the queue empty: the first button.
        EXPECT_EQ(MessageBox(0, u"Create file failed!", u"Error!", MB_OK | MB_ICONERROR), IDOK);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);

        // Every box is recorded with its owner, text, caption, type flags and the answer it
        // received.
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[0].owner, 7u);
        EXPECT_EQ(shown[0].text, u"Do you want to send files to students?");
        EXPECT_EQ(shown[0].type, MB_YESNO);
        EXPECT_EQ(shown[0].answer, IDNO);
        EXPECT_EQ(shown[1].caption, u"Lexaria");
        EXPECT_EQ(shown[1].type, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(shown[2].answer, IDOK);
        EXPECT_EQ(boxes.Texts(), (std::vector<WString>{u"Do you want to send files to students?", u"Save?",
                                                       u"Create file failed!"}));

        // A responder decides once the queue is empty.
        boxes.SetResponder([](const ScriptedMessageBoxes::Box& box) {
            return box.text == u"Really?" ? IDNO : box.answer;
        });
        // The responder is asked only once the queue is empty; box.answer holds the first-button
        // answer, so "Sure?" gets IDYES.
        EXPECT_EQ(MessageBox(0, u"Really?", u"", MB_YESNO), IDNO);
        EXPECT_EQ(MessageBox(0, u"Sure?", u"", MB_YESNO), IDYES);
        boxes.Clear();
        EXPECT_EQ(boxes.Count(), 0u);
    }
    EXPECT_EQ(&MessageBoxService::Current(), before);  // put back on destruction
}

TEST(MessageBox, BoxesOfWorkerThreadsAreRecordedToo) {
    ScriptedMessageBoxes boxes;
    boxes.QueueAnswer(IDRETRY);
    int answer = 0;
    std::thread worker([&] { answer = MessageBox(0, u"Could not setup capture graph", u"", MB_RETRYCANCEL); });
    // WaitForCount blocks until that many boxes are recorded or the timeout passes; the worker's
    // box needs no main-thread pumping.
    EXPECT_TRUE(boxes.WaitForCount(1, 10s));
    worker.join();
    EXPECT_EQ(answer, IDRETRY);
    // Only one box was asked for, so waiting for a second times out and returns false.
    EXPECT_FALSE(boxes.WaitForCount(2, 1ms));
}
