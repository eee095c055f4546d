/*
 * Writes the exam summary report in two byte layouts from the same score table. The CSV is UTF-8
 * with CR LF and quoted fields; the TXT is UTF-16LE with a byte-order mark and TAB-separated
 * fields. Both write a header block, a question-number line and a line marking questions that have
 * keys, then one row per sheet. Building the table also writes each sheet's total into its score
 * field.
 */
#include "tools/exam/ExamReport.h"

namespace exam {
namespace {

// One CSV field: quoted, with its quotes doubled, when it holds a comma, a
// quote or a line break.
std::string CsvField(WStringView text) {
    std::string utf8 = ToUtf8(text);
    // A field without a comma, quote or line break is written bare. E.g. a"b becomes "a""b" and
    // x,y becomes "x,y".
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
    std::string quoted = "\"";
    for (char c : utf8) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Crlf(int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i) out += "\r\n";
    return out;
}

void AppendUtf16(std::string& out, WStringView text) {
    for (char16_t c : text) {
        // Each UTF-16 unit goes out low byte first; a surrogate pair passes as its two units.
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
}

}  // namespace

WString ReportDateText(const std::tm& t) {
    return FormatW("        %02d/%02d/%4d      %02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour,
                   t.tm_min);
}

std::string CsvReport(std::span<ExamAnswer> sheets, const ReportHeader& header) {
    // Built without translation; only its rows are used here.
    const ScoreTable table = BuildScoreTable(sheets, {});
    const std::size_t n = ExamQuestionCount(sheets);
    std::string out;
    out += "Examination summary report" + Crlf(4);
    out += CsvField(u"Examination Date:" + header.date) + Crlf(3);
    out += CsvField(u"School/Company name:            " + header.school) + Crlf(3);
    out += CsvField(u"teacher name:       " + header.teacher) + Crlf(3);
    out += CsvField(u"Examination Name:       " + header.examName) + Crlf(3);
    out += "Question  Number:   ";
    for (std::size_t i = 0; i < n; ++i) out += ",Question " + std::to_string(i + 1);
    out += Crlf(2);
    out += "Answer";
    // A question with no key on the first sheet gets an empty heading, which keeps one field per
    // question. front() is reached only when n > 0, which needs at least one sheet.
    for (std::size_t i = 0; i < n; ++i) out += KeyLetters(sheets.front().answers[i]).empty() ? "," : ",Score/Answer";
    out += ",Total Score" + Crlf(1);
    for (const ScoreRow& row : table.rows) {
        out += CsvField(row.name);
        for (const WString& cell : row.cells) out += "," + CsvField(cell);
        // Cells come from AnswerCell, e.g. "0/B" for a wrong choice B, followed by the numeric
        // total.
        out += "," + std::to_string(row.total) + Crlf(1);
    }
    return out;
}

std::string TxtReport(std::span<ExamAnswer> sheets, const ReportHeader& header, const Translate& tr) {
    const auto T = [&tr](WStringView text) { return tr ? tr(text) : WString(text); };
    const ScoreTable table = BuildScoreTable(sheets, tr);
    const std::size_t n = ExamQuestionCount(sheets);
    const WString blanks = u"        ";
    WString text;
    text += T(u"Examination summary report") + u"\n\n\n\n";
    text += T(u"Examination Date:") + header.date + u"\n\n\n";
    text += T(u"School/Company name:") + blanks + header.school + u"\n\n\n";
    text += T(u"teacher name:") + blanks + header.teacher + u"\n\n\n";
    text += T(u"Examination Name:") + blanks + header.examName + u"\n\n\n";
    text += T(u"Question  Number:") + blanks + u"\t";
    const WString question = T(u"Question");
    for (std::size_t i = 0; i < n; ++i) text += FormatW("%s %d", question.c_str(), static_cast<int>(i + 1)) + u"\t";
    text += u"\n\n";
    text += T(u"Answer") + u"\t";
    const WString scoreAnswer = T(u"Score/Answer");
    for (std::size_t i = 0; i < n; ++i) {
        text += (KeyLetters(sheets.front().answers[i]).empty() ? WString() : scoreAnswer) + u"\t";
    }
    text += T(u"Total Score") + u"\n";
    for (const ScoreRow& row : table.rows) {
        text += row.name + u"\t";
        for (const WString& cell : row.cells) text += cell + u"\t";
        text += row.totalText + u"\n";
    }
    // The bytes FF FE are the UTF-16LE byte-order mark that opens the file.
    std::string out = "\xFF\xFE";
    AppendUtf16(out, text);
    return out;
}

}  // namespace exam
