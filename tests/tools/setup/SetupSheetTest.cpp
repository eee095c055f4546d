// The whole sheet: six pages in their order with the captions the device
// page sets; one value changed on one page and OK changes exactly that key;
// Cancel leaves both files byte-identical; a screenshot of each page.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include "SetupFixture.h"
#include "media/devices/CCaptureDevices.h"
#include "platform/ini/Profile.h"
#include "platform/widgets/QtText.h"
#include "tools/setup/CColorSet.h"
#include "tools/setup/CDevicePage.h"
#include "tools/setup/COperatePage.h"
#include "tools/setup/CPathSet.h"
#include "tools/setup/CSchoolInfoPage.h"
#include "tools/setup/CSetupSheet.h"
#include "tools/setup/CSkinPage.h"
#include "ui/widgets/FlatComboBox.h"

namespace setuptest {
namespace {

// Adds to SetupFixture a capture-device list and a skin colour scheme for the pages to be built
// from, and keeps raw pointers to each page so tests can drive their widgets.
class SetupSheetTest : public SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        // Emplaced only after the base SetUp has prepared the folder; context_.devices then points
        // into this optional.
        devices_.emplace(folder_.Str() + "devices.ini");
        // One video name and two audio names: the Cancel test selects audio index 1, which needs
        // the second entry.
        devices_->m_VideoInputNames = {u"No video capture device"};
        devices_->m_AudioInputNames = {u"Line In", u"USB Audio"};
        context_.devices = &*devices_;
        scheme_.SetIniPath(FromUtf8(folder_.Str() + "skins/default/skin.ini"));
    }
    void TearDown() override {
        // The sheet goes before the devices object that context_ points to, and both go before the
        // base teardown.
        sheet_.reset();
        devices_.reset();
        SetupFixture::TearDown();
    }
    // The sheet as the setup command builds it.
    CSetupSheet& Build() {
        // Each call replaces the previous sheet, and the page pointers are overwritten with the
        // new pages, which the fixture never deletes itself.
        sheet_ = std::make_unique<CSetupSheet>("system setup");
        device_ = new CDevicePage(context_);
        operate_ = new COperatePage(context_);
        // Only the operate page has its values loaded here, before it joins the sheet.
        operate_->FromSettings();
        colour_ = new CColorSet(scheme_);
        // The skin page receives the colour page, so colour_ must be created first.
        skin_ = new CSkinPage(context_, colour_);
        path_ = new CPathSet(context_);
        school_ = new CSchoolInfoPage(context_);
        // This order fixes the tab indices, 0 device through 5 school, which the caption list and
        // the refused-page test rely on.
        for (CSetupPage* page : std::initializer_list<CSetupPage*>{device_, operate_, skin_, colour_, path_, school_}) {
            sheet_->AddPage(page);
        }
        sheet_->resize(560, 640);
        sheet_->show();
        // Showing and processing events brings up only the first page; tests that need every page
        // activate each one themselves.
        QApplication::processEvents();
        return *sheet_;
    }

public:
    std::optional<CCaptureDevices> devices_;
    CSkinColors scheme_;
    std::unique_ptr<CSetupSheet> sheet_;
    CDevicePage* device_ = nullptr;
    COperatePage* operate_ = nullptr;
    CColorSet* colour_ = nullptr;
    CSkinPage* skin_ = nullptr;
    CPathSet* path_ = nullptr;
    CSchoolInfoPage* school_ = nullptr;
};

TEST_F(SetupSheetTest, TabsAndScreenshots) {
    CSetupSheet& sheet = Build();
    const QStringList captions{"Device", "Operate", "Skin", "Color", "Temporany path", "School information"};
    for (int i = 0; i < sheet.PageCount(); ++i) EXPECT_EQ(sheet.TabText(i), captions[i]) << i;
    const char* names[] = {"device", "operate", "skin", "colour", "path", "school"};
    for (int i = 0; i < sheet.PageCount(); ++i) {
        sheet.SetActivePage(i);
        QApplication::processEvents();
        EXPECT_TRUE(sheet.grab().save(QString::fromStdString(ArtifactsFolder() + "/setup-" + names[i] + ".png")));
    }
}

