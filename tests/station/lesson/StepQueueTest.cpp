// The step queue, the step index, the play ranges with Continue and Loop,
// and the current step kept for late joiners. No sockets are opened: the
// channel is used without Init.
#include <gtest/gtest.h>

#include "platform/base/Module.h"
#include "platform/win/Messages.h"
#include "station/lesson/CLessonCtrl.h"
#include "support/TempDir.h"

namespace {

// Holds the three fields the tests compare, copied from each WM_LM_STEP record as the owner window
// receives it.
struct Handed {
    std::int32_t stepIndex;
    std::uint8_t chain;
    std::int32_t masterAction;
};

// The owner callback records every WM_LM_STEP record into handed_ and every WM_LM_NEXTITEM item
// number into items_. Its handle is given to the controller in the constructor, so each step or
// item the controller passes to its owner lands in these vectors.
class StepQueueTest : public testing::Test {
protected:
    StepQueueTest()
        : owner_([this](UINT msg, WPARAM, LPARAM l) -> LRESULT {
              if (msg == WM_LM_STEP) {
                  // The LPARAM carries a pointer to the record, so the fields are copied out here
                  // instead of keeping the pointer.
                  const auto* r = reinterpret_cast<const StepRecord*>(l);
                  handed_.push_back({r->stepIndex, r->chain, r->masterAction});
              } else if (msg == WM_LM_NEXTITEM) {
                  items_.push_back(static_cast<int>(l));
              }
              return 0;
          }) {
        ctrl_.SetOwnerWindow(owner_.Hwnd());
    }

    // Queues one master record with the given chain flag. With masterActive set, action 1000 makes
    // it an opening record (see StepRecord::Opens), and 1001 does not.
    void Queue(std::uint8_t chain, bool opens) {
        auto r = CLessonCtrl::NewStepRecord();
        r->chain = chain;
        r->masterActive = 1;
        r->masterAction = opens ? 1000 : 1001;
        ctrl_.QueueStepRecord(std::move(r));
    }

