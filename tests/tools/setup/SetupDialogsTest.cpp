// The setup-password dialog and the language style dialog.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "SetupFixture.h"
#include "platform/ini/Profile.h"
#include "platform/widgets/QtText.h"
#include "station/common/Translation.h"
#include "tools/setup/CLangStyleDlg.h"
#include "tools/setup/CSysEnterDlg.h"

namespace setuptest {
namespace {

using SysEnterDlgTest = SetupFixture;
using LangStyleDlgTest = SetupFixture;

// A missing key behaves like an empty password: an empty entry is accepted and "x" is refused. A
// stored password must match exactly, so a difference in letter case or a trailing space is
// rejected.
TEST_F(SysEnterDlgTest, ComparesExactlyAndStaysOpenOnAWrongEntry) {
    struct Case {
        const char* stored;  // nullptr: no key
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {
        {nullptr, "", true}, {nullptr, "x", false}, {"Secret", "secret", false},
        {"Secret", "Secret", true}, {"Secret", "Secret ", false}, {"", "", true},
    };
    for (const Case& c : cases) {
        if (c.stored != nullptr) {
            ini::WriteString(Dll(), u"Setting", u"SysEnter", FromUtf8(c.stored));
        } else {
            ini::DeleteKey(Dll(), u"Setting", u"SysEnter");
        }
        // Cleared per case, so the count covers only this dialog.
        boxes_.Clear();
        // A new dialog per case, built after the key has been written or deleted.
        CSysEnterDlg dlg(Dll());
        dlg.show();
        dlg.Edit()->setText(c.typed);
        EXPECT_EQ(dlg.PressOk(), c.accepted) << c.typed;
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
        // A rejected entry must raise exactly one box, empty both the field and m_strPassword, and
        // leave the dialog open.
        if (!c.accepted) {
            ASSERT_EQ(boxes_.Count(), 1u);
            EXPECT_EQ(ToUtf8(boxes_.Texts()[0]), "Password error! Please input again!");
            EXPECT_TRUE(dlg.Edit()->text().isEmpty()) << "the field is cleared";
            EXPECT_TRUE(dlg.m_strPassword.empty());
            EXPECT_TRUE(dlg.isVisible()) << "stays open";
        } else {
            EXPECT_EQ(boxes_.Count(), 0u);
        }
    }
    // A wrong entry, then the right one.
    ini::WriteString(Dll(), u"Setting", u"SysEnter", u"Secret");
    // The same dialog is reused to show that a refusal leaves it ready for another try.
    CSysEnterDlg dlg(Dll());
    dlg.Edit()->setText("nope");
    EXPECT_FALSE(dlg.PressOk());
    dlg.Edit()->setText("Secret");
    EXPECT_TRUE(dlg.PressOk());
    EXPECT_EQ(ToUtf8(dlg.m_strPassword), "Secret");
}

// "english" is expected to show "English", so the match ignores letter case. With no key, the
// first sorted item is shown, and a name not in the list ("Klingon") is shown as stored.
TEST_F(LangStyleDlgTest, PreselectsTheCurrentLanguage) {
    LanguageList list;
    list.LoadLanguageList(Lang());
    struct Case {
        const char* current;  // Default of [Language]; nullptr: none
        const char* shown;
    };
    const Case cases[] = {{"Deutsch", "Deutsch"}, {"english", "English"}, {nullptr, "Deutsch"}, {"Klingon", "Klingon"}};
    for (const Case& c : cases) {
        if (c.current != nullptr) {
            ini::WriteString(Lang(), u"Language", u"Default", FromUtf8(c.current));
        } else {
            ini::DeleteKey(Lang(), u"Language", u"Default");
        }
        CLangStyleDlg dlg(list, Lang());
        EXPECT_EQ(dlg.Combo()->currentText().toStdString(), c.shown) << (c.current ? c.current : "(none)");
        EXPECT_EQ(dlg.Combo()->itemText(0), "Deutsch") << "sorted";
    }
    CLangStyleDlg dlg(list, Lang());
    dlg.show();
    // Escape and then Return are both sent, and neither may close the dialog.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible()) << "Esc and Enter do not close it";
    // Index 1 is "English", since sorting puts "Deutsch" first.
    dlg.Combo()->setCurrentIndex(1);
    dlg.PressOk();
    EXPECT_EQ(ToUtf8(dlg.m_strLanguage), "English");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace setuptest