TEST_F(SetupSheetTest, OkChangesExactlyTheChangedKey) {
    // Each expected list holds the old line prefixed with "-" followed by the new line prefixed
    // with "+"; an empty list means the file must not change.
    struct Case {
        const char* what;
        std::function<void(SetupSheetTest&)> change;
        std::vector<std::string> dll;
        std::vector<std::string> lang;
    };
    const Case cases[] = {
        {"nothing, every page visited", [](SetupSheetTest&) {}, {}, {}},
        {"temporary path",
         [](SetupSheetTest& t) { t.path_->Edit(CPathSet::kTemp)->setText("/srv/temp"); },
         {"-TempDir=c:\\temp\\voxlore", "+TempDir=/srv/temp"}, {}},
        {"play rate",
         [](SetupSheetTest& t) { t.operate_->Combo(1127)->setCurrentIndex(4); },
         {"-PlayRate=2", "+PlayRate=4"}, {}},
        {"school name",
         [](SetupSheetTest& t) { t.school_->SchoolEdit()->setText("South School"); },
         {}, {"-CurrentSchoolCompanyName=North School", "+CurrentSchoolCompanyName=South School"}},
        {"synchronised text off",
         [](SetupSheetTest& t) { t.operate_->Check(1149)->setChecked(false); },
         {"-bSyncTextPreview=1", "+bSyncTextPreview=0"}, {}},
    };
    for (const Case& c : cases) {
        const std::string dll = ReadFile(Dll()), lang = ReadFile(Lang());
        CSetupSheet& sheet = Build();
        // Every page is activated before the change and OK, so each case runs with all pages
        // shown.
        for (int i = 0; i < sheet.PageCount(); ++i) sheet.SetActivePage(i);
        c.change(*this);
        // A refused OK ends the test here, before the files are put back.
        ASSERT_TRUE(sheet.PressOk()) << c.what;
        EXPECT_EQ(ChangedLines(dll, ReadFile(Dll())), c.dll) << c.what;
        EXPECT_EQ(ChangedLines(lang, ReadFile(Lang())), c.lang) << c.what;
        // Put the files back for the next case.
        WriteFile(Dll(), dll);
        WriteFile(Lang(), lang);
    }
}

// With only the first page shown, OK must leave both files byte-identical.
TEST_F(SetupSheetTest, OkWithoutVisitingThePagesKeepsEverything) {
    const std::string dll = ReadFile(Dll()), lang = ReadFile(Lang());
    CSetupSheet& sheet = Build();  // only the first page was shown
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(ReadFile(Dll()), dll);
    EXPECT_EQ(ReadFile(Lang()), lang);
}

TEST_F(SetupSheetTest, CancelLeavesTheFilesByteIdentical) {
    // The two settings files, the skin file and one in-memory colour are captured before the sheet
    // is built.
    const std::string dll = ReadFile(Dll()), lang = ReadFile(Lang()), skin = ReadFile(folder_.Str() + "skins/default/skin.ini");
    const COLORREF waveform = scheme_.Waveform;
    CSetupSheet& sheet = Build();
    for (int i = 0; i < sheet.PageCount(); ++i) sheet.SetActivePage(i);
    path_->Edit(CPathSet::kTemp)->setText("/srv/temp");
    school_->SchoolEdit()->setText("South School");
    school_->PasswordEdit()->setText("new");
    operate_->Combo(1127)->setCurrentIndex(4);
    // Every page gets a change, including default colours and an applied skin, so Cancel has
    // something to undo on each.
    colour_->OnLoadDefault();
    skin_->Combo()->setCurrentIndex(skin_->Combo()->findText("blue"));
    skin_->OnApply();
    device_->CaptureFileCombo()->setCurrentIndex(1);
    // The device handlers are called directly after each index change.
    device_->OnCaptureFileChanged();
    device_->AudioCombo()->setCurrentIndex(1);
    device_->OnAudioDeviceChanged();
    sheet.PressCancel();
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_EQ(ReadFile(Dll()), dll);
    EXPECT_EQ(ReadFile(Lang()), lang);
    EXPECT_EQ(ReadFile(folder_.Str() + "skins/default/skin.ini"), skin);
    // The in-memory scheme must keep its waveform colour too, even though defaults were loaded and
    // a skin applied.
    EXPECT_EQ(scheme_.Waveform, waveform);
}

TEST_F(SetupSheetTest, RefusedPageKeepsTheSheetOpen) {
    const std::string dll = ReadFile(Dll());
    CSetupSheet& sheet = Build();
    // A password the school page refuses is typed on page 5 before moving to page 0; OK must fail,
    // return to page 5, keep the sheet open and leave the file unchanged.
    sheet.SetActivePage(5);
    school_->PasswordEdit()->setText("123456789");
    sheet.SetActivePage(0);
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_EQ(sheet.ActivePage(), 5);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(ReadFile(Dll()), dll);
}

}  // namespace
}  // namespace setuptest
