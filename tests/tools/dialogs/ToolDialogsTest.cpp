// Offscreen runs of the notice, examination information and save dialogs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "platform/base/Module.h"
#include "platform/widgets/QtText.h"
#include "support/TempDir.h"
#include "tools/dialogs/CExamInfoDlg.h"
#include "tools/dialogs/CNoticeDlg.h"
#include "tools/dialogs/CSaveProjectDlg.h"

namespace {

// A program folder with a language.ini whose current language translates a few texts.
struct ProgramFolderFixture {
    TempDir dir;
    ProgramFolderFixture() {
        // The current language is Deutsch with a few English texts mapped to German; texts not
        // listed stay English, which the tests also check.
        WriteFile(dir.File("language.ini"),
                  "[Language]\nDefault=Deutsch\n"
                  "[Deutsch]\nTeacher name:=Lehrername:\nExamination information=Pruefungsangaben\n"
                  "Master=Haupt\nCompress?=Packen?\n");
        // Points the program folder at the temporary folder so dialogs read this language.ini.
        OverrideProgramFolder(dir.Str());
    }
    // Reset in the destructor body, which runs before dir is destroyed, so later tests see no
    // translation.
    ~ProgramFolderFixture() { OverrideProgramFolder(""); }
};

// Controls are found by object name, which holds the numeric control id; null when none matches.
template <class T>
T* Child(QWidget& parent, int id) {
    return parent.findChild<T*>(QString::number(id));
}

// Label and pattern pairs separated by pipes and ended by a double pipe; the last two labels carry
// no usable extension, for the ExtensionOfType checks.
const WString kFilter =
    u"Project Files (*.dlp)|*.dlp|WAV files (*.wav)|*.wav|MP3 files (*.mp3)|*.mp3|WMA files (*.wma)|*.wma|"
    u"AVI Files (*.avi)|*.avi|WMV Files (*.wmv)|*.wmv|Other files|*.x|Broken) (*.y|*.y||";

}  // namespace

TEST(NoticeDlg, ShowsTitleAndTextCentredOnItsParent) {
    QWidget parent;
    parent.setGeometry(100, 100, 800, 600);
    parent.show();
    CNoticeDlg notice(&parent);
    EXPECT_EQ(notice.Text(), QStringLiteral("Please wait......  "));
    notice.SetTitle(u"Notice");
    notice.SetText(u"Stat students exam score......");
    notice.Show();
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(notice.windowTitle(), QStringLiteral("Notice"));
    EXPECT_EQ(Child<QLabel>(notice, CNoticeDlg::kTextId)->text(), QStringLiteral("Stat students exam score......"));
    // The two centres must lie within 20 pixels, counting the x and y distances together.
    EXPECT_LE((notice.frameGeometry().center() - parent.frameGeometry().center()).manhattanLength(), 20);
    notice.Hide();
    EXPECT_FALSE(notice.isVisible());
}

TEST(ExamInfoDlg, EnterInTheTeacherBoxConfirmsOnceWithBothTexts) {
    ProgramFolderFixture program;
    CExamInfoDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Pruefungsangaben"));
    EXPECT_EQ(Child<QLabel>(dlg, 1246)->text(), QStringLiteral("Lehrername:"));
    EXPECT_EQ(Child<QLabel>(dlg, 1204)->text(), QStringLiteral("Examination name:"));  // no translation: English
    int finished = 0;
    QObject::connect(&dlg, &QDialog::finished, [&] { ++finished; });
    // singleShot(0) runs once exec has started its own event loop, so the keys reach the shown
    // modal dialog.
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(Child<QLineEdit>(dlg, CExamInfoDlg::kExamNameId), QStringLiteral("Unit 4, oral"));
        QLineEdit* teacher = Child<QLineEdit>(dlg, CExamInfoDlg::kTeacherNameId);
        QTest::keyClicks(teacher, QStringLiteral("Ms Gray"));
        QTest::keyClick(teacher, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    // A count of 1 shows that Return in the teacher box accepted the dialog only once.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(dlg.m_strTeacherName, u"Ms Gray");
    EXPECT_EQ(dlg.m_strExamName, u"Unit 4, oral");

    CExamInfoDlg cancelled;
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(Child<QLineEdit>(cancelled, CExamInfoDlg::kTeacherNameId), QStringLiteral("X"));
        // Escape rejects, and the typed teacher name is not stored in m_strTeacherName.
        QTest::keyClick(&cancelled, Qt::Key_Escape);
    });
    EXPECT_EQ(cancelled.exec(), QDialog::Rejected);
    EXPECT_TRUE(cancelled.m_strTeacherName.empty());
}