    win::FunctionTarget owner_;
    CLessonCtrl ctrl_;
    std::vector<Handed> handed_;
    std::vector<int> items_;
};

// Four records with chains 1,1,0,0. The first call hands the first three, since a chain-0 record
// ends the chain, returns 1 and leaves one queued. The third record does not open, so it keeps
// index 0. The fourth opens and moves the index to 1.
TEST_F(StepQueueTest, NextStepHandsOverAChainAndStopsAtItsEnd) {
    const std::int32_t codes[] = {1001, 1001, 1001};
    ctrl_.BuildStepList(codes);
    Queue(1, true);
    Queue(1, false);
    Queue(0, false);
    Queue(0, true);
    EXPECT_EQ(ctrl_.NextStep(), 1);
    ASSERT_EQ(handed_.size(), 3u);
    EXPECT_EQ(ctrl_.QueuedSteps(), 1u);
    EXPECT_EQ(handed_[0].stepIndex, 0);
    EXPECT_EQ(handed_[2].stepIndex, 0);
    EXPECT_EQ(ctrl_.NextStep(), 1);
    ASSERT_EQ(handed_.size(), 4u);
    EXPECT_EQ(handed_[3].stepIndex, 1);
    EXPECT_EQ(ctrl_.NextStep(), 0);  // empty queue
    EXPECT_TRUE(ctrl_.IsStepQueueEmpty());
}

// Five opening records, all chain 1, with two running codes. The index goes 0, then 1, and stays
// at 1, the last code's position. The call returns 0 here because no chain-0 record ends the chain
// before the queue runs out.
TEST_F(StepQueueTest, StepIndexNeverPassesTheLastRunningCode) {
    const std::int32_t codes[] = {1001, 1003};
    ctrl_.BuildStepList(codes);
    for (int i = 0; i < 5; ++i) Queue(1, true);
    EXPECT_EQ(ctrl_.NextStep(), 0);
    ASSERT_EQ(handed_.size(), 5u);
    EXPECT_EQ(handed_[0].stepIndex, 0);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(handed_[i].stepIndex, 1) << i;
}

// Three codes produce records: 1002 gives none in material mode, so 3 × 2 = 6 are queued. The step
// index counts opening records, 0,0,1,1,2,2, not positions in RunningCodes, where Explain sits at
// 3.
TEST_F(StepQueueTest, StartStepsQueuesEveryRunningCode) {
    ctrl_.SetTeachMode(TeachMode::Material);  // no teacher flag: nothing is sent
    ctrl_.SetMasterFile(u"c:\\media\\a.wav");
    ctrl_.SetSlaveFile(u"c:\\work\\StudentTrack.wav");
    const std::int32_t codes[] = {1009, 1002, 1013};  // Listen, Speak; Record (none); Explain
    ctrl_.BuildStepList(codes);
    EXPECT_EQ(ctrl_.RunningCodes(), (std::vector<std::int32_t>{1001, 1004, 1002, 1013}));
    // The single range supplies the start and stop of each range record.
    ctrl_.SetPlayRanges({{0, 50'000}});
    EXPECT_EQ(ctrl_.StartSteps(), 1);
    EXPECT_EQ(ctrl_.QueuedSteps(), 6u);
    EXPECT_TRUE(ctrl_.IsExplaining());
    // Listen: open, range; Speak: open, range; Explain: open, range.
    std::vector<std::int32_t> indices;
    // Each call hands one open-plus-range pair and returns 1. The fourth call finds the queue
    // empty and ends the loop.
    while (ctrl_.NextStep() == 1) {
    }
    for (const auto& h : handed_) indices.push_back(h.stepIndex);
    EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 0, 1, 1, 2, 2}));
    ctrl_.FreeSteps();
    EXPECT_EQ(ctrl_.StepIndex(), -1);
}

// The second StartSteps leaves only Listen's two records, not four, and drops the explain state
// the first one set.
TEST_F(StepQueueTest, StartStepsReplacesTheQueueAndClearsExplain) {
    ctrl_.SetTeachMode(TeachMode::Live);
    const std::int32_t explain[] = {1013};
    ctrl_.BuildStepList(explain);
    ctrl_.StartSteps();
    EXPECT_TRUE(ctrl_.IsExplaining());
    const std::int32_t listen[] = {1001};
    ctrl_.BuildStepList(listen);
    ctrl_.StartSteps();
    EXPECT_FALSE(ctrl_.IsExplaining());
    EXPECT_EQ(ctrl_.QueuedSteps(), 2u);
    EXPECT_FALSE(ctrl_.IsPositionTimerOff());
}

// With Continue on, one NextItem call moves to the second range. StartSteps then builds its range
// record from it, and the first pop discards the open record.
TEST_F(StepQueueTest, RangeStepsReadTheRangeAtTheRangeIndex) {
    ctrl_.SetTeachMode(TeachMode::Material);
    ctrl_.m_bContinuePlay = true;
    ctrl_.SetPlayRanges({{100, 200}, {300, 400}});
    const std::int32_t codes[] = {1001};
    ctrl_.BuildStepList(codes);
    EXPECT_EQ(ctrl_.NextItem(), 1);
    ctrl_.StartSteps();
    ctrl_.PopStepRecord();
    auto range = ctrl_.PopStepRecord();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->masterStart, 300);
    EXPECT_EQ(range->masterStop, 400);

    // Without any range a range step plays the player's stored range.
    ctrl_.SetPlayRanges({});
    ctrl_.StartSteps();
    ctrl_.PopStepRecord();
    range = ctrl_.PopStepRecord();
    EXPECT_EQ(range->masterStart, 0);
    EXPECT_EQ(range->masterStop, 0);
}

