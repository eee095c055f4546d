// The skinned control panel on the default skin: command indexes, the state
// tables, choosing a skin, the window's place and shape.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <filesystem>
#include <memory>

#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "resources/defaultskin/DefaultTexts.h"
#include "resources/strings/StringResources.h"
#include "support/TempDir.h"
#include "tests/ui/skin/SkinTestSupport.h"
#include "ui/skin/SkinCommands.h"
#include "ui/skin/SkinPanel.h"
#include "ui/skin/SkinWindow.h"

namespace {

// Each test gets a fresh temporary program folder and English strings. The panel is built only
// when a test calls Init, and some tests call it again to rebuild from files they have changed in
// between.
class SkinPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skins and dll.ini are then read from and written to the temporary folder, so each test
        // starts with no skin files at all.
        OverrideProgramFolder(dir.Str());
        res::SetLanguage(res::Language::English);
    }
    void TearDown() override {
        // The panel is released here, while the temporary folder and language are still in effect,
        // rather than at fixture destruction after both have been cleared.
        panel.reset();
        res::SetLanguage(std::nullopt);
        OverrideProgramFolder("");
    }
    // The default skin with a PauseClass switch added (the default skin has none).
    void InitWithPauseClass(BOOL student = FALSE) {
        // The full default description is written first, so the added section becomes the 59th
        // control after the default 58 (Control_0 to Control_57), and ControlNums is raised to 59
        // so it is read.
        const std::string ini = dir.Str() + "skins/default/skin.ini";
        WriteFile(ini, defskin::DefaultSkinIniText());
        ini::WriteString(ini, u"Main", u"ControlNums", u"59");
        ini::WriteString(ini, u"Control_58", u"ControlName", u"PauseClass");
        ini::WriteString(ini, u"Control_58", u"ControlType", u"SWITCH");
        ini::WriteString(ini, u"Control_58", u"WindowRect", u"6 120 0 0");
        ini::WriteString(ini, u"Control_58", u"NormalBmpOff", u"1 6 51 124 60");
        ini::WriteString(ini, u"Control_58", u"NormalBmpOn", u"2 6 51 124 60");
        Init(student);
    }
    void Init(BOOL student = FALSE) {
        // A new panel replaces any earlier one but reuses the same window and receiver, so the
        // title, geometry and recorded events carry over between calls.
        panel = std::make_unique<CSkinPanel>();
        panel->Init(student, &window, receiver.Hwnd());
    }
    // These wrap the BOOL results as bool so EXPECT_TRUE and EXPECT_FALSE can compare them
    // directly.
    bool Enabled(const char16_t* name) const { return panel->Skin().IsControlEnabled(name) != FALSE; }
    bool On(const char16_t* name) const { return panel->GetSwitch(name) != FALSE; }
    // A click on a switch as the user makes it (the skin toggles it first).
    void UserToggles(const char16_t* name) {
        CSkinControl* control = panel->Skin().Find(name);
        // A failed ASSERT here returns only from this helper, and the test goes on.
        ASSERT_NE(control, nullptr);
        const CRect r = control->WindowRect();
        // The pointer enters, presses and releases 2 pixels inside the control's top-left corner,
        // then moves to (790, 300), so the next toggle starts with the pointer away from this
        // control.
        panel->OnMouseMove(0, r.left + 2, r.top + 2);
        panel->OnLButtonDown(MK_LBUTTON, r.left + 2, r.top + 2);
        panel->OnLButtonUp(0, r.left + 2, r.top + 2);
        panel->OnMouseMove(0, 790, 300);
    }

    TempDir dir;
    CSkinWindow window;
    skintest::Receiver receiver;
    std::unique_ptr<CSkinPanel> panel;
};

