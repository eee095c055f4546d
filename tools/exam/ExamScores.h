// What the score window and the exam reports compute from a set of answer
// sheets: totals, percentages, answer cells, column titles and the data of
// the four charts. No window: the same values feed the table, the charts and
// both reports. The question count and the key letters of an exam are those
// of its first sheet.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/base/Text.h"
#include "station/protocol/ExamRecords.h"

namespace exam {

using classroom::AnswerEntry;
using classroom::ExamAnswer;

// Translation of an English text (GetLangString in the program).
using Translate = std::function<WString(WStringView)>;

// Exam kinds of the controller.
constexpr int kExamOneQuestion = 0;
constexpr int kExamFull = 1;

// The letters 'A' + k of the choices whose key byte is set, A to F.
WString KeyLetters(const AnswerEntry& entry);
// The first chosen letter, or empty when none is chosen.
WString FirstChosenLetter(const AnswerEntry& entry);
// The exam's question count: the first sheet's (0 without sheets).
std::size_t ExamQuestionCount(std::span<const ExamAnswer> sheets);
// Sum of the score bytes of every question of the first sheet.
int FullScore(std::span<const ExamAnswer> sheets);
// Sum of the score bytes of the sheet's correctly answered questions.
int SheetTotal(const ExamAnswer& sheet);
// "0.0%" without points, else "%.2f%%" of the total against the sheet's
// own full score.
WString PercentText(const ExamAnswer& sheet);
// "%d/%c" per chosen letter A to F with the points obtained (the score byte
// when the question was answered correctly, else 0); empty when unanswered.
WString AnswerCell(const AnswerEntry& entry);
// "No.2 (AC)" with the translated "No".
WString QuestionTitle(const Translate& tr, std::size_t index, const AnswerEntry& firstSheetEntry);

struct ScoreRow {
    WString name;
    int total = 0;
    WString totalText;             // "%d"
    WString percent;
    std::vector<WString> cells;    // one per question of the exam
};

struct ScoreTable {
    std::vector<WString> columns;  // "Name", "Score", "Score Percentage", one per question
    std::vector<ScoreRow> rows;
};

// The "Tutor Stat" table. Stores each sheet's total into its value field.
// A sheet holding fewer questions than the exam gets empty cells for the rest.
ScoreTable BuildScoreTable(std::span<ExamAnswer> sheets, const Translate& tr);

// ---- charts
constexpr std::size_t kMaxCategories = 512;
constexpr std::size_t kBarsPerCategory = 10;

struct ChartCategory {
    WString label;
    std::array<int, kBarsPerCategory> values{};
    std::array<int, kBarsPerCategory> colours{};
};

struct ChartData {
    WString title;
    int yStep = 0;
    int yMax = 0;
    int xLabelAngle = 0;
    WString xCaption;
    WString yCaption;
    std::vector<std::pair<WString, int>> legend;  // label, colour index
    std::vector<ChartCategory> categories;        // at most kMaxCategories
};

// "Score Stat": one bar per sheet with its total.
std::optional<ChartData> ScoreStatChart(std::span<const ExamAnswer> sheets, const Translate& tr);
// "Question Stat": per question the number of sheets that got it wrong, at least 1.
std::optional<ChartData> QuestionStatChart(std::span<const ExamAnswer> sheets, const Translate& tr);
// "Selection Stat": per question and choice the number of sheets whose chosen byte is 1.
std::optional<ChartData> SelectionStatChart(std::span<const ExamAnswer> sheets, const Translate& tr);
// "Score" of sheet row: one bar per question with its score byte, green when
// right, red when wrong. maxQuestionScore is the largest question score seen
// (raised here for a one-question exam).
std::optional<ChartData> StudentChart(std::span<const ExamAnswer> sheets, std::size_t row, int examKind,
                                      int& maxQuestionScore, const Translate& tr);

}  // namespace exam
