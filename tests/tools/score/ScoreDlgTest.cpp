// The score window: the table of three sheets, the one-sheet and
// no-selection cases, the pop-up settings and commands, scrolling, the
// export, and a screenshot of every chart (artifacts/score-*.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "support/TempDir.h"
#include "tools/exam/ExamFixture.h"
#include "tools/score/CScoreDlg.h"
#include "ui/chart/CGraphCtrl.h"

using namespace examtest;
using View = CScoreDlg::View;

namespace {

// Records what the dialog asks of its host. CurrentExamKind and HasSelectionRange return the two
// fields the tests set. The other calls are counted, or, for SendScoreCommand, kept in order as
// raw numbers.
struct FakeHost : IScoreHost {
    int kind = 1;
    bool selection = true;
    int examOneOff = 0;
    int focus = 0;
    std::vector<std::uint32_t> commands;
    int CurrentExamKind() const override { return kind; }
    bool HasSelectionRange() override { return selection; }
    void SwitchOffExamOne() override { ++examOneOff; }
    void SendScoreCommand(classroom::CommandWord word) override { commands.push_back(static_cast<std::uint32_t>(word)); }
    void FocusMainWindow() override { ++focus; }
};

// Builds a score dialog in a temporary program folder. Its dll.ini holds the given settings, and
// its language.ini has Deutsch as the default, with a school name that differs from the English
// one.
struct ScoreWindow {
    TempDir dir;
    FakeHost host;
    QWidget parent;
    std::unique_ptr<CScoreDlg> dlg;
    explicit ScoreWindow(Role role = Role::Teacher, const std::string& settings = "") {
        WriteFile(dir.File("dll.ini"), settings);
        WriteFile(dir.File("language.ini"),
                  "[Language]\nDefault=Deutsch\n[English]\nCurrentSchoolCompanyName=Wrong\n[Deutsch]\nCurrentSchoolCompanyName=Hill School, North\n");
        // Makes the dialog read dll.ini and language.ini from the temporary folder instead of the
        // real program folder.
        OverrideProgramFolder(dir.Str());
        parent.resize(1000, 800);
        dlg = std::make_unique<CScoreDlg>();
        dlg->CreateWindow(role, &parent, &host);
    }
    // Destroys the dialog while the temporary folder is still the program folder, then restores
    // the default.
    ~ScoreWindow() {
        dlg.reset();
        OverrideProgramFolder("");
    }
    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = dlg->Table().item(row, column);
        return item != nullptr ? item->text() : QString();
    }
    QString Header(int column) const { return dlg->Table().horizontalHeaderItem(column)->text(); }
    // The check boxes are found by an object name that is their control number.
    QCheckBox* Box(int id) const { return dlg->findChild<QCheckBox*>(QString::number(id)); }
};

// Saves the window's picture where the test command keeps artifacts.
void SaveScreenshot(CScoreDlg& dlg, const std::string& name) {
    // Artifacts go to LX_BUILD_DIR/artifacts, or ./artifacts when the variable is unset. A null
    // snapshot fails the test before any file is written.
    const char* build = std::getenv("LX_BUILD_DIR");
    const std::filesystem::path folder = std::filesystem::path(build != nullptr ? build : ".") / "artifacts";
    std::filesystem::create_directories(folder);
    const QImage image = dlg.Snapshot();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QString::fromStdString((folder / ("score-" + name + ".png")).string())));
}

}  // namespace

