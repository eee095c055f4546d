/*
 * Derives what the score window and reports show from answer sheets: question titles, answer
 * cells, sheet totals and percentages, a score table and four chart data sets. The first sheet
 * fixes the question count, the full score and the key letters, and the other sheets are read
 * against it. A total counts only the questions flagged correct. BuildScoreTable takes mutable
 * sheets because it writes each total back; the chart builders only read.
 */
#include "tools/exam/ExamScores.h"

#include <algorithm>

namespace exam {
namespace {

constexpr std::size_t kChoices = 6;

WString Letter(std::size_t k) { return WString(1, static_cast<char16_t>(u'A' + k)); }

// A null translator passes the text through unchanged.
WString Tr(const Translate& tr, WStringView text) { return tr ? tr(text) : WString(text); }

ChartData Begin(const Translate& tr, WStringView title, int yStep, int yMax, WStringView xCaption,
                WStringView yCaption) {
    ChartData chart;
    chart.title = Tr(tr, title);
    chart.yStep = yStep;
    chart.yMax = yMax;
    chart.xCaption = Tr(tr, xCaption);
    chart.yCaption = Tr(tr, yCaption);
    return chart;
}

bool HasQuestions(std::span<const ExamAnswer> sheets) { return ExamQuestionCount(sheets) > 0; }

}  // namespace

WString KeyLetters(const AnswerEntry& entry) {
    WString letters;
    for (std::size_t k = 0; k < kChoices; ++k) {
        if (entry.key[k] != 0) letters += Letter(k);
    }
    return letters;
}

WString FirstChosenLetter(const AnswerEntry& entry) {
    for (std::size_t k = 0; k < kChoices; ++k) {
        if (entry.chosen[k] != 0) return Letter(k);
    }
    return {};
}

std::size_t ExamQuestionCount(std::span<const ExamAnswer> sheets) {
    return sheets.empty() ? 0 : classroom::QuestionCount(sheets.front());
}

int FullScore(std::span<const ExamAnswer> sheets) {
    int full = 0;
    // E.g. three questions scored 10, 10 and 5 on the first sheet give 25.
    for (std::size_t i = 0; i < ExamQuestionCount(sheets); ++i) full += sheets.front().answers[i].score;
    return full;
}

int SheetTotal(const ExamAnswer& sheet) {
    int total = 0;
    for (std::size_t i = 0; i < classroom::QuestionCount(sheet); ++i) {
        // Correctness comes from the flag alone, not from comparing chosen with key. E.g. scores
        // 10 and 5 with only the second correct give 5.
        if (sheet.answers[i].correct != 0) total += sheet.answers[i].score;
    }
    return total;
}

WString PercentText(const ExamAnswer& sheet) {
    const int total = SheetTotal(sheet);
    // The early return also avoids dividing by a zero full score. E.g. 5 of a sheet worth 25 gives
    // "20.00%".
    if (total == 0) return u"0.0%";
    int all = 0;
    for (std::size_t i = 0; i < classroom::QuestionCount(sheet); ++i) all += sheet.answers[i].score;
    return FormatW("%.2f", total * 100.0 / all) + u"%";
}

WString AnswerCell(const AnswerEntry& entry) {
    const int points = entry.correct != 0 ? entry.score : 0;
    WString cell;
    for (std::size_t k = 0; k < kChoices; ++k) {
        // Each chosen letter gets its own points prefix. E.g. a wrong answer with B and D chosen
        // gives "0/B0/D", and a correct one scored 10 with A gives "10/A".
        if (entry.chosen[k] != 0) cell += FormatW("%d/", points) + Letter(k);
    }
    return cell;
}

WString QuestionTitle(const Translate& tr, std::size_t index, const AnswerEntry& firstSheetEntry) {
    const WString no = Tr(tr, u"No");
    const WString keys = KeyLetters(firstSheetEntry);
    return FormatW("%s.%d (%s)", no.c_str(), static_cast<int>(index + 1), keys.c_str());
}

ScoreTable BuildScoreTable(std::span<ExamAnswer> sheets, const Translate& tr) {
    ScoreTable table;
    table.columns = {Tr(tr, u"Name"), Tr(tr, u"Score"), Tr(tr, u"Score Percentage")};
    const std::size_t n = ExamQuestionCount(sheets);
    for (std::size_t i = 0; i < n; ++i) table.columns.push_back(QuestionTitle(tr, i, sheets.front().answers[i]));
    for (ExamAnswer& sheet : sheets) {
        ScoreRow row;
        row.name = sheet.studentName;
        row.total = SheetTotal(sheet);
        // The total is written back here, which is why the span is mutable.
        sheet.score = row.total;
        row.totalText = FormatW("%d", row.total);
        row.percent = PercentText(sheet);
        const std::size_t own = classroom::QuestionCount(sheet);
        // Cells past a sheet's own question count stay empty, so every row has n cells.
        for (std::size_t i = 0; i < n; ++i) row.cells.push_back(i < own ? AnswerCell(sheet.answers[i]) : WString());
        table.rows.push_back(std::move(row));
    }
    return table;
}

std::optional<ChartData> ScoreStatChart(std::span<const ExamAnswer> sheets, const Translate& tr) {
    if (sheets.empty()) return std::nullopt;
    // yMax is the first sheet's full score, and only the first kMaxCategories sheets get bars.
    ChartData chart = Begin(tr, u"Score Stat", 10, FullScore(sheets), u"Student Name", u"Student Score");
    for (std::size_t s = 0; s < std::min(sheets.size(), kMaxCategories); ++s) {
        ChartCategory c;
        c.label = sheets[s].studentName;
        c.values[0] = SheetTotal(sheets[s]);
        c.colours[0] = 1;
        chart.categories.push_back(std::move(c));
    }
    return chart;
}

std::optional<ChartData> QuestionStatChart(std::span<const ExamAnswer> sheets, const Translate& tr) {
    if (!HasQuestions(sheets)) return std::nullopt;
    ChartData chart = Begin(tr, u"Question Stat", 2, static_cast<int>(sheets.size()), u"Question NO.",
                            u"Student Error");
    for (std::size_t i = 0; i < ExamQuestionCount(sheets); ++i) {
        ChartCategory c;
        const WString keys = KeyLetters(sheets.front().answers[i]);
        c.label = FormatW("No.%d (%s)", static_cast<int>(i + 1), keys.c_str());
        int wrong = 0;
        for (const ExamAnswer& sheet : sheets) wrong += sheet.answers[i].correct == 0 ? 1 : 0;
        // E.g. 3 wrong sheets give a bar of 3, and a question nobody got wrong still gives 1.
        c.values[0] = std::max(wrong, 1);  // every question keeps a visible bar
        c.colours[0] = 1;
        chart.categories.push_back(std::move(c));
    }
    return chart;
}

std::optional<ChartData> SelectionStatChart(std::span<const ExamAnswer> sheets, const Translate& tr) {
    if (!HasQuestions(sheets)) return std::nullopt;
    static constexpr std::array<int, kChoices> kColours = {2, 3, 7, 6, 4, 5};
    ChartData chart = Begin(tr, u"Selection Stat", 2, static_cast<int>(sheets.size()), u"Selection NO.",
                            u"Student select it");
    for (std::size_t k = 0; k < kChoices; ++k) chart.legend.emplace_back(Letter(k), kColours[k]);
    for (std::size_t i = 0; i < ExamQuestionCount(sheets); ++i) {
        ChartCategory c;
        const WString keys = KeyLetters(sheets.front().answers[i]);
        c.label = FormatW("No.%d (%s)", static_cast<int>(i + 1), keys.c_str());
        for (std::size_t k = 0; k < kChoices; ++k) {
            // Only a chosen byte of exactly 1 counts. E.g. 4 sheets choosing C on question 2 make
            // that category's third value 4.
            for (const ExamAnswer& sheet : sheets) c.values[k] += sheet.answers[i].chosen[k] == 1 ? 1 : 0;
            c.colours[k] = kColours[k];
        }
        chart.categories.push_back(std::move(c));
    }
    return chart;
}

std::optional<ChartData> StudentChart(std::span<const ExamAnswer> sheets, std::size_t row, int examKind,
                                      int& maxQuestionScore, const Translate& tr) {
    if (!HasQuestions(sheets)) return std::nullopt;
    // A row out of range falls back to the first sheet.
    if (row >= sheets.size()) row = 0;
    const ExamAnswer& sheet = sheets[row];
    const std::size_t n = classroom::QuestionCount(sheet);
    int yStep = 0;
    int yMax = 0;
    if (examKind == kExamOneQuestion) {
        // The caller's maxQuestionScore only grows across calls, so the step and the top stay at
        // the largest score seen. E.g. 10 then 5 keeps 10.
        for (std::size_t i = 0; i < n; ++i) maxQuestionScore = std::max<int>(maxQuestionScore, sheet.answers[i].score);
        yStep = yMax = maxQuestionScore;
    } else {
        // Otherwise the step is the last question's score and the top is the first sheet's full
        // score.
        yStep = n > 0 ? sheet.answers[n - 1].score : 0;
        yMax = FullScore(sheets);
    }
    ChartData chart = Begin(tr, u"", yStep, yMax, u"Subject", u"Exam Score");
    chart.title = sheet.studentName + u"   " + Tr(tr, u"Total Score:") + FormatW("%d", SheetTotal(sheet));
    if (sheets.size() == 1) {
        chart.legend.emplace_back(Tr(tr, u"False"), 2);
        chart.legend.emplace_back(Tr(tr, u"True"), 0);
    }
    const WString no = Tr(tr, u"No");
    for (std::size_t i = 0; i < n; ++i) {
        ChartCategory c;
        const WString first = FirstChosenLetter(sheet.answers[i]);
        c.label = FormatW("%s.%d (%s)", no.c_str(), static_cast<int>(i + 1), first.c_str());
        c.values[0] = sheet.answers[i].score;
        // Colour 0 means correct and 2 means wrong, the same indices the single-sheet legend gives
        // True and False.
        c.colours[0] = sheet.answers[i].correct != 0 ? 0 : 2;
        chart.categories.push_back(std::move(c));
    }
    return chart;
}

}  // namespace exam
