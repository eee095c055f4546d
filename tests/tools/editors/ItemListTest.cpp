// The editors' list rules and field clamps, without a window.
#include <gtest/gtest.h>

#include "tools/editors/ItemFields.h"
#include "tools/editors/TextItemList.h"

using classroom::TextItem;
using namespace itemfields;

namespace {

// Builds a question item at ms milliseconds with the given text and default other fields.
TextItem At(float ms, WStringView text = u"") {
    TextItem item;
    item.kind = classroom::kItemQuestion;
    item.timeMs = ms;
    item.text = WString(text);
    return item;
}

// Joins item texts in list order, so one string shows both the order and which items remain.
WString Texts(const TextItemList& list) {
    WString all;
    for (const TextItem& item : list.Items()) all += item.text;
    return all;
}

// What "Update" enters for a time typed in the field.
TextItem Typed(const char16_t* seconds, WStringView text) { return MakeTextLine(seconds, text, 3600); }

}  // namespace

TEST(TextItemList, ReplaceWindowOf200Milliseconds) {
    struct Case { const char16_t* first; const char16_t* second; std::size_t kept; };
    // Two typed times less than 200 ms apart count as one entry and the later one replaces the
    // first: 12.3 then 12.45 differ by 150 ms and keep 1. A gap of 200 ms, as from 12.3 to 12.5 or
    // 0.1 to 0.3, keeps both.
    for (Case c : {Case{u"12.3", u"12.45", 1}, Case{u"12.3", u"12.5", 2}, Case{u"12.5", u"12.3", 2},
                   Case{u"12.45", u"12.3", 1}, Case{u"5.0", u"5.1", 1}, Case{u"5.0", u"5.0", 1},
                   Case{u"0.1", u"0.3", 2}}) {
        TextItemList list;
        list.Place(Typed(c.first, u"a"));
        list.Place(Typed(c.second, u"b"));
        EXPECT_EQ(list.Size(), c.kept) << ToUtf8(c.first) << " then " << ToUtf8(c.second);
        if (c.kept == 1) EXPECT_EQ(list.At(0).text, u"b");
    }
    // Only the first near item is replaced; the new one goes before the first later item.
    TextItemList list;
    // Each text is the whole second of its time: 1000 gives 1 and 3150 gives 3.
    for (float ms : {1000.f, 3000.f, 3150.f, 5000.f}) list.Append(At(ms, WString(1, u'0' + static_cast<char16_t>(ms / 1000))));
    // 3100 is near both 3000 and 3150; only the first of these, 3000, is replaced, giving 1x35.
    list.Place(At(3100, u"x"));
    EXPECT_EQ(Texts(list), u"1x35");
    list.Place(At(9000, u"9"));
    // 9000 goes last and 0 goes first, each placed before the first later item.
    list.Place(At(0, u"0"));
    EXPECT_EQ(Texts(list), u"01x359");
}

TEST(TextItemList, ReceivedItemsMergeAndPrune) {
    TextItemList questions;
    TextItem q = At(2000, u"old");
    q.answer.chosen = {0, 1, 0, 0, 0, 0};
    questions.Append(At(1000, u"a"));
    questions.Append(q);
    TextItem update = At(2000, u"new");
    update.answer.key = {0, 1, 0, 0, 0, 0};
    // An exact-time merge replaces text and key but keeps the stored chosen answers.
    questions.MergeQuestion(update);
    ASSERT_EQ(questions.Size(), 2u);
    EXPECT_EQ(questions.At(1).text, u"new");
    EXPECT_EQ(questions.At(1).answer.chosen, q.answer.chosen);  // the student's choices stay
    EXPECT_EQ(questions.At(1).answer.key, update.answer.key);
    // 2000.5 misses 2000 by half a millisecond, so it is inserted after it rather than merged.
    questions.MergeQuestion(At(2000.5f, u"near"));               // not the same time: inserted
    questions.MergeQuestion(At(500, u"first"));
    EXPECT_EQ(Texts(questions), u"firstanewnear");

    TextItemList lines;
    lines.Append(At(1000, u"a"));
    lines.MergeTextLine(At(1000, u"b"));
    // 1000 replaces a; 1050 has no exact match and is added.
    lines.MergeTextLine(At(1050, u"c"));  // exact times only
    EXPECT_EQ(Texts(lines), u"bc");

    const float keep[] = {1050, 7};
    // Items whose time is not listed are dropped: 1000 goes, 1050 stays, and 7 matches nothing; an
    // empty list removes every item.
    lines.KeepTimes(keep);
    EXPECT_EQ(Texts(lines), u"c");
    questions.KeepTimes({});
    EXPECT_EQ(questions.Size(), 0u);

    // Insert (a project's or the controller's item): same time removed first.
    lines.Insert(At(1050, u"d"));
    lines.Insert(At(10, u"e"));
    EXPECT_EQ(Texts(lines), u"ed");
}