TEST(SaveProjectDlg, TrackPresetFromTheSettings) {
    ProgramFolderFixture program;
    struct Case { const char* ini; int track; };
    // With no SaveTrack the track is 0; 5 becomes 2 and -3 becomes 0, so values are clamped into 0
    // to 2; 1 is kept.
    for (Case c : {Case{"", 0}, Case{"[Setting]\nSaveTrack=5\n", 2}, Case{"[Setting]\nSaveTrack=-3\n", 0},
                   Case{"[Setting]\nSaveTrack=1\n", 1}}) {
        const std::string settings = program.dir.File("dll.ini");
        WriteFile(settings, c.ini);
        CSaveProjectDlg dlg(false, u"", u"", kFilter, nullptr, settings);
        // The preset is applied only when the dialog runs, so before exec the track is still -1.
        EXPECT_EQ(dlg.m_nSaveTrack, -1);
        // Rejects as soon as the loop starts; the settings are still read on a rejected run.
        QTimer::singleShot(0, &dlg, &QDialog::reject);
        EXPECT_EQ(dlg.exec(), QDialog::Rejected);
        EXPECT_EQ(dlg.m_nSaveTrack, c.track) << c.ini;
        EXPECT_EQ(dlg.m_bCompress, 0);
    }
}

TEST(SaveProjectDlg, TypeRuleAndOffscreenSave) {
    ProgramFolderFixture program;
    // The extension comes from a closing (*.ext) in the label; a label without one, or with
    // unmatched parentheses, gives an empty extension.
    EXPECT_EQ(CSaveProjectDlg::ExtensionOfType(u"Project Files (*.dlp)"), u".dlp");
    EXPECT_EQ(CSaveProjectDlg::ExtensionOfType(u"Other files"), u"");
    EXPECT_EQ(CSaveProjectDlg::ExtensionOfType(u"Broken) (*.y"), u"");

    CSaveProjectDlg dlg(false, u"", u"", kFilter, nullptr, program.dir.File("dll.ini"));
    dlg.SetDefaultExt(u".dlp");
    dlg.SetInitialDir(FromUtf8(program.dir.Str()));
    auto* combo = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(Child<QCheckBox>(dlg, 1183)->text(), QStringLiteral("Packen?"));
        EXPECT_EQ(Child<QRadioButton>(dlg, 1127)->text(), QStringLiteral("Haupt"));
        struct Step { int type; bool compress; bool tracks; };
        // Combo indexes follow kFilter: 0 project files shows compress only; 1 WAV, 6 other files
        // and 7 broken show the track choice; 4 AVI and 5 WMV show neither. The last step returns
        // to project files.
        for (Step s : {Step{0, true, false}, Step{1, false, true}, Step{4, false, false}, Step{5, false, false},
                       Step{6, false, true}, Step{7, false, true}, Step{0, true, false}}) {
            combo->setCurrentIndex(s.type);
            EXPECT_EQ(dlg.CompressShown(), s.compress) << s.type;
            EXPECT_EQ(dlg.TrackChoiceShown(), s.tracks) << s.type;
        }
        Child<QCheckBox>(dlg, 1183)->click();
        EXPECT_EQ(dlg.m_bCompress, 1);  // read back at once
        auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("lesson"));
        // Return in the name box saves; the default extension .dlp is added to the bare name in
        // the initial folder.
        QTest::keyClick(name, Qt::Key_Return);
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetPathName(), FromUtf8(program.dir.File("lesson.dlp")));
    EXPECT_EQ(dlg.ChosenType(), 0);
    EXPECT_EQ(dlg.m_bCompress, 1);
    // No settings file was written in this fixture, so the track preset is 0.
    EXPECT_EQ(dlg.m_nSaveTrack, 0);
}
