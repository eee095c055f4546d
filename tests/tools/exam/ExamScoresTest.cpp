// The score table and the chart data of the score window, from answer sheets.
#include <gtest/gtest.h>

#include "ExamFixture.h"
#include "tools/exam/ExamScores.h"

using namespace exam;
using namespace examtest;

namespace {

// Collects the value of one bar from each category, in category order.
std::vector<int> Values(const ChartData& chart, std::size_t bar = 0) {
    std::vector<int> v;
    for (const ChartCategory& c : chart.categories) v.push_back(c.values[bar]);
    return v;
}

std::vector<WString> Labels(const ChartData& chart) {
    std::vector<WString> v;
    for (const ChartCategory& c : chart.categories) v.push_back(c.label);
    return v;
}

// A translation that marks what went through it.
WString Mark(WStringView text) { return u"<" + WString(text) + u">"; }

}  // namespace

TEST(ExamScores, GoldenTableOfThreeSheets) {
    auto sheets = ThreeSheets();
    ScoreTable table = BuildScoreTable(sheets, {});
    EXPECT_EQ(table.columns, (std::vector<WString>{u"Name", u"Score", u"Score Percentage", u"No.1 (A)",
                                                   u"No.2 (AC)", u"No.3 (B)"}));
    ASSERT_EQ(table.rows.size(), 3u);
    struct Expected { WString name, total, percent; std::vector<WString> cells; };
    // The percentage is the total over the full score of 60 with two decimals: Bert has 40/60 =
    // 66.67%. A total of zero is printed as 0.0% rather than 0.00%.
    const std::vector<Expected> expected = {
        {u"Anna", u"0", u"0.0%", {u"0/B", u"0/D", u""}},
        {u"Bert, Jr.", u"40", u"66.67%", {u"10/A", u"0/B", u"30/B"}},
        {u"Cleo", u"60", u"100.00%", {u"10/A", u"20/A20/C", u"30/B"}},
    };
    for (std::size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(table.rows[r].name, expected[r].name);
        EXPECT_EQ(table.rows[r].totalText, expected[r].total);
        EXPECT_EQ(table.rows[r].percent, expected[r].percent);
        EXPECT_EQ(table.rows[r].cells, expected[r].cells);
        // Like the reports, BuildScoreTable writes the total back into the sheet.
        EXPECT_EQ(sheets[r].score, table.rows[r].total);  // the copy's value field holds the total
    }
    // The full score is the sum of the question points: 10 + 20 + 30.
    EXPECT_EQ(FullScore(sheets), 60);
    // Column titles go through the translation.
    EXPECT_EQ(BuildScoreTable(sheets, Mark).columns[3], u"<No>.1 (A)");
}

TEST(ExamScores, SheetsWithFewerOrNoQuestions) {
    auto sheets = ThreeSheets();
    sheets[1].questionCount = 0;   // contributes a row with no answers
    sheets[2].questionCount = 900; // a count beyond the table counts as 512
    ScoreTable table = BuildScoreTable(sheets, {});
    EXPECT_EQ(table.rows[1].cells, (std::vector<WString>{u"", u"", u""}));
    EXPECT_EQ(table.rows[1].percent, u"0.0%");
    // Even with its count cut down to 512, the row keeps one cell per question column of the
    // table, and there are three.
    EXPECT_EQ(table.rows[2].cells.size(), 3u);
    std::vector<ExamAnswer> none = {Sheet(u"Zed", {})};
    // A sheet without questions leaves only the Name, Score and Score Percentage columns.
    EXPECT_EQ(BuildScoreTable(none, {}).columns.size(), 3u);
    // With no questions, or no sheets at all, each chart builder returns an empty optional instead
    // of a chart.
    EXPECT_FALSE(QuestionStatChart(none, {}).has_value());
    EXPECT_FALSE(SelectionStatChart(none, {}).has_value());
    int seen = 0;
    EXPECT_FALSE(StudentChart(none, 0, kExamFull, seen, {}).has_value());
    EXPECT_FALSE(ScoreStatChart({}, {}).has_value());
}