TEST(TextItemList, DeleteByWhenTextAndClearAnswers) {
    TextItemList list;
    for (float ms : {12340.f, 12349.f, 12360.f, 20000.f}) list.Append(At(ms, u"."));
    // Matching uses the one-decimal seconds text: 12340 and 12349 both show 12.3 and go, while
    // 12360 shows 12.4 and stays.
    EXPECT_EQ(list.RemoveAtTimeText(u"12.3"), 2u);  // 12.34 and 12.349 both read "12.3"
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.RemoveAtTimeText(u"99.9"), 0u);

    for (std::size_t i = 0; i < 2; ++i) {
        TextItem item = list.At(i);
        item.answer.chosen.fill(1);
        // Insert replaces each item with a copy whose six choices are all set.
        list.Insert(item);
    }
    // Positions count from 1 and are clamped: 2 to 99 clears only the second item, and -5 to 1
    // clears the first; the reversed range 3 to 2 clears nothing.
    list.ClearAnswers(2, 99);  // clamped to the list
    EXPECT_EQ(list.At(0).answer.chosen[0], 1);
    EXPECT_EQ(list.At(1).answer.chosen[0], 0);
    list.ClearAnswers(-5, 1);
    EXPECT_EQ(list.At(0).answer.chosen[0], 0);
    list.ClearAnswers(3, 2);  // nothing
}

TEST(TextItemList, AtMost512Items) {
    TextItemList list;
    // 600 items a second apart, but placement stops at kMaxItems.
    for (int i = 0; i < 600; ++i) list.Place(At(static_cast<float>(i * 1000)));
    EXPECT_EQ(list.Size(), TextItemList::kMaxItems);
    // 5000 is already held, so replacing it succeeds even at the limit.
    EXPECT_TRUE(list.Place(At(5000, u"replaced")));  // a replacement still fits
    // Append past the limit fails, and a NaN time is refused.
    EXPECT_FALSE(list.Append(At(1e9f)));
    EXPECT_FALSE(list.Place(At(std::numeric_limits<float>::quiet_NaN())));
}

