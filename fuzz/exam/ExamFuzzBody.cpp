/*
 * Dispatches one fuzz input by its first byte modulo 4 to a reader: whole item records, an items
 * packet, an exam packet, or a run of raw answer-sheet records. What the readers yield goes to two
 * consumers. Edit applies the editors' list operations to items, and Score builds the score table,
 * charts and reports from sheets. Every promise is tested with Check, which aborts so that the
 * fuzzer keeps the input.
 */
#include "ExamFuzzBody.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "station/protocol/ExamPackets.h"
#include "station/protocol/ItemPackets.h"
#include "tools/editors/ItemFields.h"
#include "tools/editors/TextItemList.h"
#include "tools/exam/ExamReport.h"

namespace examfuzz {
namespace {

using namespace classroom;

void Check(bool promise) {
    if (!promise) std::abort();
}

void CheckItem(const TextItem& item) {
    Check(item.text.size() <= 2999);
    Check(item.answerCount <= 6);
}

void CheckList(const TextItemList& list) {
    Check(list.Size() <= TextItemList::kMaxItems);
    // Items stay in time order; equal times side by side are allowed.
    for (std::size_t i = 1; i < list.Size(); ++i) Check(list.At(i - 1).timeMs <= list.At(i).timeMs);
}

// The editors' rules over received or stored items.
void Edit(std::span<const TextItem> items) {
    TextItemList questions;
    TextItemList lines;
    for (const TextItem& item : items) {
        CheckItem(item);
        // Each item is merged into two separate lists, once as a question and once as a text line.
        questions.MergeQuestion(item);
        lines.MergeTextLine(item);
        const itemfields::QuestionFields fields = itemfields::FieldsOf(item);
        // Turning an item into fields and back must still meet the item limits.
        CheckItem(itemfields::MakeQuestion(fields, 3600));
    }
    CheckList(questions);
    CheckList(lines);
    // Starts from a copy of the filled line list, so Place works on a list that already holds
    // entries.
    TextItemList placed = lines;
    for (const TextItem& item : items) placed.Place(item);
    CheckList(placed);
    const std::vector<float> times = lines.Times();
    // Keeps the first half of the line times: five lines keep two, and one line keeps none.
    questions.KeepTimes(std::span(times).first(times.size() / 2));
    CheckList(questions);
    // No check follows; this call is exercised only for crashes and sanitizer reports.
    questions.ClearAnswers(-3, 1000);
    // The text of the first line's time in seconds, for example 2500 ms gives 2.5, selects the
    // line to remove.
    if (lines.Size() > 0) lines.RemoveAtTimeText(itemfields::TimeText(lines.At(0).timeMs / 1000.0));
    CheckList(lines);
}

// The score window's and the reports' view of sheets.
void Score(std::vector<ExamAnswer> sheets) {
    for (const ExamAnswer& s : sheets) Check(s.studentName.size() <= 63);
    const exam::ScoreTable table = exam::BuildScoreTable(sheets, {});
    const std::size_t n = exam::ExamQuestionCount(sheets);
    Check(n <= ExamAnswer::kEntries);
    // Each of the n questions gets a column, plus three further columns.
    Check(table.columns.size() == n + 3);
    for (const exam::ScoreRow& row : table.rows) Check(row.cells.size() == n);
    int seen = 0;
    for (auto chart : {exam::ScoreStatChart(sheets, {}), exam::QuestionStatChart(sheets, {}),
                       exam::SelectionStatChart(sheets, {}),
                       exam::StudentChart(sheets, sheets.size() - 1, exam::kExamOneQuestion, seen, {})}) {
        // A chart may be absent; only a chart that is present is checked.
        if (chart) Check(chart->categories.size() <= exam::kMaxCategories);
    }
    const exam::ReportHeader header{u"d", u"s", u"t", u"e"};
    (void)exam::CsvReport(sheets, header);
    (void)exam::TxtReport(sheets, header, {});
}

}  // namespace

void RunOne(std::span<const std::uint8_t> data) {
    if (data.empty()) return;
    const std::span<const std::uint8_t> rest = data.subspan(1);
    switch (data[0] % 4) {
    case 0:
        Edit(ReadTextItems(rest));
        break;
    case 1:
        if (auto c = ParseCommandBody(rest, kMagicItems)) {
            if (auto item = ReadTextItem(c->args)) Edit(std::span(&*item, 1));
            if (auto list = ReadItemList(c->args)) {
                Check(list->times.size() <= kMaxItems);
                TextItemList items;
                TextItem item;
                // A default item with only its time set is placed for each listed time.
                for (float t : list->times) {
                    item.timeMs = t;
                    items.Place(item);
                }
                CheckList(items);
                items.KeepTimes(list->times);
            }
        }
        break;
    case 2:
        if (auto c = ParseCommandBody(rest, kMagicExam)) {
            if (auto sheet = ReadExamAnswer(c->args)) {
                Check(sheet->questionCount >= 0 && sheet->questionCount <= 512);
                // The same sheet twice, so the score code sees two identical students.
                Score({*sheet, *sheet});
            }
        }
        break;
    default: {
        std::vector<ExamAnswer> sheets;
        // Only whole records are read, at most 8; bytes for 2.5 records give two attempts, and
        // records the reader refuses are skipped.
        for (std::size_t at = 0; at + ExamAnswer::kSize <= rest.size() && sheets.size() < 8; at += ExamAnswer::kSize) {
            if (auto sheet = RecordFromBytes<ExamAnswer>(rest.subspan(at))) sheets.push_back(*sheet);
        }
        if (!sheets.empty()) Score(std::move(sheets));
        break;
    }
    }
}

}  // namespace examfuzz
