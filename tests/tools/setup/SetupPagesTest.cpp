// The operate, path, school information, colour and skin pages on their own.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "SetupFixture.h"
#include "platform/ini/Profile.h"
#include "platform/widgets/QtText.h"
#include "tools/setup/CColorSet.h"
#include "tools/setup/COperatePage.h"
#include "tools/setup/CPathSet.h"
#include "tools/setup/CSchoolInfoPage.h"
#include "tools/setup/CSkinPage.h"
#include "ui/widgets/ColorPicker.h"
#include "ui/widgets/FlatComboBox.h"
#include "ui/widgets/ImageButton.h"

namespace setuptest {
namespace {

using OperatePageTest = SetupFixture;
using PathSetTest = SetupFixture;
using SchoolInfoPageTest = SetupFixture;
using ColorSetTest = SetupFixture;
using SkinPageTest = SetupFixture;

// Expected results: "7", "25" and "1" give 1; "0", "" and "x" give 0; a missing key gives 1.
TEST_F(OperatePageTest, PopupKeysReadAsOneCharacter) {
    struct Case {
        const char* value;  // nullptr: no key
        int result;
    };
    const Case cases[] = {{"7", 1}, {"25", 1}, {"1", 1}, {"0", 0}, {"", 0}, {"x", 0}, {nullptr, 1}};
    for (const Case& c : cases) {
        if (c.value != nullptr) {
            ini::WriteString(Dll(), u"Setting", u"PopupScoreAuto", FromUtf8(c.value));
        } else {
            ini::DeleteKey(Dll(), u"Setting", u"PopupScoreAuto");
        }
        COperatePage page(context_);
        EXPECT_EQ(page.m.popupScoreAuto, c.result) << (c.value ? c.value : "(none)");
    }
    // The regional variant neither reads them nor shows the exam controls.
    context_.japanVersion = true;
    ini::WriteString(Dll(), u"Setting", u"PopupScoreAuto", u"1");
    COperatePage page(context_);
    EXPECT_EQ(page.m.popupScoreAuto, 0);
    // Shown first, so isVisible being false means the controls themselves are hidden, not just
    // that the page was never shown.
    page.show();
    page.EnsureInitialized();
    EXPECT_FALSE(page.DeliveryCombo()->isVisible());
    EXPECT_FALSE(page.Check(1239)->isVisible());
    EXPECT_FALSE(page.Check(1231)->isVisible());
    const std::string before = ReadFile(Dll());
    page.m.popupScoreAuto = 1;
    page.ToSettings();
    EXPECT_EQ(ReadFile(Dll()), before) << "the popup keys are not written";
}

TEST_F(OperatePageTest, HiddenCountsDeliveryByDataAndExactVolumes) {
    // A translation that sorts the two delivery texts the other way round.
    ini::WriteString(Lang(), u"English", u"According to bookmark index", u"Zuerst nach Lesezeichen");
    COperatePage page(context_);
    page.FromSettings();
    // These counts have no visible control, and they must come through OnInitDialog and OnOK
    // unchanged.
    page.m.repeatReadTimes = 4;
    page.m.repeatRecordTimes = 2;
    page.m.listenExamTimes = 3;
    struct Case {
        int volume, duration;
        int volumeItem, durationItem;
    };
    // Volume 6 and duration 800 select items 3 and 1. Values missing from the lists, such as 1 and
    // 1000, leave the combos unselected (-1), yet OnOK must still keep them as they were.
    const Case cases[] = {{6, 800, 3, 1}, {1, 1000, -1, -1}, {16, 2400, 8, 5}};
    for (const Case& c : cases) {
        page.m.muteVolume = c.volume;
        page.m.muteDuration = c.duration;
        page.OnInitDialog();
        EXPECT_EQ(page.Combo(1118)->currentIndex(), c.volumeItem) << c.volume;
        EXPECT_EQ(page.Combo(1120)->currentIndex(), c.durationItem) << c.duration;
        page.OnOK();
        EXPECT_EQ(page.m.muteVolume, c.volume) << "kept exactly";
        EXPECT_EQ(page.m.muteDuration, c.duration);
    }
    EXPECT_EQ(page.m.repeatReadTimes, 4);
    EXPECT_EQ(page.m.repeatRecordTimes, 2);
    EXPECT_EQ(page.m.listenExamTimes, 3);

    // ExamMode 1 ("In full paragraph basis") is now the first item of the sorted list.
    EXPECT_EQ(page.DeliveryCombo()->itemText(0), "In full paragraph basis");
    // The fixture's ExamMode=1 selects the item now sorted first. Choosing item 1 then stores
    // examMode 0, and the fixture's PlayRate=2 stays as it is.
    EXPECT_EQ(page.DeliveryCombo()->currentIndex(), 0);
    page.DeliveryCombo()->setCurrentIndex(1);
    page.OnOK();
    EXPECT_EQ(page.m.examMode, 0);
    EXPECT_EQ(page.m.playRate, 2);
}

TEST_F(PathSetTest, DefaultsBrowseAndSave) {
    CPathSet page(context_);
    // Expected defaults: StudentOpenDir and TempDir come from the fixture file, collect and ftp
    // are TempDir with a suffix, and the other rows are c:\Media.
    const std::vector<std::string> expected = {"c:\\Media", "c:\\Media", "d:\\lessons", "c:\\Media",
                                               "c:\\temp\\voxloreCollect", "c:\\temp\\voxlore", "c:\\temp\\voxloreftp"};
    for (int row = 0; row < CPathSet::kRowCount; ++row) EXPECT_EQ(ToUtf8(page.m_strDir[row]), expected[row]) << row;
    page.EnsureInitialized();

    // Typing not yet confirmed is replaced when another row's browser sets its folder.
    std::optional<QString> answer = QString("/srv/collect");
    // The stub browser returns whatever answer holds, and an empty optional stands for a cancelled
    // dialog.
    CPathSet::SetBrowser([&](QWidget*) { return answer; });
    page.Edit(CPathSet::kTemp)->setText("/typed/but/not/confirmed");
    page.Browse(CPathSet::kCollect);
    EXPECT_EQ(page.Edit(CPathSet::kCollect)->text(), "/srv/collect");
    // The unconfirmed text in the temp row is replaced by its stored value.
    EXPECT_EQ(page.Edit(CPathSet::kTemp)->text(), "c:\\temp\\voxlore");
    answer.reset();  // cancelled, or a folder without a path
    page.Browse(CPathSet::kFtp);
    // A cancelled browse leaves the row's text untouched.
    EXPECT_EQ(page.Edit(CPathSet::kFtp)->text(), "c:\\temp\\voxloreftp");
    CPathSet::SetBrowser(nullptr);

    const std::string before = ReadFile(Dll());
    page.OnOK();
    page.Save();
    // Only CollectDir changes, since the fixture file has no such key. The other rows either match
    // their existing lines or are not written.
    EXPECT_EQ(ChangedLines(before, ReadFile(Dll())), (std::vector<std::string>{"+CollectDir=/srv/collect"}));
}

TEST_F(SchoolInfoPageTest, PasswordsAndSchoolName) {
    struct Case {
        const char* password;
        const char* confirm;
        const char* stored;  // SysEnter afterwards
        std::size_t boxes;
    };
    // Validate passes in every case; the mismatch is only reported when OnOK runs, with one box
    // and the old password kept.
    const Case cases[] = {
        {"Secret", "Secret", "Secret", 0},   // unchanged: the same password again
        {"abc", "abd", "Secret", 1},         // differ: error, old password kept
        {"Abc", "abc", "Secret", 1},         // letter case counts
        {"", "", "", 0},                     // empty is stored (the setup then accepts an empty entry)
    };
    for (const Case& c : cases) {
        ini::WriteString(Dll(), u"Setting", u"SysEnter", u"Secret");
        boxes_.Clear();
        CSchoolInfoPage page(context_);
        page.EnsureInitialized();
        EXPECT_EQ(page.PasswordEdit()->text(), "Secret");
        EXPECT_EQ(page.ConfirmEdit()->text(), "Secret");
        page.PasswordEdit()->setText(c.password);
        page.ConfirmEdit()->setText(c.confirm);
        ASSERT_TRUE(page.Validate());
        page.OnOK();
        page.Save();
        // The "?" default would show that the key was removed rather than written.
        EXPECT_EQ(ToUtf8(ini::ReadString(Dll(), u"Setting", u"SysEnter", u"?")), c.stored) << c.password;
        ASSERT_EQ(boxes_.Count(), c.boxes);
        if (c.boxes == 1) {
            EXPECT_EQ(ToUtf8(boxes_.Boxes()[0].text), "Input Password Error!");
            EXPECT_EQ(ToUtf8(boxes_.Boxes()[0].caption), "Password Error");
        }
    }
    // A ninth character is refused.
    CSchoolInfoPage page(context_);
    page.EnsureInitialized();
    page.PasswordEdit()->setText("123456789");
    EXPECT_FALSE(page.Validate());

    // The school name lives in the current language's section.
    EXPECT_EQ(ToUtf8(page.m_strSchoolName), "North School");
    // The school name comes from the section named by Default under [Language], so switching it to
    // Deutsch changes the name a new page reads.
    ini::WriteString(Lang(), u"Language", u"Default", u"Deutsch");
    CSchoolInfoPage german(context_);
    EXPECT_EQ(ToUtf8(german.m_strSchoolName), "Nordschule");
}

TEST_F(ColorSetTest, WorksOnACopyUntilOk) {
    CSkinColors scheme;
    scheme.SetIniPath(FromUtf8(folder_.Str() + "skins/default/skin.ini"));
    scheme.Waveform = RGB(0, 255, 0);
    const COLORREF original = scheme.TextWindowBK;
    {
        // The page edits a copy; leaving this scope without OnOK or Save must leave the scheme
        // untouched.
        CColorSet page(scheme);
        page.EnsureInitialized();
        EXPECT_EQ(page.m_bChanged, 0);
        // Picker 8 shows the scheme's Waveform colour.
        EXPECT_EQ(page.PickerControl(8)->GetColor(), RGB(0, 255, 0));
        page.OnOK();
        EXPECT_EQ(page.m_bChanged, 0) << "OK without touching anything";
        // Load Default, then Cancel (no OnOK, no Save): the scheme is untouched.
        page.OnLoadDefault();
        EXPECT_EQ(page.m_bChanged, 1);
    }
    EXPECT_EQ(scheme.Waveform, RGB(0, 255, 0));
    EXPECT_EQ(scheme.TextWindowBK, original);

    // A picker changed and a font chosen, then OK: into the scheme and its skin.
    CColorSet::SetFontChooser([](const LOGFONT& font, COLORREF, QWidget*) {
        LOGFONT chosen = font;
        chosen.lfHeight = -19;
        chosen.lfWeight = FW_BOLD;
        return CColorSet::FontChoice{chosen, RGB(200, 10, 10)};
    });
    CColorSet page(scheme);
    page.EnsureInitialized();
    page.PickerControl(0)->SetColor(RGB(1, 2, 3));
    page.OnNormalFont();
    COLORREF text = 0;
    // The font's colour is shown as the normal foreground of the button.
    page.NormalButton()->GetColor(CImageButton::kFgNormal, &text);
    EXPECT_EQ(text, RGB(200, 10, 10));
    page.OnOK();
    // Save writes TextWindowBK to the skin's ini as three space-separated numbers.
    page.Save();
    CColorSet::SetFontChooser(nullptr);
    EXPECT_EQ(scheme.TextWindowBK, RGB(1, 2, 3));
    EXPECT_EQ(scheme.StateNormal, RGB(200, 10, 10));
    EXPECT_EQ(scheme.FontStateNormal.lfHeight, -19);
    const WString saved = ini::ReadString(folder_.Str() + "skins/default/skin.ini", u"Color", u"TextWindowBK", u"");
    EXPECT_EQ(ToUtf8(saved), "1 2 3");
}

TEST_F(SkinPageTest, ListsSkinFoldersAndPreviews) {
    std::vector<WString> applied;
    // applySkin records each call, so the test can see exactly when the skin is applied.
    context_.applySkin = [&](WStringView s) { applied.emplace_back(s); };
    CSkinPage page(context_, nullptr);
    page.resize(460, 380);
    page.EnsureInitialized();
    QStringList names;
    for (int i = 0; i < page.Combo()->count(); ++i) names << page.Combo()->itemText(i);
    // Sorted before comparing, so the folder listing order doesn't matter.
    names.sort();
    EXPECT_EQ(names, (QStringList{"blue", "default"})) << "files are not listed";
    EXPECT_EQ(page.Combo()->currentIndex(), 0);
    ASSERT_FALSE(page.Preview().isNull());
    const QImage shot = page.grab().toImage();
    // The pixel at the centre of kPreview in the grabbed page must match the preview image, so the
    // picture is drawn in that rectangle.
    EXPECT_EQ(shot.pixelColor(CSkinPage::kPreview.center()), page.Preview().pixelColor(10, 10));

    // A skin without "normal.bmp" keeps the previous picture.
    std::filesystem::create_directories(folder_.Str() + "skins/plain");
    // The folder is added after initialisation, so the list is filled again to pick it up.
    page.FillSkinList();
    const QImage before = page.Preview();
    page.Combo()->setCurrentIndex(page.Combo()->findText("plain"));
    EXPECT_EQ(page.Preview(), before);

    // Apply takes effect when the sheet is confirmed.
    page.Combo()->setCurrentIndex(page.Combo()->findText("blue"));
    // OnApply alone calls nothing; the skin is applied only by Save.
    page.OnApply();
    EXPECT_TRUE(applied.empty());
    page.Save();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(ToUtf8(applied[0]), "blue");
}

// With an empty skins folder, the combo has no items, no current index and a null preview.
TEST_F(SkinPageTest, EmptySkinsFolder) {
    std::filesystem::remove_all(folder_.Str() + "skins");
    std::filesystem::create_directories(folder_.Str() + "skins");
    CSkinPage page(context_, nullptr);
    page.EnsureInitialized();
    EXPECT_EQ(page.Combo()->count(), 0);
    EXPECT_EQ(page.Combo()->currentIndex(), -1);
    EXPECT_TRUE(page.Preview().isNull());
}

}  // namespace
}  // namespace setuptest
