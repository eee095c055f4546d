// The reclaim dialog: its defaults from the settings and the language, the
// 100-character class-name limit, and the folder browser.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>

#include "platform/win/ScriptedMessageBoxes.h"
#include "support/TempDir.h"
#include "tools/reclaim/CReclaimDlg.h"

namespace {

// Each case writes dll.ini with ReclaimMediaType set to the case value, or an empty file for
// nullptr, and expects m_nFileType and the MP3 radio button to match it. The traced results are:
// "5" gives 1, while "-1", "0" and a missing key all give 0.
TEST(ReclaimDialog, FileTypeFollowsTheSetting) {
    TempDir dir;
    struct Case {
        const char* value;
        int type;
    };
    for (const Case& c : {Case{"5", 1}, Case{"-1", 0}, Case{"0", 0}, Case{nullptr, 0}}) {
        WriteFile(dir.File("dll.ini"), c.value ? std::string("[Setting]\r\nReclaimMediaType=") + c.value + "\r\n" : "");
        CReclaimDlg dlg(dir.File("dll.ini"), u"/home/t/collect");
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.m_nFileType, c.type) << (c.value ? c.value : "missing");
        EXPECT_EQ(dlg.Mp3Button()->isChecked(), c.type == 1);
    }
}

// The third constructor argument translates keys. This one turns only "ClassName" into "Klasse 3b"
// and passes every other key through, so the default class name comes from the translation.
TEST(ReclaimDialog, DefaultsTranslatedAndLongClassNameRefused) {
    TempDir dir;
    win::ScriptedMessageBoxes boxes;
    CReclaimDlg dlg(dir.File("dll.ini"), u"/home/t/collect",
                    [](WStringView key) { return key == u"ClassName" ? WString(u"Klasse 3b") : WString(key); });
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "File reclaim");
    EXPECT_EQ(dlg.m_strClassName, u"Klasse 3b");
    EXPECT_EQ(dlg.DestDirEdit()->text(), "/home/t/collect");
    // The dialog has to be shown first, so that isVisible afterwards tells whether accept closed
    // it.
    dlg.show();

    // 101 characters is one over the limit, so accept refuses: one message box is shown and the
    // dialog stays open.
    dlg.ClassNameEdit()->setText(QString(101, 'x'));
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible()) << "a class name over 100 characters keeps it open";
    EXPECT_EQ(boxes.Count(), 1u);

    // Exactly 100 characters passes. The accepted dialog holds the edited name and the checked MP3
    // button in its members.
    dlg.ClassNameEdit()->setText(QString(100, 'y'));
    dlg.Mp3Button()->setChecked(true);
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strClassName, WString(100, u'y'));
    EXPECT_EQ(dlg.m_nFileType, 1);
}

// The browse function can be swapped. An empty result leaves the folder as it was, and a non-empty
// one replaces both the edit and m_strDestDir. The start argument is the current folder, so
// "/home/t/collect" plus "/monday" is expected.
TEST(ReclaimDialog, BrowsingChangesTheFolderCancellingKeepsIt) {
    TempDir dir;
    CReclaimDlg dlg(dir.File("dll.ini"), u"/home/t/collect");
    dlg.OnInitDialog();
    dlg.SetBrowseFolder([](QWidget*, const WString&) { return WString(); });
    dlg.OnBrowse();
    EXPECT_EQ(dlg.DestDirEdit()->text(), "/home/t/collect");
    dlg.SetBrowseFolder([](QWidget*, const WString& start) { return start + u"/monday"; });
    dlg.OnBrowse();
    EXPECT_EQ(dlg.DestDirEdit()->text(), "/home/t/collect/monday");
    EXPECT_EQ(dlg.m_strDestDir, u"/home/t/collect/monday");
}

}  // namespace