TEST(ItemFields, TimeScoreTextAndChoiceClamps) {
    struct TimeCase { const char16_t* typed; double max; bool rewritten; const char16_t* text; const char16_t* clock; };
    // Times above max are rewritten to max with one decimal: 75 with max 60.25 gives 60.2. The
    // clock shows hours, minutes and whole seconds, so 3725.4 gives 01 : 02 : 05. An empty field
    // or a lone dot stays as typed and reads as zero.
    for (TimeCase c : {TimeCase{u"12.5", 60, false, u"12.5", u"00 : 00 : 12"},
                       TimeCase{u"75", 60.25, true, u"60.2", u"00 : 01 : 00"},
                       TimeCase{u"3725.4", 4000, false, u"3725.4", u"01 : 02 : 05"},
                       TimeCase{u"4", 0, true, u"0.0", u"00 : 00 : 00"},  // after a reset: 0 until the length is set
                       TimeCase{u"", 10, false, u"", u"00 : 00 : 00"},
                       TimeCase{u".", 10, false, u".", u"00 : 00 : 00"}}) {
        TimeEdit e = EditTime(c.typed, c.max);
        EXPECT_EQ(e.rewritten, c.rewritten) << ToUtf8(c.typed);
        EXPECT_EQ(e.text, c.text) << ToUtf8(c.typed);
        EXPECT_EQ(e.clock, c.clock) << ToUtf8(c.typed);
    }
    struct ScoreCase { const char16_t* typed; int score; const char16_t* text; };
    // Zero, negative, empty or non-numeric scores become 10, and anything above 255 becomes 255.
    for (ScoreCase c : {ScoreCase{u"25", 25, u"25"}, ScoreCase{u"0", 10, u"10"}, ScoreCase{u"", 10, u"10"},
                        ScoreCase{u"abc", 10, u"10"}, ScoreCase{u"255", 255, u"255"}, ScoreCase{u"999", 255, u"255"},
                        ScoreCase{u"-4", 10, u"10"}}) {
        ScoreField s = ReadScore(c.typed);
        EXPECT_EQ(s.score, c.score) << ToUtf8(c.typed);
        EXPECT_EQ(s.text, c.text) << ToUtf8(c.typed);
    }
    // Text is cut to 2999 UTF-16 units; a surrogate pair that the cut would split is dropped
    // whole, leaving 2998.
    EXPECT_EQ(LimitText(WString(5000, u'q')).size(), 2999u);
    WString pair(2998, u'q');
    pair += u"\U0001F600";  // a pair across the limit is dropped whole
    EXPECT_EQ(LimitText(pair).size(), 2998u);
    // Branch counts map to combo indexes clamped to 0 to 4; costs clamp to indexes 0 to 11, with
    // 30 at index 5.
    EXPECT_EQ(BranchIndexOf(0), 0);
    EXPECT_EQ(BranchIndexOf(6), 4);
    EXPECT_EQ(BranchIndexOf(200), 4);
    EXPECT_EQ(CostIndexOf(30), 5);
    EXPECT_EQ(CostIndexOf(-100), 0);
    EXPECT_EQ(CostIndexOf(1000), 11);
}

TEST(ItemFields, QuestionFromFieldsAndBack) {
    QuestionFields f;
    f.timeText = u"12.45";
    f.text = WString(3100, u'x');
    f.scoreText = u"300";
    f.branchIndex = 1;            // 3 choices
    f.costIndex = 3;              // 20 s
    f.key = {true, false, true, false, true, false};  // E lies beyond the choices
    // The track length is 12.4 s: 12.45 s is clamped to 12.4 s, the score 300 to 255 and the text
    // to 2999 units, and key letters beyond the three choices are dropped, leaving A and C.
    TextItem q = MakeQuestion(f, 12.4);
    EXPECT_EQ(q.kind, classroom::kItemQuestion);
    EXPECT_FLOAT_EQ(q.timeMs, 12400.f);  // clamped to the track length
    EXPECT_EQ(q.answerCount, 3);
    EXPECT_EQ(q.answerTime, 20);
    EXPECT_EQ(q.answer.score, 255);
    EXPECT_EQ(KeyLetters(q), u"AC");
    EXPECT_EQ(q.text.size(), 2999u);
    QuestionFields back = FieldsOf(q);
    // Converting back shows the time with one decimal and restores the indexes and the clamped
    // score.
    EXPECT_EQ(back.timeText, u"12.4");
    EXPECT_EQ(back.branchIndex, 1);
    EXPECT_EQ(back.costIndex, 3);
    EXPECT_EQ(back.scoreText, u"255");
    // A text line carries no answer count; 7.25 s becomes 7250 ms within the 100 s track.
    TextItem line = MakeTextLine(u"7.25", u"Hello", 100);
    EXPECT_EQ(line.kind, classroom::kItemSyncText);
    EXPECT_FLOAT_EQ(line.timeMs, 7250.f);
    EXPECT_EQ(line.answerCount, 0);
}