// The index is the position in kCommandNames, and the lookup ignores case but otherwise needs the
// whole name. The -2 start value shows whether GetCommandIndex wrote anything, and an unknown name
// comes back as -1.
TEST_F(SkinPanelTest, CommandIndexOverTheSeventyNamesInAnyCase) {
    Init();
    ASSERT_EQ(skin::kCommandNames.size(), 70u);
    for (int i = 0; i < skin::kCommandCount; ++i) {
        const WString name = skin::kCommandNames[static_cast<std::size_t>(i)];
        WString lower, upper;
        for (char16_t c : name) {
            // Only ASCII letters are flipped. For example "Click5" gives "click5" and "CLICK5",
            // and all three must find index 35.
            lower.push_back(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
            upper.push_back(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
        }
        for (const WString& variant : {name, lower, upper}) {
            int index = -2;
            panel->GetCommandIndex(variant, index);
            EXPECT_EQ(index, i) << ToUtf8(variant);
        }
    }
    struct Case {
        const char16_t* name;
        int index;
    } cases[] = {{u"play", 18}, {u"Play ", -1}, {u"", -1}, {u"click5", 35}, {u"ChangeLanguage", 69}, {u"Click", -1}};
    for (const Case& c : cases) {
        int index = -2;
        panel->GetCommandIndex(c.name, index);
        EXPECT_EQ(index, c.index) << ToUtf8(c.name);
    }
}

// Checks the state of a fresh teacher station: the start-up controls are enabled and everything
// that needs a running session is disabled.
TEST_F(SkinPanelTest, InitLeavesTheControlsOfAStationThatHasNotStarted) {
    Init();
    for (const char16_t* name : {u"Quit", u"RealTimeTeaching", u"MaterialTeaching", u"Setup", u"InClass", u"Help"})
        EXPECT_TRUE(Enabled(name)) << ToUtf8(name);
    for (const char16_t* name : {u"Play", u"Record", u"MyMethod", u"Stop", u"Pause", u"ReCap", u"Save", u"AnswerA",
                                 u"QPrev", u"ExamOne", u"Click0", u"ListStudents", u"SeekingBar"}) {
        // SeekingBar stays enabled because none of the state tables lists the slider.
        if (EqualsNoCase(name, u"SeekingBar")) {
            EXPECT_TRUE(Enabled(name));  // no table touches the slider
            continue;
        }
        EXPECT_FALSE(Enabled(name)) << ToUtf8(name);
    }
    EXPECT_EQ(window.windowTitle().toStdU16String(), u"Lexaria - Teacher");
    // The nine exercise modes are latched.
    for (const char16_t* mode : skin::kExerciseModes) {
        // The cast relies on every exercise mode being a switch control in the default skin, which
        // the ASSERT below only partly checks.
        auto* sw = static_cast<CSkinSwitch*>(panel->Skin().Find(mode));
        ASSERT_NE(sw, nullptr);
        EXPECT_TRUE(sw->IsLatched()) << ToUtf8(mode);
    }

    // Rebuilding with the student flag changes the title and leaves InClass disabled.
    Init(TRUE);
    EXPECT_EQ(window.windowTitle().toStdU16String(), u"Lexaria - Student");
    EXPECT_FALSE(Enabled(u"InClass"));
}

// For each mode in turn, Stop first returns to idle, where every mode is enabled. Starting one
// mode then turns its switch on and turns off and disables every other mode. ReCap is enabled only
// when the mode is Play.
TEST_F(SkinPanelTest, EachExerciseModeStartsWithItsTableOfStates) {
    Init();
    for (const char16_t* mode : skin::kExerciseModes) {
        panel->UpdateForCommand(u"Stop");
        ASSERT_FALSE(panel->IsAnyModeOn());
        for (const char16_t* other : skin::kExerciseModes) EXPECT_TRUE(Enabled(other));
        panel->UpdateForCommand(mode);
        EXPECT_TRUE(panel->IsAnyModeOn()) << ToUtf8(mode);
        EXPECT_TRUE(On(mode)) << ToUtf8(mode);
        EXPECT_TRUE(Enabled(mode)) << ToUtf8(mode);
        EXPECT_TRUE(Enabled(u"Pause") && Enabled(u"Stop")) << ToUtf8(mode);
        EXPECT_FALSE(Enabled(u"ExamOne") || Enabled(u"ExamAll")) << ToUtf8(mode);
        EXPECT_EQ(Enabled(u"ReCap"), EqualsNoCase(mode, u"Play")) << ToUtf8(mode);
        for (const char16_t* other : skin::kExerciseModes) {
            if (EqualsNoCase(other, mode)) continue;
            EXPECT_FALSE(On(other)) << ToUtf8(mode) << " / " << ToUtf8(other);
            EXPECT_FALSE(Enabled(other)) << ToUtf8(mode) << " / " << ToUtf8(other);
        }
    }
    // Stop resets every mode: flags, switches and the idle group.
    panel->UpdateForCommand(u"Pause");
    // Pause reaches here with a mode still running from the loop, and it sets m_bPause.
    EXPECT_TRUE(panel->m_bPause);
    panel->UpdateForCommand(u"Stop");
    // Stop clears both flags as well as the mode switches.
    EXPECT_FALSE(panel->m_bMyMethod || panel->m_bPause || panel->IsAnyModeOn());
    EXPECT_FALSE(On(u"MyMethod"));
    EXPECT_FALSE(Enabled(u"Pause") || Enabled(u"Stop") || Enabled(u"ReCap"));
    EXPECT_TRUE(Enabled(u"ExamOne") && Enabled(u"Save") && Enabled(u"Click5") && Enabled(u"Compare"));
}

TEST_F(SkinPanelTest, CanExecuteRefusesModesWhileAnotherRuns) {
    Init();
    // The play group is enabled first because CanExecute refuses disabled controls, as the Help
    // case below shows.
    panel->EnablePlayGroup(TRUE);
    // Nothing running: a click on Compare may run.
    UserToggles(u"Compare");
    EXPECT_TRUE(On(u"Compare"));
    EXPECT_TRUE(panel->CanExecute(u"Compare"));
    panel->SwitchOff(u"Compare");

    // Record runs: the click turned Compare on; refused and switched off again.
    panel->UpdateForCommand(u"Stop");
    // Setting m_bRecord directly stands for Record running without going through UpdateForCommand.
    panel->m_bRecord = TRUE;
    panel->EnablePlayGroup(TRUE);
    UserToggles(u"Compare");
    ASSERT_TRUE(On(u"Compare"));
    // The click had already turned Compare on, so refusing it also has to switch it back off.
    EXPECT_FALSE(panel->CanExecute(u"Compare"));
    EXPECT_FALSE(On(u"Compare"));
    // RepeatRecord switches itself off, not RepeatRead.
    ASSERT_TRUE(panel->SwitchOn(u"RepeatRead"));
    UserToggles(u"RepeatRecord");
    EXPECT_FALSE(panel->CanExecute(u"RepeatRecord"));
    EXPECT_FALSE(On(u"RepeatRecord"));
    EXPECT_TRUE(On(u"RepeatRead"));
    // The running mode's own switch stays on.
    ASSERT_TRUE(panel->SwitchOn(u"Record"));
    EXPECT_FALSE(panel->CanExecute(u"Record"));
    EXPECT_TRUE(On(u"Record"));

    // ReCap: not while Pause is on, not while Play is off.
    panel->EnableControl(u"ReCap");
    panel->EnableControl(u"Pause");
    panel->SwitchOff(u"Pause");
    panel->SwitchOn(u"Play");
    EXPECT_TRUE(panel->CanExecute(u"ReCap"));
    panel->SwitchOn(u"Pause");
    EXPECT_FALSE(panel->CanExecute(u"ReCap"));
    panel->SwitchOff(u"Pause");
    panel->SwitchOff(u"Play");
    EXPECT_FALSE(panel->CanExecute(u"ReCap"));

    // Pause only while a mode runs; disabled controls never; others always.
    EXPECT_TRUE(panel->CanExecute(u"Pause"));
    panel->m_bRecord = FALSE;
    EXPECT_FALSE(panel->CanExecute(u"Pause"));
    panel->DisableControl(u"Help");
    EXPECT_FALSE(panel->CanExecute(u"Help"));
    EXPECT_TRUE(panel->CanExecute(u"Quit"));
    // A name that matches no control is refused.
    EXPECT_FALSE(panel->CanExecute(u"NoSuchControl"));
}

TEST_F(SkinPanelTest, InClassAndPauseClass) {
    InitWithPauseClass();
    ASSERT_NE(panel->Skin().Find(u"PauseClass"), nullptr);
    EXPECT_TRUE(Enabled(u"PauseClass"));
    // PauseClass may run only while InClass is on.
    EXPECT_FALSE(panel->CanExecute(u"PauseClass"));
    panel->SwitchOn(u"InClass");
    EXPECT_TRUE(panel->CanExecute(u"PauseClass"));

    // The controller sets the toggle when it puts the class in session.
    panel->m_bInClass = TRUE;
    panel->SwitchOn(u"PauseClass");
    panel->UpdateForCommand(u"InClass");
    EXPECT_FALSE(On(u"PauseClass"));
    EXPECT_FALSE(Enabled(u"PauseClass"));
    EXPECT_FALSE(panel->m_bInClass);
    panel->UpdateForCommand(u"inclass");
    EXPECT_TRUE(Enabled(u"PauseClass"));
    EXPECT_TRUE(panel->m_bInClass);
    panel->UpdateForCommand(u"PauseClass");
    EXPECT_TRUE(panel->m_bPauseClass);
}

// The two teaching switches exclude each other, and each exam command toggles its flag and swaps
// which controls are enabled.
TEST_F(SkinPanelTest, TeachingModesAndExamsFlipTheirGroups) {
    Init();
    panel->UpdateForCommand(u"RealTimeTeaching");
    EXPECT_TRUE(On(u"RealTimeTeaching"));
    EXPECT_FALSE(On(u"MaterialTeaching"));
    panel->UpdateForCommand(u"MaterialTeaching");
    EXPECT_FALSE(On(u"RealTimeTeaching"));
    EXPECT_TRUE(On(u"MaterialTeaching"));

    // The idle buttons are set first, so the exam commands start from the idle set of enabled
    // controls.
    panel->SetIdleButtons(TRUE);
    panel->UpdateForCommand(u"ExamOne");
    EXPECT_TRUE(panel->m_bExamOne);
    EXPECT_TRUE(Enabled(u"ExamOne") && Enabled(u"Continue"));
    EXPECT_FALSE(Enabled(u"ExamAll") || Enabled(u"Setup") || Enabled(u"Play") || Enabled(u"Save"));
    // A second ExamOne ends the exam and restores the idle set, with Pause, Stop and ReCap still
    // disabled.
    panel->UpdateForCommand(u"ExamOne");
    EXPECT_FALSE(panel->m_bExamOne);
    EXPECT_TRUE(Enabled(u"Setup") && Enabled(u"Play") && Enabled(u"ExamAll"));
    EXPECT_FALSE(Enabled(u"Pause") || Enabled(u"Stop") || Enabled(u"ReCap"));

    panel->UpdateForCommand(u"ExamAll");
    EXPECT_TRUE(panel->m_bExamAll);
    EXPECT_TRUE(Enabled(u"ExamAll"));
    EXPECT_FALSE(Enabled(u"ExamOne") || Enabled(u"Setup") || Enabled(u"Continue"));
    // ExamAll counts as a running mode for IsAnyModeOn.
    EXPECT_TRUE(panel->IsAnyModeOn());
    panel->UpdateForCommand(u"ExamAll");
    EXPECT_FALSE(panel->m_bExamAll);
    EXPECT_TRUE(Enabled(u"ExamOne") && Enabled(u"Setup"));

    panel->SwitchOn(u"MaterialTeaching");
    // Clearing the idle buttons also turns off both teaching switches, even one that was just
    // switched on.
    panel->SetIdleButtons(FALSE);
    EXPECT_FALSE(On(u"MaterialTeaching") || On(u"RealTimeTeaching"));
}

TEST_F(SkinPanelTest, GroupTablesEnableAndDisableTheirControls) {
    Init();
    const char16_t* playGroup[] = {u"Save", u"Record", u"Play", u"RepeatRead", u"RepeatRecord", u"FollowRead",
                                   u"Compare", u"SynFollowRead", u"SynCompare", u"MyMethod", u"Score", u"QA",
                                   u"SyncText", u"ZoomIn", u"ZoomOut", u"ZoomFull", u"Loop", u"Continue",
                                   u"AddMark", u"DeleteMark", u"Previous", u"Forward", u"Click1", u"Click9", u"Click0"};
    panel->EnablePlayGroup(TRUE);
    for (const char16_t* name : playGroup) EXPECT_TRUE(Enabled(name)) << ToUtf8(name);
    EXPECT_TRUE(Enabled(u"ExamOne") && Enabled(u"ExamAll"));
    // Enabling the play group leaves ListStudents, ReCap and Pause as they were, which is disabled
    // here.
    EXPECT_FALSE(Enabled(u"ListStudents") || Enabled(u"ReCap") || Enabled(u"Pause"));

    panel->EnableControl(u"ListStudents");
    panel->EnableControl(u"ReCap");
    // Disabling the play group also disables ListStudents and ReCap, which were just enabled.
    // ExamOne, enabled by the call above, stays enabled.
    panel->EnablePlayGroup(FALSE);
    for (const char16_t* name : playGroup) EXPECT_FALSE(Enabled(name)) << ToUtf8(name);
    EXPECT_FALSE(Enabled(u"ListStudents") || Enabled(u"ReCap"));
    EXPECT_TRUE(Enabled(u"ExamOne"));  // not part of the disabling list

    panel->SetAnswerButtons(TRUE, FALSE);
    EXPECT_TRUE(Enabled(u"AnswerA") && Enabled(u"AnswerF"));
    EXPECT_FALSE(Enabled(u"QPrev") || Enabled(u"QNext"));
    panel->SwitchOn(u"AnswerC");
    // Disabling the answer buttons also switches them off, so AnswerC does not stay lit while
    // disabled.
    panel->SetAnswerButtons(FALSE, TRUE);
    EXPECT_FALSE(On(u"AnswerC") || Enabled(u"AnswerC"));
    EXPECT_TRUE(Enabled(u"QPrev") && Enabled(u"QNext"));

    // DisableAll spares Help and Mini only, going by the names checked here.
    panel->DisableAll();
    for (const char16_t* name : {u"Quit", u"Setup", u"RealTimeTeaching", u"MaterialTeaching", u"InClass",
                                 u"AnswerA", u"QNext", u"ExamOne", u"ExamAll", u"Save", u"Play"})
        EXPECT_FALSE(Enabled(name)) << ToUtf8(name);
    EXPECT_TRUE(Enabled(u"Help") && Enabled(u"Mini"));

    // Settable while disabled: the teaching switches follow the controller.
    EXPECT_FALSE(panel->SwitchOn(u"InClass"));
    panel->SetTeachingSwitchesSettable(TRUE);
    EXPECT_TRUE(panel->SwitchOn(u"InClass"));
    // Play is also settable while disabled, and Record reads as off.
    EXPECT_TRUE(panel->SwitchOn(u"Play"));
    EXPECT_TRUE(panel->IsSwitchOff(u"Record"));
    panel->SetTeachingSwitchesSettable(FALSE);
    // Once the flag is cleared, SwitchOff on the disabled Play is refused again.
    EXPECT_FALSE(panel->SwitchOff(u"Play"));
}

// Clicks reach the receiver with code 5, which is SKIN_EVENT_CLICK. Other codes arrive too, so
// only clicks are kept here.
TEST_F(SkinPanelTest, ClicksReachTheReceiverAsEventFive) {
    Init();
    panel->EnablePlayGroup(TRUE);
    UserToggles(u"Play");
    UserToggles(u"Click7");
    std::vector<std::pair<WPARAM, WString>> clicks;
    for (const auto& e : receiver.Events())
        if (e.first == SKIN_EVENT_CLICK) clicks.push_back(e);
    EXPECT_EQ(clicks, (std::vector<std::pair<WPARAM, WString>>{{5, u"Play"}, {5, u"Click7"}}));
    receiver.Clear();
    // With the last argument TRUE, moving the slider sends one click notification for SeekingBar,
    // and nothing else is recorded.
    panel->Skin().SetSliderPos(u"SeekingBar", 120, TRUE);
    EXPECT_EQ(receiver.Events(), (std::vector<std::pair<WPARAM, WString>>{{5, u"SeekingBar"}}));
    EXPECT_EQ(panel->Skin().GetSliderMax(u"SeekingBar"), 298);
}

// The Skin value in dll.ini names a folder under skins. Leading spaces and the backslash are
// dropped, and the engine skin there has 7 controls.
TEST_F(SkinPanelTest, SkinNameSelectsAFolderUnderSkinsOnly) {
    skintest::WriteEngineSkin(dir.Str() + "skins/blue");
    WriteFile(dir.File("dll.ini"), defskin::DefaultSettingsText());
    ini::WriteString(dir.File("dll.ini"), u"Setting", u"Skin", u"  \\blue");
    Init();
    EXPECT_EQ(panel->SkinFolder(), dir.Str() + "skins/blue/");
    EXPECT_EQ(panel->Skin().TotalControls(), 7);

    // A name that climbs out of the skins folder keeps its last part only.
    ini::WriteString(dir.File("dll.ini"), u"Setting", u"Skin", u"..\\..\\BLUE");
    Init();
    EXPECT_EQ(panel->SkinFolder(), dir.Str() + "skins/blue/");
    // A bare ".." has no usable last part, so the panel falls back to the default folder.
    ini::WriteString(dir.File("dll.ini"), u"Setting", u"Skin", u"..");
    Init();
    EXPECT_EQ(panel->SkinFolder(), dir.Str() + "skins/default/");
}

// A named folder that exists but has no skin.ini also falls back to the default. The default
// files, such as lbuttondown.bmp, are then written there.
TEST_F(SkinPanelTest, NamedSkinWithoutDescriptionFallsBackToTheDefaultSkin) {
    WriteFile(dir.File("dll.ini"), defskin::DefaultSettingsText());
    ini::WriteString(dir.File("dll.ini"), u"Setting", u"Skin", u"green");
    std::filesystem::create_directories(dir.Path() / "skins" / "green");
    Init();
    EXPECT_EQ(panel->SkinFolder(), dir.Str() + "skins/default/");
    EXPECT_EQ(panel->Skin().TotalControls(), 58);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "skins/default/lbuttondown.bmp"));
}

