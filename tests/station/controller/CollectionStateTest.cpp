// The controller's answer collection and reclaim wait on their own: the
// order students are asked in, when each ends, and what is kept.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "station/controller/AnswerCollection.h"
#include "station/controller/ReclaimWait.h"

namespace {

// Runs ticks until the collection finishes; one entry per tick: the id
// asked, 0 for a tick that asked nobody.
std::vector<std::uint32_t> Walk(CAnswerCollection& c, const std::set<std::uint32_t>& waiting, int maxTicks = 50) {
    // Each entry is the id asked on that tick, or 0 when the step had no id; the tick that reports
    // finished is not recorded.
    std::vector<std::uint32_t> ticks;
    for (int i = 0; i < maxTicks; ++i) {
        // The predicate tells the collection which ids still await an answer, so ids outside
        // waiting are passed over.
        const CAnswerCollection::Step step = c.Tick([&](std::uint32_t id) { return waiting.count(id) != 0; });
        if (step.finished) return ticks;
        ticks.push_back(step.ask.value_or(0));
    }
    // ADD_FAILURE rather than a fatal assert, so the caller still compares the ticks gathered so
    // far.
    ADD_FAILURE() << "no end";
    return ticks;
}

// For {11,12,13}, all waiting, one id is asked per tick, then three empty ticks pass, and the
// fourth tick after the last ask reports finished. Ids that are not waiting take no tick of their
// own, and an empty list gives just the three empty ticks.
TEST(AnswerCollection, AsksEachWaitingStudentOncePerTickThenEndsFourTicksLater) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> ids;
        std::set<std::uint32_t> waiting;
        std::vector<std::uint32_t> ticks;
    };
    const Case cases[] = {
        {"three waiting", {11, 12, 13}, {11, 12, 13}, {11, 12, 13, 0, 0, 0}},
        {"delivered and offline ones skipped", {11, 12, 13, 14}, {12, 14}, {12, 14, 0, 0, 0}},
        {"nobody waiting", {11, 12}, {}, {0, 0, 0}},
        {"no students", {}, {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAnswerCollection collection;
        collection.Start(c.ids);
        EXPECT_TRUE(collection.IsRunning());
        EXPECT_FALSE(collection.Finished().IsSet());
        EXPECT_EQ(Walk(collection, c.waiting), c.ticks);
        EXPECT_FALSE(collection.IsRunning());
        EXPECT_TRUE(collection.Finished().IsSet());
        // Ticks after the end do nothing.
        EXPECT_TRUE(collection.Tick([](std::uint32_t) { return true; }).finished);
    }
}

// Cancel before any Start signals nothing. A later Start clears Finished and begins from its own
// new list.
TEST(AnswerCollection, CancelEndsItAtOnceAndStartBeginsAgain) {
    CAnswerCollection collection;
    collection.Cancel();  // nothing running: nothing signalled
    EXPECT_FALSE(collection.Finished().IsSet());
    collection.Start({1, 2});
    EXPECT_EQ(*collection.Tick([](std::uint32_t) { return true; }).ask, 1u);
    collection.Cancel();
    EXPECT_TRUE(collection.Finished().IsSet());
    EXPECT_FALSE(collection.IsRunning());
    collection.Start({7});
    EXPECT_FALSE(collection.Finished().IsSet());
    EXPECT_EQ(*collection.Tick([](std::uint32_t) { return true; }).ask, 7u);
}

// Only fileLength is set, which is enough for the tests to tell one answer from another.
classroom::CollectionBlock Block(std::uint64_t length) {
    classroom::CollectionBlock b;
    b.fileLength = length;
    return b;
}

// OnAnswer is refused outside a wait. Answers are kept one per student, so a repeat replaces the
// earlier one, and CheckAllAnswered counts distinct students. End keeps the answers until the next
// Begin empties them, and Expire ends a wait without all answers and sets Done.
TEST(ReclaimWait, OverWhenEveryStudentAnsweredOnceOrOnExpiry) {
    CReclaimWait wait;
    EXPECT_FALSE(wait.OnAnswer(1, Block(5))) << "no wait running";
    EXPECT_FALSE(wait.CheckAllAnswered(0));
    wait.Begin();
    EXPECT_TRUE(wait.IsWaiting());
    EXPECT_FALSE(wait.IsOver());
    EXPECT_TRUE(wait.OnAnswer(1, Block(5)));
    EXPECT_TRUE(wait.OnAnswer(1, Block(6)));  // the same student again: replaces
    EXPECT_FALSE(wait.CheckAllAnswered(2)) << "one student answered twice, not two";
    ASSERT_EQ(wait.Answers().size(), 1u);
    EXPECT_EQ(wait.Answers()[0].block.fileLength, 6u);
    EXPECT_TRUE(wait.OnAnswer(2, Block(7)));
    EXPECT_TRUE(wait.CheckAllAnswered(2));
    EXPECT_TRUE(wait.IsOver());
    wait.End();
    EXPECT_FALSE(wait.IsWaiting());
    EXPECT_EQ(wait.Answers().size(), 2u) << "readable until the next wait";

    wait.Begin();
    EXPECT_TRUE(wait.Answers().empty());
    EXPECT_FALSE(wait.Done().IsSet());
    wait.Expire();
    EXPECT_TRUE(wait.IsOver());
    EXPECT_TRUE(wait.Done().IsSet());
}

}  // namespace
