// The skin engine on a small skin of its own: parsing and refusals, pictures
// by state, mouse handling and notifications, sliders, reloads.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/base/Module.h"
#include "platform/gdi/DeviceContext.h"
#include "support/TempDir.h"
#include "tests/ui/skin/SkinTestSupport.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinToolTip.h"
#include "ui/skin/SkinWindow.h"

namespace {

using skintest::kBackground;
using skintest::kNormal;
using skintest::kPressed;
using skintest::kThumb;

// Each test gets a temporary program folder, a 400 by 160 window with an active tooltip, and a
// receiver that records notifications. The skin object is created by the first Reload.
class SkinEngineTest : public ::testing::Test {
protected:
    // The program folder is overridden so that dll.ini settings such as bMoveWindow are read from
    // the temporary folder.
    void SetUp() override {
        OverrideProgramFolder(dir.Str());
        folder = dir.Str() + "skins/test";
        window.resize(400, 160);
        tip.Create(&window);
        tip.Activate(TRUE);
    }
    // The skin is destroyed before the folder override is cleared. The window, tooltip and
    // receiver it was loaded with are still alive then, because members outlive TearDown.
    void TearDown() override {
        skin.reset();
        OverrideProgramFolder("");
    }
    // Writes the small test skin with the optional extra sections and the given ControlNums, then
    // loads it. Callers pass a count that includes their extra sections.
    void LoadSkin(const std::string& extra = {}, int controlNums = 7) {
        skintest::WriteEngineSkin(folder, extra, controlNums);
        Reload();
    }
    // Reuses the existing CSkin object, which lets the reload test check the states kept across
    // loads. It paints once after loading so the window surface holds the composed picture that
    // Pixel reads.
    void Reload() {
        if (!skin) skin = std::make_unique<CSkin>();
        ASSERT_TRUE(skin->Load(&window, receiver.Hwnd(), FromUtf8(folder), &tip));
        CPaintDC dc(window.Surface());
        skin->Paint(&dc);
    }
    // Each mouse helper makes its own client DC on the window surface and passes client
    // coordinates straight to the skin's handler.
    void Move(int x, int y, UINT flags = 0) {
        CClientDC dc(window.Surface());
        skin->OnMouseMove(&dc, flags, x, y);
    }
    void Down(int x, int y) {
        CClientDC dc(window.Surface());
        skin->OnLButtonDown(&dc, MK_LBUTTON, x, y);
    }
    void Up(int x, int y) {
        CClientDC dc(window.Surface());
        skin->OnLButtonUp(&dc, 0, x, y);
    }
    // Click moves first so that the control under the pointer is hot before the press.
    void Click(int x, int y) {
        Move(x, y);
        Down(x, y);
        Up(x, y);
    }
    QRgb Pixel(int x, int y) { return window.Surface().Image().pixel(x, y); }
    CSkinControl* Named(const char16_t* name) const { return skin->Find(name); }