TEST_F(SkinPanelTest, OnlyMissingDefaultFilesAreWritten) {
    // An existing description is kept; a missing bitmap is added.
    const std::string folder = dir.Str() + "skins/default/";
    // The custom section makes the file differ from the default text, so any rewrite would show
    // up.
    std::string custom = defskin::DefaultSkinIniText() + "[Custom]\r\nKept=1\r\n";
    WriteFile(folder + "skin.ini", custom);
    Init();
    EXPECT_EQ(ReadFile(folder + "skin.ini"), custom);
    EXPECT_TRUE(std::filesystem::exists(folder + "main.bmp"));
    const auto normal = ReadFile(folder + "normal.bmp");
    // The size is 54 header bytes, plus 256 palette entries of 4 bytes (1024), plus 800 × 600
    // one-byte pixels (480000). An 800-pixel row needs no padding to a multiple of 4.
    EXPECT_EQ(normal.size(), 54u + 1024u + 480000u);

    // Files that are there are the user's: a hand-edited description and
    // bitmaps in forms the skin engine reads (a V5 header, run-length rows)
    // are kept as they are, and the skin loads from them.
    const std::string edited = defskin::DefaultSkinIniText() + "[Main]\r\nHandEdited=1\r\n";
    WriteFile(folder + "skin.ini", edited);
    // The V5 and run-length copies hold the same pixels as the default bitmap, so the skin still
    // loads 58 controls from them.
    const std::string v5 = skintest::WithV5Header(normal);
    const std::string rle = skintest::AsRle8(normal);
    WriteFile(folder + "main.bmp", v5);
    WriteFile(folder + "normal.bmp", rle);
    Init();
    EXPECT_EQ(ReadFile(folder + "skin.ini"), edited);
    EXPECT_EQ(ReadFile(folder + "main.bmp"), v5);
    EXPECT_EQ(ReadFile(folder + "normal.bmp"), rle);
    EXPECT_EQ(panel->Skin().TotalControls(), 58);
    // No temporary files are left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    // Five entries are expected. Any temporary file left in the folder would raise this count.
    EXPECT_EQ(files, 5);
}

