// The exam reports, byte for byte, and the CSV as a spreadsheet reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "ExamFixture.h"
#include "support/TempDir.h"
#include "tools/exam/ExamReport.h"

using namespace exam;
using namespace examtest;

namespace {

// Month and year are stored the way std::tm keeps them: tm_mon 2 is March and tm_year counts from
// 1900, so the report must print 03/07/2026 09:05. The comma in the school name and the quotes
// around the teacher's name are there to exercise CSV quoting.
ReportHeader Header() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    return {ReportDateText(t), u"Hill School, North", u"Ms \"Gray\"", u"Unit 4"};
}

// Writes a FF FE byte order mark, then each UTF-16 unit as two bytes, low byte first, so an
// expected text can be compared byte for byte with what TxtReport returns.
std::string Utf16Le(WStringView text) {
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

}  // namespace

TEST(ExamReport, GoldenCsv) {
    auto sheets = ThreeSheets();
    // Each cell shows the points earned, then the chosen letter. Anna picked B where A was the
    // key, so her cell is 0/B, and her empty third answer gives an empty cell. Cleo chose A and C,
    // each followed by the points (20/A20/C). Bert's total is 10 + 30 = 40. Fields holding a comma
    // or a quote are wrapped in quotes, with inner quotes doubled.
    const std::string expected =
        "Examination summary report\r\n\r\n\r\n\r\n"
        "Examination Date:        03/07/2026      09:05\r\n\r\n\r\n"
        "\"School/Company name:            Hill School, North\"\r\n\r\n\r\n"
        "\"teacher name:       Ms \"\"Gray\"\"\"\r\n\r\n\r\n"
        "Examination Name:       Unit 4\r\n\r\n\r\n"
        "Question  Number:   ,Question 1,Question 2,Question 3\r\n\r\n"
        "Answer,Score/Answer,Score/Answer,Score/Answer,Total Score\r\n"
        "Anna,0/B,0/D,,0\r\n"
        "\"Bert, Jr.\",10/A,0/B,30/B,40\r\n"
        "Cleo,10/A,20/A20/C,30/B,60\r\n";
    EXPECT_EQ(CsvReport(sheets, Header()), expected);
    // CsvReport writes each total back into the sheet, so the 33 that the fixture set is gone.
    EXPECT_EQ(sheets[1].score, 40);
    // A question without key letters keeps its (empty) header field.
    sheets[0].answers[1].key = {};
    EXPECT_NE(CsvReport(sheets, Header()).find("Answer,Score/Answer,,Score/Answer,Total Score\r\n"), std::string::npos);
    // Cancelled names: the report is complete with empty names.
    ReportHeader empty = Header();
    empty.teacher.clear();
    empty.examName.clear();
    const std::string report = CsvReport(sheets, empty);
    // With the name cleared, the teacher line has no quote left to escape and is written without
    // surrounding quotes.
    EXPECT_NE(report.find("teacher name:       \r\n\r\n\r\nExamination Name:       \r\n"), std::string::npos);
}

TEST(ExamReport, GoldenTxt) {
    auto sheets = ThreeSheets();
    sheets[0].answers[1].score = 0;  // a question worth nothing still has its field on every line
    // Unlike the CSV, this uses tabs and bare LF line ends, puts a trailing tab after the question
    // titles and leaves the quotes around "Gray" unescaped.
    const WString expected =
        u"Examination summary report\n\n\n\n"
        u"Examination Date:        03/07/2026      09:05\n\n\n"
        u"School/Company name:        Hill School, North\n\n\n"
        u"teacher name:        Ms \"Gray\"\n\n\n"
        u"Examination Name:        Unit 4\n\n\n"
        u"Question  Number:        \tQuestion 1\tQuestion 2\tQuestion 3\t\n\n"
        u"Answer\tScore/Answer\tScore/Answer\tScore/Answer\tTotal Score\n"
        u"Anna\t0/B\t0/D\t\t0\n"
        u"Bert, Jr.\t10/A\t0/B\t30/B\t40\n"
        u"Cleo\t10/A\t20/A20/C\t30/B\t60\n";
    // An empty translation leaves the labels as they are.
    EXPECT_EQ(TxtReport(sheets, Header(), {}), Utf16Le(expected));
    // Labels go through the translation; names and cells do not.
    const std::string translated =
        TxtReport(sheets, Header(), [](WStringView t) { return t == u"Answer" ? WString(u"Antwort") : WString(t); });
    // substr(2) drops the byte order mark from the needle, so it can be found in the middle of the
    // report.
    EXPECT_NE(translated.find(Utf16Le(u"\nAntwort\tScore/Answer").substr(2)), std::string::npos);
}

// Python's csv module reads the file back. The test needs python3 on the PATH and passes only when
// every assert in the script holds, which makes std::system return 0.
TEST(ExamReport, CsvReadsBackWithEveryColumnInPlace) {
    auto sheets = ThreeSheets();
    sheets[0].studentName = u"Anna \"Ann\" Öberg, II";
    TempDir dir;
    const std::string path = dir.File("report.csv");
    {
        // Binary mode keeps the report's CRLF line ends exactly as CsvReport produced them.
        std::ofstream out(path, std::ios::binary);
        out << CsvReport(sheets, Header());
    }
    const std::string script = dir.File("check.py");
    WriteFile(script,
              "import csv, sys\n"
              "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
              "assert rows[0] == ['Examination summary report'], rows[0]\n"
              "assert ['School/Company name:            Hill School, North'] in rows\n"
              "table = rows[-4:]\n"
              "assert table[0] == ['Answer', 'Score/Answer', 'Score/Answer', 'Score/Answer', 'Total Score'], table[0]\n"
              "assert table[1] == ['Anna \"Ann\" \\u00d6berg, II', '0/B', '0/D', '', '0'], table[1]\n"
              "assert table[2] == ['Bert, Jr.', '10/A', '0/B', '30/B', '40'], table[2]\n"
              "assert table[3] == ['Cleo', '10/A', '20/A20/C', '30/B', '60'], table[3]\n");
    const std::string command = "python3 '" + script + "' '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}