TEST(ScoreDlg, GoldenTableAndChartsOfThreeSheets) {
    ScoreWindow w;
    auto sheets = ThreeSheets();
    w.dlg->SetResults(sheets);
    w.dlg->Popup();
    EXPECT_TRUE(w.dlg->isVisible());
    EXPECT_EQ(w.host.focus, 1);
    // One Popup focuses the main window once and sends exactly one command to the host.
    EXPECT_EQ(w.host.commands, (std::vector<std::uint32_t>{519}));
    // The full score is the highest total here, Cleo's 60. Bert's percentage works out as 40 / 60
    // = 66.67%.
    EXPECT_EQ(w.dlg->FullScore(), 60);

    const QStringList headers = {"Name", "Score", "Score Percentage", "No.1 (A)", "No.2 (AC)", "No.3 (B)"};
    ASSERT_EQ(w.dlg->Table().columnCount(), headers.size());
    for (int c = 0; c < headers.size(); ++c) EXPECT_EQ(w.Header(c), headers[c]);
    // Anna's zero shows as "0.0%" with one decimal, while the nonzero totals keep two. Her third
    // answer cell is empty.
    const std::vector<QStringList> rows = {
        {"Anna", "0", "0.0%", "0/B", "0/D", ""},
        {"Bert, Jr.", "40", "66.67%", "10/A", "0/B", "30/B"},
        {"Cleo", "60", "100.00%", "10/A", "20/A20/C", "30/B"},
    };
    ASSERT_EQ(w.dlg->Table().rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < rows[r].size(); ++c) EXPECT_EQ(w.Cell(r, c), rows[r][c]) << r << "," << c;
    }
    // Bert's total of 40 is the sum of his cells, 10 + 0 + 30, filled into the dialog's own copy
    // of the sheets.
    EXPECT_EQ(w.dlg->Sheets()[1].score, 40);  // the window's copy holds the totals

    // Several sheets: the multi-student views are enabled, "Score Stat" is drawn first.
    for (View v : {View::ScoreStat, View::QuestionStat, View::SelectionStat}) EXPECT_TRUE(w.dlg->ViewButton(v)->isEnabled());
    EXPECT_EQ(w.dlg->CurrentView(), View::ScoreStat);
    EXPECT_EQ(w.dlg->Chart().CategoryCount(), 3);
    SaveScreenshot(*w.dlg, "score-stat");
    w.dlg->ShowView(View::QuestionStat);
    EXPECT_EQ(w.dlg->Chart().Series(1).GetData(0), 2);
    SaveScreenshot(*w.dlg, "question-stat");
    w.dlg->ShowView(View::SelectionStat);
    EXPECT_TRUE(w.dlg->Chart().LegendShown());
    SaveScreenshot(*w.dlg, "selection-stat");
    // Bert's row is selected before the button is clicked, so the student chart is drawn for him.
    w.dlg->Table().selectRow(1);
    w.dlg->ViewButton(View::StudentScore)->click();
    EXPECT_EQ(w.dlg->CurrentView(), View::StudentScore);
    EXPECT_EQ(w.dlg->Chart().Series(1).GetData2(0), 2);  // Bert's wrong answer is red
    SaveScreenshot(*w.dlg, "student-score");

    // Zoom buttons and the scroll bar drive the chart; the position stays within 0 .. full score.
    w.dlg->ShowView(View::ScoreStat);
    w.dlg->findChild<QWidget*>(QStringLiteral("1107"))->metaObject();  // the zoom buttons exist
    struct Scroll { int action; int thumb; int position; };
    // Traced from position 0: a single step gives 5 and a page step gives 10. SliderToMinimum is
    // expected at 5, not 0. A thumb of 250 is held to the full score of 60, and so is
    // SliderToMaximum. A move to 0 gives 0, and stepping back from 0 stays at 0.
    for (Scroll s : {Scroll{QAbstractSlider::SliderSingleStepAdd, 0, 5}, Scroll{QAbstractSlider::SliderPageStepAdd, 0, 10},
                     Scroll{QAbstractSlider::SliderToMinimum, 0, 5}, Scroll{QAbstractSlider::SliderMove, 250, 60},
                     Scroll{QAbstractSlider::SliderToMaximum, 0, 60}, Scroll{QAbstractSlider::SliderMove, 0, 0},
                     Scroll{QAbstractSlider::SliderSingleStepSub, 0, 0}}) {
        w.dlg->OnScroll(s.action, s.thumb);
        EXPECT_EQ(w.dlg->ScrollPosition(), s.position) << s.action;
    }
    w.dlg->Hide();
    EXPECT_FALSE(w.dlg->isVisible());
}