// Three ranges and item base 10. Loop alone replays range 0 each time, posting 10. Continue alone
// posts 11 and 12, fails on the third call past the last range, then posts 11 again. Both together
// wrap after the last range: 11, 12, 10, 11. Neither flag set fails every call and posts nothing.
// NextItem never touches the step index.
TEST_F(StepQueueTest, NextItemFollowsContinueAndLoop) {
    struct Row {
        bool cont;
        bool loop;
        std::vector<int> results;  // of four calls over three ranges
        std::vector<int> items;    // posted item numbers (item base 10)
    };
    const Row rows[] = {
        {false, false, {0, 0, 0, 0}, {}},
        {false, true, {1, 1, 1, 1}, {10, 10, 10, 10}},
        {true, false, {1, 1, 0, 1}, {11, 12, 11}},
        {true, true, {1, 1, 1, 1}, {11, 12, 10, 11}},
    };
    for (const Row& row : rows) {
        items_.clear();
        ctrl_.m_bContinuePlay = row.cont;
        ctrl_.m_bLoopPlay = row.loop;
        // Resetting the ranges each row starts the range position over.
        ctrl_.SetPlayRanges({{0, 1}, {1, 2}, {2, 3}});
        ctrl_.SetItemBase(10);
        std::vector<int> results;
        for (int i = 0; i < 4; ++i) {
            results.push_back(ctrl_.NextItem());
            EXPECT_EQ(ctrl_.StepIndex(), -1);
        }
        // Item numbers reach the callback through the message queue, so items_ is checked only
        // after pumping it.
        win::PumpMessages();
        EXPECT_EQ(results, row.results) << row.cont << row.loop;
        EXPECT_EQ(items_, row.items) << row.cont << row.loop;
    }
}

// An opening record is kept whole. A play record (1001) only copies its start and stop into the
// kept step, leaving the file, audio types and master action of the open, and ignoring its slave
// fields. A record that is not sent, here while Paused, changes nothing. A sent 1003 resets the
// step to a default record.
TEST(LessonCurrentStep, KeptFromTheRecordsSent) {
    CLessonCtrl ctrl;  // sockets closed: the senders' guards decide, nothing leaves
    ctrl.SetTeacherFlag(true);
    ctrl.SetClassState(ClassState::InClass);
    ctrl.SetTeachMode(TeachMode::Material);

    StepRecord open;
    open.masterActive = 1;
    open.masterAction = 1000;
    open.masterCast.SetFile(u"lesson.avi");
    open.audioType[0] = 9;
    ctrl.SendStepRecord(open);
    EXPECT_EQ(ctrl.CurrentStep(), open);

    StepRecord play;
    play.masterActive = 1;
    play.masterAction = 1001;
    play.masterStart = 5;
    play.masterStop = 6;
    play.slaveActive = 1;
    ctrl.SendStepRecord(play);
    StepRecord expected = open;
    expected.masterStart = 5;
    expected.masterStop = 6;
    EXPECT_EQ(ctrl.CurrentStep(), expected);

    StepRecord stop;
    stop.masterAction = 1003;
    ctrl.SetClassState(ClassState::Paused);  // not sent: nothing changes
    ctrl.SendStepRecord(stop);
    EXPECT_EQ(ctrl.CurrentStep(), expected);
    ctrl.SetClassState(ClassState::InClass);
    ctrl.SendStepRecord(stop);
    EXPECT_EQ(ctrl.CurrentStep(), StepRecord{});
}

TEST(LessonMethods, CatalogueTranslatedThroughLanguageIni) {
    TempDir folder;
    WriteFile(folder.File("language.ini"),
              "[Language]\r\nDefault=Deutsch\r\n[Deutsch]\r\nListen=Hoeren\r\nSynCompare=\r\n");
    // The program folder points at the temporary language.ini only while the catalogue is built,
    // and is reset before any later test runs.
    OverrideProgramFolder(folder.Str());
    CLessonCtrl ctrl;
    ctrl.BuildMethodCatalogue();
    OverrideProgramFolder("");
    ASSERT_EQ(ctrl.MethodNames().size(), 10u);
    // An empty translation shows the English text.
    EXPECT_EQ(ctrl.MethodNames()[3], u"Hoeren Hoeren SynFollow SynCompare ");
    EXPECT_EQ(ctrl.MethodCodes(3), (std::vector<std::int32_t>{1001, 1001, 1011, 1012}));
    // An index past the ten methods gives no codes.
    EXPECT_TRUE(ctrl.MethodCodes(10).empty());
}

}  // namespace