    TempDir dir;
    std::string folder;
    CSkinWindow window;
    CSkinToolTip tip;
    skintest::Receiver receiver;
    std::unique_ptr<CSkin> skin;
};

using Events = std::vector<std::pair<WPARAM, WString>>;

// The test skin holds seven controls of four kinds, and ControlType matches in any case. The id
// pool holds 200 ids and each of the seven sections takes one, leaving 193.
TEST_F(SkinEngineTest, ParsesControlsBitmapsAndSizes) {
    LoadSkin();
    EXPECT_EQ(skin->ControlNums(), 7);
    EXPECT_EQ(skin->Count(skin::kDisplay), 1);
    EXPECT_EQ(skin->Count(skin::kButton), 3);  // "Button", "BUTTON" and "button"
    EXPECT_EQ(skin->Count(skin::kSwitch), 1);
    EXPECT_EQ(skin->Count(skin::kSlider), 2);
    EXPECT_EQ(skin->FreeIds(), 193u);
    int w = 0, h = 0;
    skin->GetMainSize(w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 160);
    // "Down.BMP" names the file down.bmp.
    ASSERT_NE(skin->Bitmap(2), nullptr);
    EXPECT_EQ(skin->Bitmap(2)->GetWidth(), 400);
    // Right and bottom of WindowRect come from the reference picture.
    EXPECT_EQ(Named(u"Btn2")->WindowRect(), CRect(45, 10, 75, 30));
    // Bar runs from x 50 to 348, so it is 298 pixels wide, and GetSliderMax reports that same 298.
    EXPECT_EQ(Named(u"bar")->WindowRect(), CRect(50, 100, 348, 118));
    EXPECT_EQ(skin->GetSliderMax(u"Bar"), 298);
    EXPECT_EQ(skin->GetSliderMax(u"VBar"), 100);
    EXPECT_EQ(tip.Tools().size(), 3u);
    ASSERT_NE(tip.ToolAt(CPoint(20, 20)), nullptr);
    EXPECT_EQ(tip.ToolAt(CPoint(20, 20))->text, u"First button");
    // Composed: background, controls in their normal look.
    EXPECT_EQ(Pixel(300, 60), kBackground);
    EXPECT_EQ(Pixel(20, 20), kNormal);
    EXPECT_EQ(Pixel(130, 20), kNormal);
}

// Sections 7 to 10 of 11 are extras. Label is no known kind and Control_8 does not exist, yet
// every section number up to ControlNums uses an id, so all 11 are taken. Only the Switch and
// Button extras add controls, making 9.
TEST_F(SkinEngineTest, UnknownTypesUseIdsAndKindsAreSearchedInOrder) {
    LoadSkin("[Control_7]\r\nControlName=x\r\nControlType=Label\r\n"
             "[Control_9]\r\nControlName=disp\r\nControlType=Switch\r\nNormalBmpOn=1 300 40 320 60\r\n"
             "[Control_10]\r\nControlName=DISP\r\nControlType=Button\r\nNormalBmp=1 330 40 350 60\r\n",
             11);
    // Label, the missing Control_8 and the three real extras each took an id.
    EXPECT_EQ(skin->FreeIds(), 200u - 11u);
    EXPECT_EQ(skin->TotalControls(), 9);
    int kind = -1, index = -1;
    // Names compare without case, and three controls answer to "disp". FindControl returns the
    // Display because that kind is searched first.
    ASSERT_TRUE(skin->FindControl(u"dIsP", kind, index));
    EXPECT_EQ(kind, skin::kDisplay);
    // The Display answers first, so switch operations find no Switch.
    EXPECT_FALSE(skin->SetSwitch(u"disp", TRUE));
    EXPECT_FALSE(skin->GetSwitch(u"disp"));
    // GetKind is a static, case-insensitive lookup of a ControlType string that gives -1 for
    // anything unknown.
    EXPECT_EQ(CSkin::GetKind(u"sLiDeR"), skin::kSlider);
    EXPECT_EQ(CSkin::GetKind(u"Label"), -1);
}

// The refused sections give no NormalBmp, bitmap index 9, a 99999-wide source, a rectangle whose
// right is left of its left, an empty value, or words. These controls are dropped, which leaves
// the 7 base controls plus BadDown and Short, 9 in all.
TEST_F(SkinEngineTest, PictureKeysThatCannotBeUsedAreRefusedWithoutHarm) {
    LoadSkin("[Control_7]\r\nControlName=NoPic\r\nControlType=Button\r\nWindowRect=200 40 0 0\r\n"
             "[Control_8]\r\nControlName=BadIndex\r\nControlType=Button\r\nWindowRect=200 40 0 0\r\n"
             "NormalBmp=9 200 40 220 60\r\n"
             "[Control_9]\r\nControlName=BadDown\r\nControlType=Button\r\nWindowRect=200 40 0 0\r\n"
             "NormalBmp=1 200 40 220 60\r\nLButtonDownBmp=77 200 40 220 60\r\nDisableBmp=-3 0 0 5 5\r\n"
             "[Control_10]\r\nControlName=Short\r\nControlType=Button\r\nWindowRect=230 40 0 0\r\n"
             "NormalBmp=1 230 40 250 60\r\nLButtonDownBmp=2\r\n"
             "[Control_11]\r\nControlName=Huge\r\nControlType=Switch\r\nWindowRect=0 0 0 0\r\n"
             "NormalBmpOn=1 0 0 99999 10\r\n"
             "[Control_12]\r\nControlName=Inverted\r\nControlType=Button\r\nNormalBmp=1 50 50 40 40\r\n"
             "[Control_13]\r\nControlName=Blank\r\nControlType=Display\r\nNormalBmp=\r\n"
             "[Control_14]\r\nControlName=Words\r\nControlType=Slider\r\nNormalBmp=one two\r\n",
             15);
    for (const char16_t* refused : {u"NoPic", u"BadIndex", u"Huge", u"Inverted", u"Blank", u"Words"})
        EXPECT_EQ(Named(refused), nullptr) << ToUtf8(refused);
    EXPECT_EQ(skin->TotalControls(), 9);

    // Bad picture keys fall back; a short key keeps the fallback's rectangle.
    auto* badDown = static_cast<CSkinButton*>(Named(u"BadDown"));
    ASSERT_NE(badDown, nullptr);
    // An unusable LButtonDownBmp (77) or DisableBmp (-3) falls back to the NormalBmp picture,
    // bitmap 1.
    EXPECT_EQ(badDown->PictureAt(CSkinButton::kLButtonDownPic).bitmap, 1);
    EXPECT_EQ(badDown->PictureAt(CSkinButton::kDisablePic).bitmap, 1);
    auto* shortKey = static_cast<CSkinButton*>(Named(u"Short"));
    ASSERT_NE(shortKey, nullptr);
    // A key with only a bitmap index keeps that index but takes its fallback's source rectangle,
    // NormalBmp's 230 40 250 60.
    EXPECT_EQ(shortKey->PictureAt(CSkinButton::kLButtonDownPic).bitmap, 2);
    EXPECT_EQ(shortKey->PictureAt(CSkinButton::kLButtonDownPic).source, CRect(230, 40, 250, 60));

    // The skin works as usual around them.
    Move(240, 50);
    Down(240, 50);
    EXPECT_EQ(Pixel(240, 50), kPressed);
    Up(240, 50);
    EXPECT_EQ(receiver.Codes(), (std::vector<WPARAM>{4, 5}));
}

TEST_F(SkinEngineTest, PictureFallbacksOfButtonsAndSwitches) {
    LoadSkin("[Control_7]\r\nControlName=Plain\r\nControlType=Button\r\nNormalBmp=1 200 40 220 60\r\n"
             "WindowRect=200 40 0 0\r\n"
             "[Control_8]\r\nControlName=OnlyOn\r\nControlType=Switch\r\nNormalBmpOn=2 230 40 250 60\r\n"
             "WindowRect=230 40 0 0\r\n"
             "[Control_9]\r\nControlName=OnOff\r\nControlType=Switch\r\nNormalBmpOn=2 260 40 280 60\r\n"
             "NormalBmpOff=1 260 40 280 60\r\nWindowRect=260 40 0 0\r\n",
             10);
    // A Button with only NormalBmp shows it in every state.
    auto* plain = Named(u"Plain");
    // No other picture keys are given, so every state from kNormal to kReleased returns the
    // NormalBmp bitmap and source.
    for (int state = skin::kNormal; state <= skin::kReleased; ++state) {
        int bitmap = -1;
        CRect source, window;
        ASSERT_TRUE(plain->GetPicture(state, MK_LBUTTON, bitmap, source, window));
        EXPECT_EQ(bitmap, 1) << state;
        EXPECT_EQ(source, CRect(200, 40, 220, 60)) << state;
    }
    // A Switch with only NormalBmpOn shows it on and off.
    auto* onlyOn = static_cast<CSkinSwitch*>(Named(u"OnlyOn"));
    // With only NormalBmpOn, the off, hover and disabled pictures all reuse bitmap 2, so the
    // switch's first look is already kPressed.
    EXPECT_EQ(onlyOn->OffPicture(CSkinSwitch::kNormalPic).bitmap, 2);
    EXPECT_EQ(onlyOn->OffPicture(CSkinSwitch::kMouseMoveInPic).bitmap, 2);
    EXPECT_EQ(onlyOn->DisablePicture().bitmap, 2);
    EXPECT_EQ(Pixel(240, 50), kPressed);
    // With both normal pictures, hover while off uses NormalBmpOff.
    auto* onOff = static_cast<CSkinSwitch*>(Named(u"OnOff"));
    // With NormalBmpOff also given, the off hover and off press pictures use bitmap 1 and the on
    // press picture stays bitmap 2. Hovering at 270 50 therefore shows kNormal.
    EXPECT_EQ(onOff->OffPicture(CSkinSwitch::kMouseMoveInPic).bitmap, 1);
    EXPECT_EQ(onOff->OffPicture(CSkinSwitch::kLButtonDownPic).bitmap, 1);
    EXPECT_EQ(onOff->OnPicture(CSkinSwitch::kLButtonDownPic).bitmap, 2);
    Move(270, 50);
    EXPECT_EQ(Pixel(270, 50), kNormal);
}

// The Display count stops at ten. The skin's own Disp plus D7 to D15 fill the ten places, so D16
// and later are refused.
TEST_F(SkinEngineTest, ExcessControlsOfAKindAndIdsBeyondThePoolAreRefused) {
    std::string extra;
    for (int i = 7; i < 19; ++i)
        extra += "[Control_" + std::to_string(i) + "]\r\nControlName=D" + std::to_string(i) +
                 "\r\nControlType=Display\r\nNormalBmp=0 0 0 5 5\r\n";
    LoadSkin(extra, 19);
    EXPECT_EQ(skin->Count(skin::kDisplay), 10);
    EXPECT_NE(Named(u"D15"), nullptr);
    EXPECT_EQ(Named(u"D16"), nullptr);

    // More sections than ids: parsing stops when the pool is empty.
    LoadSkin({}, 250);
    EXPECT_EQ(skin->FreeIds(), 0u);
    EXPECT_EQ(skin->TotalControls(), 7);
}

// Hovering makes the button hot with the hand cursor. The press draws the pressed picture and
// sends 4; the release over the button restores the normal picture and sends 5. Both carry the
// control's name.
TEST_F(SkinEngineTest, ButtonClickSendsPressAndClickWithItsName) {
    LoadSkin();
    Move(20, 20);
    EXPECT_TRUE(skin->IsHot());
    EXPECT_EQ(skin->CursorId(), IDC_SKIN_HAND);
    Down(20, 20);
    EXPECT_EQ(Pixel(20, 20), kPressed);
    Up(20, 20);
    EXPECT_EQ(Pixel(20, 20), kNormal);
    EXPECT_EQ(receiver.Events(), (Events{{4, u"Btn"}, {5, u"Btn"}}));
}

// Leaving the held button restores its normal look, and a release there sends no 5. Coming back
// while still held redraws it pressed, and a release then sends 5.
TEST_F(SkinEngineTest, ReleaseOffTheButtonSendsNoClickUntilThePointerComesBack) {
    LoadSkin();
    Move(20, 20);
    Down(20, 20);
    Move(300, 60, MK_LBUTTON);
    EXPECT_EQ(Pixel(20, 20), kNormal);
    Up(300, 60);
    EXPECT_EQ(receiver.Codes(), (std::vector<WPARAM>{4}));

    receiver.Clear();
    Move(20, 20);
    Down(20, 20);
    Move(300, 60, MK_LBUTTON);
    Move(21, 21, MK_LBUTTON);
    EXPECT_EQ(Pixel(21, 21), kPressed);
    Up(21, 21);
    EXPECT_EQ(receiver.Codes(), (std::vector<WPARAM>{4, 5}));
}

// A click toggles the switch and sends 4 then 5, and the on state uses the pressed picture.
TEST_F(SkinEngineTest, SwitchTogglesLatchesAndObeysItsEnabledFlag) {
    LoadSkin();
    Click(130, 20);
    EXPECT_TRUE(skin->GetSwitch(u"sw"));
    EXPECT_EQ(Pixel(130, 20), kPressed);  // on looks pressed
    EXPECT_EQ(receiver.Events(), (Events{{4, u"Sw"}, {5, u"Sw"}}));
    Click(130, 20);
    EXPECT_FALSE(skin->GetSwitch(u"Sw"));

    // Latched and on: clicks neither change nor report it.
    skin->SetSwitchLatched(u"Sw");
    Click(130, 20);
    EXPECT_TRUE(skin->GetSwitch(u"Sw"));
    receiver.Clear();
    Move(300, 60);
    Click(130, 20);
    EXPECT_TRUE(skin->GetSwitch(u"Sw"));
    EXPECT_TRUE(receiver.Events().empty());
    EXPECT_TRUE(skin->SetSwitch(u"Sw", FALSE));
    EXPECT_FALSE(skin->GetSwitch(u"Sw"));

    // Disabled: refused unless settable when disabled; then the normal On look shows.
    EXPECT_TRUE(skin->EnableControl(u"Sw", FALSE));
    EXPECT_FALSE(skin->SetSwitch(u"Sw", TRUE));
    EXPECT_FALSE(skin->GetSwitch(u"Sw"));
    skin->SetSwitchSettableWhenDisabled(u"Sw", TRUE);
    EXPECT_TRUE(skin->SetSwitch(u"Sw", TRUE));
    EXPECT_TRUE(skin->GetSwitch(u"Sw"));
    EXPECT_EQ(Pixel(130, 20), kPressed);
    receiver.Clear();
    Move(300, 60);
    Click(130, 20);
    EXPECT_TRUE(receiver.Events().empty());
    EXPECT_FALSE(skin->IsHot());
}

TEST_F(SkinEngineTest, SliderPositionsAndThumbPlacement) {
    LoadSkin();
    auto* bar = static_cast<CSkinSlider*>(Named(u"Bar"));
    struct Case {
        int pos;
        int thumbX;
    };
    // The thumb's left edge for positions 0, 149 and 298 fits pos × 280 / 298, where 280 is how
    // far the edge travels. For example, 149 × 280 / 298 = 140.
    for (Case c : {Case{0, 0}, Case{149, 140}, Case{298, 280}}) {
        skin->SetSliderPos(u"Bar", c.pos, FALSE);
        int bitmap = 0;
        CRect source, thumb;
        ASSERT_TRUE(bar->GetThumb(0, bitmap, source, thumb));
        EXPECT_EQ(thumb.left, c.thumbX) << c.pos;
        // The knob shows on the window, the black around it does not.
        EXPECT_EQ(Pixel(50 + c.thumbX + 8, 109), kThumb) << c.pos;
        EXPECT_EQ(Pixel(50 + c.thumbX + 1, 109), kNormal) << c.pos;
    }
    // A position 8 short of the maximum snaps to 298, but one 10 short is kept.
    bar->SetPos(290);
    EXPECT_EQ(bar->GetPos(), 298);
    bar->SetPos(288);
    EXPECT_EQ(bar->GetPos(), 288);

    receiver.Clear();
    // A position above the maximum is clamped to 298 and sends nothing. Setting 100 twice sends 5
    // only once.
    skin->SetSliderPos(u"Bar", 400, TRUE);
    EXPECT_EQ(skin->GetSliderPos(u"Bar"), 298);
    EXPECT_TRUE(receiver.Events().empty());
    skin->SetSliderPos(u"Bar", 100, TRUE);
    skin->SetSliderPos(u"Bar", 100, TRUE);
    EXPECT_EQ(receiver.Events(), (Events{{5, u"Bar"}}));
    // By-name slider queries on a button or an unknown name return 0.
    EXPECT_EQ(skin->GetSliderPos(u"Btn"), 0);
    EXPECT_EQ(skin->GetSliderMax(u"nothing"), 0);
}

// The position is the pointer's x minus the track's left edge of 50. So 60 gives 10, 70 gives 20,
// 200 gives 150 even off the bar, and 80 gives 30. After 5 and 4 on the press, each move sends 5,
// and the release sends one more 5.
TEST_F(SkinEngineTest, DraggingASliderReportsEveryStepAndTheRelease) {
    LoadSkin();
    Move(60, 109);
    Down(60, 109);  // moves the thumb to the pointer (5), then reports the press (4)
    EXPECT_TRUE(skin->IsDragging());
    EXPECT_EQ(skin->GetSliderPos(u"Bar"), 10);
    Move(70, 109, MK_LBUTTON);
    EXPECT_EQ(skin->GetSliderPos(u"Bar"), 20);
    // Off the slider it still follows the pointer.
    Move(200, 140, MK_LBUTTON);
    EXPECT_EQ(skin->GetSliderPos(u"Bar"), 150);
    Move(80, 109, MK_LBUTTON);
    EXPECT_EQ(skin->GetSliderPos(u"Bar"), 30);
    Up(80, 109);
    EXPECT_FALSE(skin->IsDragging());
    EXPECT_FALSE(skin->IsMouseCaptured());
    EXPECT_EQ(receiver.Codes(), (std::vector<WPARAM>{5, 4, 5, 5, 5, 5}));
    for (const auto& event : receiver.Events()) EXPECT_EQ(event.second, u"Bar");

    // Vertical: the last row is position 1; below the slider nothing is reported.
    receiver.Clear();
    // Vertical positions count up from the bottom: y 109 gives 1 and y 60 gives 50, both fitting
    // 110 − y. A point below the slider clamps to 0.
    skin->SetSliderPosFromPoint(u"VBar", 375, 109, TRUE);
    EXPECT_EQ(skin->GetSliderPos(u"VBar"), 1);
    EXPECT_EQ(receiver.Events(), (Events{{5, u"VBar"}}));
    receiver.Clear();
    Move(375, 60);
    Down(375, 60);
    EXPECT_EQ(skin->GetSliderPos(u"VBar"), 50);
    receiver.Clear();
    Move(375, 130, MK_LBUTTON);
    EXPECT_EQ(skin->GetSliderPos(u"VBar"), 0);
    auto* vbar = static_cast<CSkinSlider*>(Named(u"VBar"));
    int bitmap = 0;
    CRect source, thumb;
    ASSERT_TRUE(vbar->GetThumb(1, bitmap, source, thumb));
    EXPECT_EQ(thumb.bottom, 100);  // at the bottom end
    EXPECT_TRUE(receiver.Events().empty());
}

// A miss leaves no hot control. Over Disp, each move without a button sends 8 and a move with the
// left button held sends 10; leaving it sends nothing.
TEST_F(SkinEngineTest, DisplayReportsEnteringAndMovingButIsNeverHotOnAMiss) {
    LoadSkin();
    Move(300, 60);
    EXPECT_FALSE(skin->IsHot());
    EXPECT_EQ(skin->HotKind(), -1);
    Move(20, 50);
    Move(21, 51);
    Move(22, 52, MK_LBUTTON);
    EXPECT_EQ(receiver.Events(), (Events{{8, u"Disp"}, {8, u"Disp"}, {10, u"Disp"}}));
    EXPECT_EQ(skin->HotKind(), skin::kDisplay);
    Move(300, 60);
    EXPECT_EQ(skin->HotKind(), -1);
    EXPECT_EQ(receiver.Events().size(), 3u);
    // A double click or right release on the background reports nothing.
    CClientDC dc(window.Surface());
    skin->OnLButtonDblClk(&dc, MK_LBUTTON, 300, 60);
    skin->OnRButtonUp(&dc, 0, 300, 60);
    EXPECT_EQ(receiver.Events().size(), 3u);
}

// On the hot button, a double click sends 9 and a right release sends 7.
TEST_F(SkinEngineTest, DoubleClickAndRightReleaseOnTheHotControl) {
    LoadSkin();
    Move(20, 20);
    CClientDC dc(window.Surface());
    skin->OnLButtonDblClk(&dc, MK_LBUTTON, 20, 20);
    skin->OnRButtonUp(&dc, 0, 20, 20);
    EXPECT_EQ(receiver.Events(), (Events{{9, u"Btn"}, {7, u"Btn"}}));
}

// A press on the background starts a window drag, which shows once queued messages are pumped. The
// second skin reads bMoveWindow=0 from dll.ini in the overridden folder and leaves its window in
// place.
TEST_F(SkinEngineTest, PressOnTheBackgroundDragsTheWindowUnlessTurnedOff) {
    LoadSkin();
    Move(300, 60);
    Down(300, 60);
    win::PumpMessages();
    EXPECT_TRUE(window.IsDragging());
    Up(300, 60);

    // bMoveWindow=0 in dll.ini: nothing happens.
    CSkinWindow still;
    WriteFile(dir.File("dll.ini"), "[Setting]\r\nbMoveWindow=0\r\n");
    CSkin fixed;
    ASSERT_TRUE(fixed.Load(&still, receiver.Hwnd(), FromUtf8(folder), nullptr));
    EXPECT_FALSE(fixed.MoveWindowEnabled());
    CClientDC dc(still.Surface());
    fixed.OnMouseMove(&dc, 0, 300, 60);
    fixed.OnLButtonDown(&dc, MK_LBUTTON, 300, 60);
    win::PumpMessages();
    EXPECT_FALSE(still.IsDragging());
}

// Reloading the same object clears hover, capture, the slider drag and the tooltips, then rebuilds
// three tooltips. It finds Sw and Btn3 by name and keeps their on and disabled states. The release
// of the press made before the reload sends nothing.
TEST_F(SkinEngineTest, ReloadForgetsHoverCaptureDragAndToolTipsButKeepsStatesByName) {
    LoadSkin();
    skin->SetSwitch(u"Sw", TRUE);
    skin->EnableControl(u"Sw", FALSE);
    skin->EnableControl(u"Btn3", FALSE);
    skin->EnableControl(u"Disp", FALSE);
    Move(60, 109);
    Down(60, 109);
    ASSERT_TRUE(skin->IsDragging());

    Reload();
    EXPECT_FALSE(skin->IsHot());
    EXPECT_EQ(skin->HotKind(), -1);
    EXPECT_FALSE(skin->IsDragging());
    EXPECT_FALSE(skin->IsMouseCaptured());
    EXPECT_EQ(tip.Tools().size(), 3u);
    EXPECT_TRUE(skin->GetSwitch(u"Sw"));
    EXPECT_FALSE(skin->IsControlEnabled(u"Sw"));
    EXPECT_FALSE(skin->IsControlEnabled(u"Btn3"));
    EXPECT_TRUE(skin->IsControlEnabled(u"Disp"));  // a Display keeps no state
    receiver.Clear();
    Up(60, 109);  // the release of the old press reports nothing
    EXPECT_TRUE(receiver.Events().empty());
}

// The handler reloads the skin during the press notification. After that, neither the release nor
// the next hover sends anything, and the new layout handles a click normally.
TEST_F(SkinEngineTest, AHandlerMayReloadTheSkinDuringANotification) {
    LoadSkin();
    receiver.onEvent = [this](WPARAM event, const WString&) {
        if (event == 4) Reload();
    };
    Move(20, 20);
    Down(20, 20);
    Up(20, 20);
    Move(130, 20);
    EXPECT_EQ(receiver.Codes(), (std::vector<WPARAM>{4}));
    // The reloaded skin works.
    receiver.onEvent = nullptr;
    Click(130, 20);
    EXPECT_TRUE(skin->GetSwitch(u"Sw"));
}

// Removing Btn2 shifts Btn3 down to index 1 and returns its id to the pool, 193 to 194. It also
// drops its tooltip and the hot state, and discards the composed picture until the next Paint,
// which shows background where Btn2 was.
TEST_F(SkinEngineTest, RemoveControlClosesTheGapAndRecomposes) {
    LoadSkin();
    Move(60, 20);  // Btn2 hot
    ASSERT_TRUE(skin->RemoveControl(u"btn2"));
    EXPECT_EQ(skin->Count(skin::kButton), 2);
    EXPECT_EQ(skin->Control(skin::kButton, 1)->Name(), u"Btn3");
    EXPECT_EQ(skin->ControlNums(), 6);
    EXPECT_FALSE(skin->HasComposed());
    EXPECT_EQ(tip.Tools().size(), 2u);
    EXPECT_EQ(skin->HotKind(), -1);
    EXPECT_EQ(skin->FreeIds(), 194u);
    CPaintDC dc(window.Surface());
    skin->Paint(&dc);
    EXPECT_EQ(Pixel(60, 20), kBackground);
    EXPECT_EQ(Pixel(90, 20), kNormal);
    EXPECT_FALSE(skin->RemoveControl(u"Btn2"));
}

// Disp's window and source rectangles are both its own rectangle, and its picture is bitmap 0 with
// the skin's palette. A Button's area and every by-name call on a missing name return FALSE and
// send nothing.
TEST_F(SkinEngineTest, DisplayAreaAndByNameOperationsOnMissingNames) {
    LoadSkin();
    CRect window, source;
    CDIB* bitmap = nullptr;
    CPalette* palette = nullptr;
    ASSERT_TRUE(skin->GetDisplayArea(u"disp", &window, &source, &bitmap, &palette));
    EXPECT_EQ(window, CRect(10, 40, 60, 80));
    EXPECT_EQ(source, CRect(10, 40, 60, 80));
    EXPECT_EQ(bitmap, skin->Bitmap(0));
    EXPECT_EQ(palette, &skin->Palette());
    EXPECT_FALSE(skin->GetDisplayArea(u"Btn", &window, &source, &bitmap, &palette));
    EXPECT_FALSE(skin->EnableControl(u"Nothing", TRUE));
    EXPECT_FALSE(skin->IsControlEnabled(u"Nothing"));
    EXPECT_FALSE(skin->SetSwitchLatched(u"Btn"));
    EXPECT_FALSE(skin->SetSwitchGroup(1, u"Nothing"));
    skin->SetSliderPos(u"Nothing", 5, TRUE);
    EXPECT_TRUE(receiver.Events().empty());
}

// With both switches in group 3, turning Sw2 on turns Sw off, and clicking a member that is on
// leaves it on.
TEST_F(SkinEngineTest, RadioGroupMembersTurnEachOtherOff) {
    LoadSkin("[Control_7]\r\nControlName=Sw2\r\nControlType=Switch\r\nNormalBmpOff=1 160 10 190 30\r\n"
             "NormalBmpOn=2 160 10 190 30\r\nWindowRect=160 10 0 0\r\n",
             8);
    ASSERT_TRUE(skin->SetSwitchGroup(3, u"Sw"));
    ASSERT_TRUE(skin->SetSwitchGroup(3, u"Sw2"));
    skin->SetSwitch(u"Sw", TRUE);
    skin->SetSwitch(u"Sw2", TRUE);
    EXPECT_FALSE(skin->GetSwitch(u"Sw"));
    EXPECT_EQ(Pixel(130, 20), kNormal);
    EXPECT_EQ(Pixel(170, 20), kPressed);
    // A radio member that is on stays on when clicked.
    Click(170, 20);
    EXPECT_TRUE(skin->GetSwitch(u"Sw2"));
}

// Without main.bmp, all controls still load and the background stays opaque black.
TEST_F(SkinEngineTest, MissingMainBitmapLeavesTheBackgroundEmpty) {
    skintest::WriteEngineSkin(folder);
    std::filesystem::remove(folder + "/main.bmp");
    Reload();
    EXPECT_EQ(skin->TotalControls(), 7);
    EXPECT_EQ(Pixel(300, 60), 0xFF000000u);
    EXPECT_EQ(Pixel(20, 20), kNormal);
}

// A missing down.bmp makes Load end the process with exit code 255. The threadsafe death-test
// style runs the block in a fresh process.
TEST_F(SkinEngineTest, MissingLayerBitmapEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    skintest::WriteEngineSkin(folder);
    std::filesystem::remove(folder + "/down.bmp");
    EXPECT_EXIT(
        {
            CSkin doomed;
            doomed.Load(&window, receiver.Hwnd(), FromUtf8(folder), nullptr);
        },
        ::testing::ExitedWithCode(255), "");
}

}  // namespace