// With a single sheet, the three views that compare students are disabled, and the window opens on
// the student chart instead of the score statistics.
TEST(ScoreDlg, OneSheetOpensOnTheStudentChart) {
    ScoreWindow w;
    std::vector<ExamAnswer> one = {ThreeSheets()[1]};
    w.dlg->SetResults(one);
    w.dlg->Popup();
    for (View v : {View::ScoreStat, View::QuestionStat, View::SelectionStat}) EXPECT_FALSE(w.dlg->ViewButton(v)->isEnabled());
    EXPECT_EQ(w.dlg->CurrentView(), View::StudentScore);
    EXPECT_TRUE(w.dlg->Chart().LegendShown());
    EXPECT_EQ(w.dlg->Chart().CategoryCount(), 3);
    EXPECT_EQ(w.Cell(0, 2), QStringLiteral("66.67%"));
    SaveScreenshot(*w.dlg, "one-sheet");

    // A sheet without questions: a row with no answers, and no chart to draw.
    std::vector<ExamAnswer> empty = {Sheet(u"Zed", {})};
    w.dlg->SetResults(empty);
    w.dlg->Popup();
    // Only Name, Score and Score Percentage are left, so SetResults and Popup rebuild the columns
    // from the new sheets.
    EXPECT_EQ(w.dlg->Table().columnCount(), 3);  // the earlier exam's question columns are gone
    EXPECT_EQ(w.Cell(0, 0), QStringLiteral("Zed"));
    EXPECT_EQ(w.Cell(0, 2), QStringLiteral("0.0%"));
}

TEST(ScoreDlg, OneQuestionExamWithoutSelectionChangesNothing) {
    ScoreWindow w;
    w.dlg->SetResults(ThreeSheets());
    w.dlg->Popup();
    const QString before = w.Cell(1, 1);
    w.host.commands.clear();
    // Exam kind 0 with no selection makes Rebuild call SwitchOffExamOne once, send no command and
    // leave FullScore at 0. The table from the three sheets is kept.
    w.host.kind = 0;
    w.host.selection = false;
    std::vector<ExamAnswer> other = {Sheet(u"New", {Entry({0}, {0}, 5)})};
    w.dlg->SetResults(other);
    w.dlg->Rebuild();
    EXPECT_EQ(w.host.examOneOff, 1);
    EXPECT_TRUE(w.host.commands.empty());
    EXPECT_EQ(w.dlg->FullScore(), 0);
    EXPECT_EQ(w.Cell(1, 1), before);  // the previous table stays
    // With a selection the one-question exam scales to the largest score seen.
    w.host.selection = true;
    w.dlg->Rebuild();
    EXPECT_EQ(w.Cell(0, 0), QStringLiteral("New"));
    EXPECT_EQ(w.dlg->CurrentView(), View::StudentScore);
}

TEST(ScoreDlg, PopupSettingsAndStudentCommands) {
    // Both pop-up settings start switched off in dll.ini.
    ScoreWindow w(Role::Teacher, "[Setting]\nPopupScoreAuto=0\nPopupStuScore=0\n");
    const std::string ini = w.dir.File("dll.ini");
    EXPECT_EQ(w.dlg->PopupScoreAuto(), 0);
    w.dlg->Popup();  // no sheets: not shown
    EXPECT_FALSE(w.dlg->isVisible());
    w.dlg->SetResults(ThreeSheets());
    w.dlg->Popup();
    EXPECT_TRUE(w.host.commands.empty());  // PopupStuScore off
    EXPECT_FALSE(w.Box(1180)->isChecked());
    // Each click is written to dll.ini at once. The final command list implies that box 1181 sends
    // nothing, switching 1180 on sends 519, and switching it off sends 520.
    w.Box(1181)->click();
    EXPECT_EQ(ini::ReadString(ini, u"Setting", u"PopupScoreAuto", u"", 8), u"1");
    w.Box(1180)->click();
    EXPECT_EQ(ini::ReadString(ini, u"Setting", u"PopupStuScore", u"", 8), u"1");
    w.Box(1180)->click();
    EXPECT_EQ(ini::ReadString(ini, u"Setting", u"PopupStuScore", u"", 8), u"0");
    w.dlg->findChild<QPushButton*>(QStringLiteral("1"))->click();  // Exit sends 520 even when off
    EXPECT_EQ(w.host.commands, (std::vector<std::uint32_t>{519, 520, 520}));
    EXPECT_FALSE(w.dlg->isVisible());
    w.dlg->Popup();
    // Reset hides the window, empties the sheets and ends with command 520.
    w.dlg->Reset();
    EXPECT_FALSE(w.dlg->isVisible());
    EXPECT_TRUE(w.dlg->Sheets().empty());
    EXPECT_EQ(w.host.commands.back(), 520u);

    // In the student role, both setting boxes are hidden and Popup sends no command.
    ScoreWindow student(Role::Student);
    student.dlg->SetResults(ThreeSheets());
    student.dlg->Popup();
    EXPECT_TRUE(student.Box(1180)->isHidden());
    EXPECT_TRUE(student.Box(1181)->isHidden());
    EXPECT_TRUE(student.host.commands.empty());
}