// A dll.ini with a non-zero nAudioFormat is kept, even though it is read through the section name
// "audio" in lower case. With nAudioFormat 0, the whole file is replaced by the default settings
// text.
TEST_F(SkinPanelTest, DefaultSettingsReplaceAFileWithoutAudioFormat) {
    WriteFile(dir.File("dll.ini"), "[Audio]\r\nnAudioFormat=7\r\n[Setting]\r\nSkin=default\r\n");
    Init();
    EXPECT_EQ(ini::ReadInt(dir.File("dll.ini"), u"audio", u"nAudioFormat", 0), 7);
    WriteFile(dir.File("dll.ini"), "[Audio]\r\nnAudioFormat=0\r\n[Setting]\r\nSkin=default\r\n");
    Init();
    EXPECT_EQ(ReadFile(dir.File("dll.ini")), defskin::DefaultSettingsText());
}

// The 800 × 600 skin is centred on the old 1024 × 768 rectangle: (1024 − 800) / 2 = 112 and (768 −
// 600) / 2 = 84. From 640 × 480 the centred corner would be (−80, −60), but the window lands at
// (0, 0).
TEST_F(SkinPanelTest, MainWindowIsCentredOnItsOldRectangleAndShaped) {
    window.setGeometry(0, 0, 1024, 768);
    Init();
    EXPECT_EQ(window.geometry(), QRect(112, 84, 800, 600));
    window.setGeometry(0, 0, 640, 480);
    panel->LoadSkin();
    EXPECT_EQ(window.geometry(), QRect(0, 0, 800, 600));

    // The minimum shape's mask covers only the top 452 rows of the window.
    panel->SetWindowShape(CSkinPanel::kShapeMin);
    EXPECT_EQ(window.mask().boundingRect(), QRect(0, 0, 800, 452));
    // No [PolygonLeft]: the shape stays as it was.
    panel->SetWindowShape(CSkinPanel::kShapeLeft);
    EXPECT_EQ(window.mask().boundingRect(), QRect(0, 0, 800, 452));
    // Any unknown shape number gives the maximum shape. Its 8-point polygon leaves the corner (0,
    // 0) outside the mask.
    panel->SetWindowShape(7);  // anything else is the full shape
    EXPECT_EQ(panel->CurrentShape(), CSkinPanel::kShapeMax);
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window.mask().contains(QPoint(400, 300)));
    EXPECT_EQ(panel->Polygon(CSkinPanel::kShapeMax).size(), 8u);
}

