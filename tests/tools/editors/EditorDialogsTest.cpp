// One offscreen run of each editor: typing, "Update", selecting, "Delete", "Ok".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "support/TempDir.h"
#include "tools/editors/CQuestionDlg.h"
#include "tools/editors/CSyncTextDlg.h"

namespace {

template <class T>
T* Child(QWidget& parent, int id) {
    T* child = parent.findChild<T*>(QString::number(id));
    EXPECT_NE(child, nullptr) << id;
    return child;
}

// Types into the time field as the user does (every change is checked).
void TypeTime(QWidget& dlg, int id, const QString& seconds) {
    QLineEdit* time = Child<QLineEdit>(dlg, id);
    time->selectAll();
    QTest::keyClick(time, Qt::Key_Backspace);
    QTest::keyClicks(time, seconds);
}

void Type(QWidget& dlg, int id, const QString& text) {
    QLineEdit* edit = Child<QLineEdit>(dlg, id);
    edit->clear();
    QTest::keyClicks(edit, text);
}

}  // namespace

TEST(QuestionDlg, OffscreenRun) {
    TempDir dir;
    OverrideProgramFolder(dir.Str());
    const std::string settings = dir.File("dll.ini");
    WriteFile(settings, "[Setting]\nBranchCount=5\n");
    CQuestionDlg dlg(nullptr, settings);
    dlg.SetPosition(12.3f, 90.0f);
    EXPECT_EQ(Child<QLabel>(dlg, 1062)->text(), QStringLiteral("00 : 01 : 30"));
    QTimer::singleShot(0, [&] {
        auto* branch = Child<QComboBox>(dlg, 1095);
        EXPECT_EQ(branch->currentText(), QStringLiteral("5"));
        EXPECT_EQ(Child<QComboBox>(dlg, 1105)->currentText(), QStringLiteral("30"));
        EXPECT_FALSE(Child<QCheckBox>(dlg, 1102)->isEnabled());  // F beyond 5 choices
        // First question at 12.3 s: A correct, score left empty (becomes 10).
        Type(dlg, 1091, QStringLiteral("Which word is a verb?"));
        Child<QCheckBox>(dlg, 1096)->click();
        Child<QCheckBox>(dlg, 1100)->click();  // E, cleared again by the choice of 3
        branch->setCurrentIndex(1);
        emit branch->activated(1);
        EXPECT_FALSE(Child<QCheckBox>(dlg, 1100)->isChecked());
        EXPECT_FALSE(Child<QCheckBox>(dlg, 1100)->isEnabled());
        Child<QPushButton>(dlg, 1092)->click();
        EXPECT_EQ(Child<QLineEdit>(dlg, 1247)->text(), QStringLiteral("10"));
        // Beyond the track: clamped at once.
        TypeTime(dlg, 1090, QStringLiteral("95"));
        EXPECT_EQ(Child<QLineEdit>(dlg, 1090)->text(), QStringLiteral("90.0"));
        EXPECT_EQ(Child<QLabel>(dlg, 1064)->text(), QStringLiteral("00 : 01 : 30"));
        // 12.45 s replaces 12.3 s; 40 s is a second question.
        TypeTime(dlg, 1090, QStringLiteral("12.45"));
        Type(dlg, 1247, QStringLiteral("300"));
        Child<QPushButton>(dlg, 1092)->click();
        TypeTime(dlg, 1090, QStringLiteral("40"));
        Type(dlg, 1091, QStringLiteral("Second"));
        Child<QPushButton>(dlg, 1092)->click();
        auto* list = Child<QTableWidget>(dlg, 1093);
        ASSERT_EQ(list->rowCount(), 2);
        EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("12.4"));  // 12.45 s as float ms, shown "%.1f"
        EXPECT_EQ(list->item(0, 2)->text(), QStringLiteral("3"));
        EXPECT_EQ(list->item(0, 3)->text(), QStringLiteral("A"));
        EXPECT_EQ(list->item(0, 4)->text(), QStringLiteral("255"));
        EXPECT_EQ(list->item(0, 5)->text(), QStringLiteral("30"));
        // Selecting a row fills the fields; Delete removes both selected rows.
        list->selectRow(0);
        EXPECT_EQ(Child<QLineEdit>(dlg, 1091)->text(), QStringLiteral("Which word is a verb?"));
        EXPECT_TRUE(Child<QCheckBox>(dlg, 1096)->isChecked());
        list->selectAll();
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(list->rowCount(), 0);
        Type(dlg, 1091, QStringLiteral("Kept"));
        Child<QPushButton>(dlg, 1092)->click();
        Child<QPushButton>(dlg, 2)->click();
    });
    EXPECT_FALSE(dlg.RunModal());
    ASSERT_EQ(dlg.ItemCount(), 1u);  // changes stay after Cancel
    EXPECT_EQ(dlg.Item(0).text, u"Kept");
    EXPECT_EQ(ini::ReadInt(settings, u"Setting", u"BranchCount", 0), 3);
    dlg.ResetItems();
    EXPECT_EQ(dlg.ItemCount(), 0u);
    EXPECT_TRUE(Child<QLineEdit>(dlg, 1090)->text().isEmpty());
    OverrideProgramFolder("");
}

TEST(SyncTextDlg, OffscreenRun) {
    CSyncTextDlg dlg;
    dlg.SetPosition(5.0f, 30.0f);
    QTimer::singleShot(0, [&] {
        Type(dlg, 1072, QStringLiteral("Good morning"));
        Child<QPushButton>(dlg, 1075)->click();
        TypeTime(dlg, 1071, QStringLiteral("5.1"));  // 0.1 s later: replaces the line
        Type(dlg, 1072, QStringLiteral("Good morning, class"));
        QTest::keyClick(Child<QLineEdit>(dlg, 1072), Qt::Key_Return);  // Update is the default button
        TypeTime(dlg, 1071, QStringLiteral("8"));
        Type(dlg, 1072, QStringLiteral("Listen"));
        Child<QPushButton>(dlg, 1075)->click();
        auto* list = Child<QTableWidget>(dlg, 1060);
        EXPECT_EQ(list->columnCount(), 2);
        EXPECT_EQ(list->rowCount(), 2);
        Child<QPushButton>(dlg, 1)->click();
    });
    EXPECT_TRUE(dlg.RunModal());
    ASSERT_EQ(dlg.ItemCount(), 2u);
    EXPECT_EQ(dlg.Item(0).text, u"Good morning, class");
    EXPECT_FLOAT_EQ(dlg.Item(0).timeMs, 5100.f);
    EXPECT_EQ(dlg.Item(0).kind, classroom::kItemSyncText);
    // After a reset every time is clamped to 0 until the length is set again.
    dlg.ResetItems();
    EXPECT_EQ(dlg.LargestTime(), 0);
    dlg.OnTimeEdited(QStringLiteral("12"));
    EXPECT_EQ(Child<QLineEdit>(dlg, 1071)->text(), QStringLiteral("0.0"));
    // A received line at exactly the same time replaces the stored one.
    classroom::TextItem line;
    line.kind = classroom::kItemSyncText;
    line.timeMs = 1000;
    line.text = u"one";
    dlg.MergeItem(line);
    line.text = u"uno";
    dlg.MergeItem(line);
    ASSERT_EQ(dlg.ItemCount(), 1u);
    EXPECT_EQ(dlg.Item(0).text, u"uno");
}