TEST(ExamScores, ChartsOfThreeSheets) {
    const auto sheets = ThreeSheets();
    auto score = ScoreStatChart(sheets, Mark);
    ASSERT_TRUE(score);
    EXPECT_EQ(score->title, u"<Score Stat>");
    EXPECT_EQ(score->yStep, 10);
    // The y axis runs up to the full score, and each bar is one student's total.
    EXPECT_EQ(score->yMax, 60);
    EXPECT_EQ(score->xCaption, u"<Student Name>");
    EXPECT_EQ(score->yCaption, u"<Student Score>");
    EXPECT_EQ(Labels(*score), (std::vector<WString>{u"Anna", u"Bert, Jr.", u"Cleo"}));
    EXPECT_EQ(Values(*score), (std::vector<int>{0, 40, 60}));

    auto question = QuestionStatChart(sheets, {});
    ASSERT_TRUE(question);
    EXPECT_EQ(question->yStep, 2);
    EXPECT_EQ(question->yMax, 3);
    EXPECT_EQ(Labels(*question), (std::vector<WString>{u"No.1 (A)", u"No.2 (AC)", u"No.3 (B)"}));
    // Each bar counts the sheets that got the question wrong. Question 1 is Anna only, question 2
    // is Anna and Bert, and question 3 is Anna, who chose nothing.
    EXPECT_EQ(Values(*question), (std::vector<int>{1, 2, 1}));
    // A question everybody answered correctly keeps a bar of 1.
    std::vector<ExamAnswer> allRight = {sheets[2], sheets[2]};
    EXPECT_EQ(Values(*QuestionStatChart(allRight, {})), (std::vector<int>{1, 1, 1}));

    auto selection = SelectionStatChart(sheets, {});
    ASSERT_TRUE(selection);
    ASSERT_EQ(selection->legend.size(), 6u);
    EXPECT_EQ(selection->legend[2], (std::pair<WString, int>{u"C", 7}));
    // For question 1, Anna's B and Bert's A are counted once each. For question 2, the choices A,
    // B, C and D each appear once, and every letter carries its own colour, matching the legend (C
    // is 7).
    const std::array<int, 10> q1 = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0};  // Cleo's A is stored as 2
    const std::array<int, 10> q2 = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(selection->categories[0].values, q1);
    EXPECT_EQ(selection->categories[1].values, q2);
    EXPECT_EQ(selection->categories[1].colours, (std::array<int, 10>{2, 3, 7, 6, 4, 5, 0, 0, 0, 0}));
}

TEST(ExamScores, OneStudentChart) {
    const auto sheets = ThreeSheets();
    int seen = 0;
    auto bert = StudentChart(sheets, 1, kExamFull, seen, {});
    ASSERT_TRUE(bert);
    // The title is the student's name, three spaces, and the total.
    EXPECT_EQ(bert->title, u"Bert, Jr.   Total Score:40");
    EXPECT_EQ(bert->yStep, 30);  // the last question's score
    EXPECT_EQ(bert->yMax, 60);
    EXPECT_TRUE(bert->legend.empty());
    // The labels show the letters the student chose, not the key, which is why an empty choice
    // gives "No.3 ()".
    EXPECT_EQ(Labels(*bert), (std::vector<WString>{u"No.1 (A)", u"No.2 (B)", u"No.3 (B)"}));
    // Bars show what each question is worth, whether or not it was answered right. The colour
    // marks the answer: 0 for right and 2 for wrong, as Bert's wrong second answer shows.
    EXPECT_EQ(Values(*bert), (std::vector<int>{10, 20, 30}));
    std::vector<int> colours;
    for (const auto& c : bert->categories) colours.push_back(c.colours[0]);
    EXPECT_EQ(colours, (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(Labels(*StudentChart(sheets, 0, kExamFull, seen, {}))[2], u"No.3 ()");
    EXPECT_EQ(StudentChart(sheets, 7, kExamFull, seen, {})->title.substr(0, 4), u"Anna");  // no such row: row 0

    // One sheet: True/False legend; a one-question exam scales to the largest score seen.
    std::vector<ExamAnswer> one = {Sheet(u"Solo", {Entry({2}, {2}, 15)})};
    seen = 40;
    // For a one-question exam, seen holds the largest score met so far. It is read as the scale
    // when it is larger (40 beats 15) and raised when the score is larger, as the call with seen
    // at 0 shows.
    auto solo = StudentChart(one, 0, kExamOneQuestion, seen, {});
    ASSERT_TRUE(solo);
    EXPECT_EQ(solo->legend, (std::vector<std::pair<WString, int>>{{u"False", 2}, {u"True", 0}}));
    EXPECT_EQ(solo->yStep, 40);
    EXPECT_EQ(solo->yMax, 40);
    seen = 0;
    EXPECT_EQ(StudentChart(one, 0, kExamOneQuestion, seen, {})->yMax, 15);
    EXPECT_EQ(seen, 15);
}