// A pointcount of 400 is cut to 300, keeping Point0 to Point299 in order, and a negative
// pointcount gives an empty polygon.
TEST_F(SkinPanelTest, PolygonsReadAtMostThreeHundredPoints) {
    Init();
    const std::string ini = panel->IniPath();
    std::string extra = "[PolygonLeft]\r\npointcount=400\r\n";
    for (int i = 0; i < 400; ++i) extra += "Point" + std::to_string(i) + "=" + std::to_string(i) + " 5\r\n";
    extra += "[PolygonRight]\r\npointcount=-4\r\n";
    WriteFile(ini, ReadFile(ini) + extra);
    // LoadPolygons reads the description again without rebuilding the panel, so the added sections
    // take effect.
    panel->LoadPolygons();
    ASSERT_EQ(panel->Polygon(CSkinPanel::kShapeLeft).size(), 300u);
    EXPECT_EQ(panel->Polygon(CSkinPanel::kShapeLeft)[299].x, 299);
    EXPECT_TRUE(panel->Polygon(CSkinPanel::kShapeRight).empty());
}

// ChangeSkin carries each control's switch state and enabled flag over by name, and it also keeps
// the current window shape.
TEST_F(SkinPanelTest, ChangeSkinKeepsStatesByNameAndTheShape) {
    Init();
    panel->SetWindowShape(CSkinPanel::kShapeMin);
    panel->SetTeachingSwitchesSettable(TRUE);
    panel->SwitchOn(u"Play");
    panel->DisableControl(u"Play");
    ASSERT_TRUE(panel->ChangeSkin());
    EXPECT_TRUE(On(u"Play"));
    EXPECT_FALSE(Enabled(u"Play"));
    EXPECT_EQ(window.mask().boundingRect(), QRect(0, 0, 800, 452));
}

