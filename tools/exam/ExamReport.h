// The "Examination summary report" of a set of answer sheets, as CSV (UTF-8,
// CR LF, a field quoted when it holds a comma, a quote or a line break) and
// as TXT (UTF-16LE with a byte-order mark, LF, a TAB after each field). Both
// give one field per question on every table line, so columns stay in place.
// A report cell shows what the score window shows (0/B for a wrong answer).
#pragma once
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "tools/exam/ExamScores.h"

namespace exam {

struct ReportHeader {
    WString date;     // ReportDateText
    WString school;
    WString teacher;
    WString examName;
};

// "        MM/DD/YYYY      HH:MM" of a local time.
WString ReportDateText(const std::tm& local);

// The reports' bytes. Each stores the sheets' totals into their value fields.
std::string CsvReport(std::span<ExamAnswer> sheets, const ReportHeader& header);
std::string TxtReport(std::span<ExamAnswer> sheets, const ReportHeader& header, const Translate& tr);

}  // namespace exam