TEST(ScoreDlg, ExportWritesReportsAfterTheNamesQuestion) {
    ScoreWindow w;
    win::ScriptedMessageBoxes boxes;
    w.dlg->SetResults(ThreeSheets());
    int asked = 0;
    // Returning false cancels the question. The names it filled in are dropped, yet the report is
    // still written.
    w.dlg->SetNamesQuestion([&](WString& teacher, WString& exam) {
        ++asked;
        teacher = u"ignored";
        exam = u"ignored";
        return false;  // cancelled: the report is still written, with empty names
    });
    const std::string csv = w.dir.File("r.csv");
    w.dlg->ExportCsv(FromUtf8(csv));
    const std::string report = ReadFile(csv);
    EXPECT_EQ(asked, 1);
    // An rfind at position 0 is a starts-with check. The report opens with a CR LF ended title
    // line.
    EXPECT_EQ(report.rfind("Examination summary report\r\n", 0), 0u);
    EXPECT_NE(report.find("teacher name:       \r\n"), std::string::npos);
    // The school name comes from the Deutsch section chosen by Default, not from English. It is
    // quoted because it holds a comma.
    EXPECT_NE(report.find("\"School/Company name:            Hill School, North\""), std::string::npos);
    // The row is the name, quoted for its comma, then the three answer cells and the total.
    EXPECT_NE(report.find("\"Bert, Jr.\",10/A,0/B,30/B,40\r\n"), std::string::npos);

    w.dlg->SetNamesQuestion([](WString& teacher, WString& exam) {
        teacher = u"Ms Gray";
        exam = u"Unit 4";
        return true;
    });
    const std::string txt = w.dir.File("r.TXT");
    w.dlg->ExportTxt(FromUtf8(txt));
    // The TXT report begins with the FF FE byte order mark, followed by 'E' in UTF-16
    // little-endian.
    EXPECT_EQ(ReadFile(txt).substr(0, 4), std::string("\xFF\xFE" "E\0", 4));

    // A file that cannot be created: a message box, no names asked.
    asked = 0;
    w.dlg->SetNamesQuestion([&](WString&, WString&) { return ++asked, true; });
    // A file in a folder that does not exist fails before the names question. One box is shown,
    // and its text contains the path.
    w.dlg->ExportCsv(FromUtf8(w.dir.File("no/such/folder/r.csv")));
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Texts()[0].find(u"no/such/folder/r.csv"), WString::npos);
    // Nothing without sheets or without a path.
    w.dlg->ExportCsv(u"");
    w.dlg->ClearResults();
    w.dlg->ExportCsv(FromUtf8(w.dir.File("none.csv")));
    EXPECT_FALSE(std::filesystem::exists(w.dir.File("none.csv")));
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST(ScoreDlg, ExportButtonChoosesTheReportByType) {
    ScoreWindow w;
    w.dlg->SetResults(ThreeSheets());
    w.dlg->SetNamesQuestion([](WString&, WString&) { return false; });
    // Each run: the file name typed and the type chosen in the save dialog.
    struct Run { const char* typed; int type; const char* written; bool utf16; };
    // "plain" with type 0 becomes plain.csv in 8-bit text. Type 1 adds .txt and writes UTF-16. A
    // typed "upper.TXT" keeps its name and is UTF-16 even with type 0.
    for (Run r : {Run{"plain", 0, "plain.csv", false}, Run{"table", 1, "table.txt", false},
                  Run{"upper.TXT", 0, "upper.TXT", true}}) {
        // The button's click blocks in the modal save dialog. This zero-delay timer runs inside
        // that dialog's event loop, fills it in, then accepts it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(QString::fromStdString(w.dir.Str()));
            // The type is set on both the combo box and the name filter. The dialog's own widgets
            // are found by their object names, and a missing name edit fails the run.
            dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->setCurrentIndex(r.type);
            dialog->selectNameFilter(dialog->nameFilters().at(r.type));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromLatin1(r.typed));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // Button 1105 opens the save dialog, then writes the report to the chosen file.
        w.dlg->findChild<QPushButton*>(QStringLiteral("1105"))->click();
        const std::string path = w.dir.File(r.written);
        ASSERT_TRUE(std::filesystem::exists(path)) << r.written;
        const bool utf16 = ReadFile(path).rfind("\xFF\xFE", 0) == 0;
        EXPECT_EQ(utf16, r.utf16 || r.type == 1) << r.written;
    }
}