TEST_F(SkinPanelTest, WindowHandsItsMouseEventsToTheSkin) {
    Init();
    panel->EnablePlayGroup(TRUE);
    // Builds a mouse event with local and global positions and delivers it to the window
    // synchronously through sendEvent.
    auto send = [this](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(p), QPointF(window.mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    };
    // In the default skin, this point lies on Play, so hovering it shows the pointing-hand cursor.
    const QPoint play(240, 345);
    send(QEvent::MouseMove, play, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.cursor().shape(), Qt::PointingHandCursor);
    send(QEvent::MouseButtonPress, play, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, play, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(On(u"Play"));
    send(QEvent::MouseButtonDblClick, play, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, play, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, play, Qt::RightButton, Qt::RightButton);
    // One code is recorded per action, in order: the hover from the move, the click (5), the
    // double click and the right press. The release after the double click adds nothing.
    EXPECT_EQ(receiver.Events(), (std::vector<std::pair<WPARAM, WString>>{
                                     {4, u"Play"}, {5, u"Play"}, {9, u"Play"}, {7, u"Play"}}));
    EXPECT_TRUE(On(u"Play"));  // the double click's release is no click

    // A drag on the background moves the window.
    const QPoint before = window.pos();
    const QPoint background(300, 30);
    send(QEvent::MouseMove, background, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    send(QEvent::MouseButtonPress, background, Qt::LeftButton, Qt::LeftButton);
    // The drag state is only seen after pending messages have been pumped.
    win::PumpMessages();
    EXPECT_TRUE(window.IsDragging());
    send(QEvent::MouseMove, background + QPoint(20, 10), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, background + QPoint(20, 10), Qt::LeftButton, Qt::NoButton);
    // The window moves by exactly the pointer's offset of (20, 10).
    EXPECT_EQ(window.pos(), before + QPoint(20, 10));
    EXPECT_FALSE(window.IsDragging());
    // Dragging the background records no event for the receiver.
    EXPECT_EQ(receiver.Events().size(), 4u);

    // Tool-tips come from the control under the pointer.
    const CSkinToolTip::Tool* help = panel->ToolTip().ToolAt(CPoint(690, 20));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text, u"Help");
    QHelpEvent tip(QEvent::ToolTip, QPoint(690, 20), window.mapToGlobal(QPoint(690, 20)));
    // sendEvent returns true because the window handles the tool-tip event itself.
    EXPECT_TRUE(QCoreApplication::sendEvent(&window, &tip));
    EXPECT_EQ(panel->ToolTip().ToolAt(CPoint(300, 30)), nullptr);
}

}  // namespace
