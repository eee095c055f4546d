// The skinned control panel of the main window: makes sure a settings file
// and a skin exist (writing the built-in defaults when they do not), chooses
// and loads the skin, sizes and shapes the main window, and gives the
// classroom controller the controls by name: command indexes, switches,
// enabling, and the state tables of teaching states and exercise modes.
#pragma once
#include <QPointer>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/Text.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinToolTip.h"
#include "ui/skin/SkinWindow.h"


class CSkinPanel {
public:
    // Window shapes: the four polygons of the description file.
    enum Shape { kShapeMin = 0, kShapeMax = 1, kShapeLeft = 2, kShapeRight = 3 };
    static constexpr int kMaxPolygonPoints = 300;

    CSkinPanel();
    virtual ~CSkinPanel();
    CSkinPanel(const CSkinPanel&) = delete;
    CSkinPanel& operator=(const CSkinPanel&) = delete;

    // ---- set-up and the main window's events
    // Once, at the controller's creation: defaults, skin, latches, the
    // controls of a station that has not started teaching, the caption.
    void Init(BOOL bStudent, CSkinWindow* pMainWnd, HWND notifyWnd);
    void OnPaint();
    void OnPaint(CDC& dc);
    void OnLButtonDown(UINT flags, int x, int y);
    void OnLButtonUp(UINT flags, int x, int y);
    void OnLButtonDblClk(UINT flags, int x, int y);
    void OnRButtonUp(UINT flags, int x, int y);
    void OnMouseMove(UINT flags, int x, int y);
    // Sets the skin's cursor on the main window; FALSE when it has none.
    BOOL OnSetCursor();
    CSkinToolTip& ToolTip() { return toolTip_; }

    // ---- by name
    BOOL GetSwitch(WStringView name) const { return skin_.GetSwitch(name); }
    BOOL IsSwitchOff(WStringView name) const { return !skin_.GetSwitch(name); }
    BOOL SwitchOn(WStringView name) { return skin_.SetSwitch(name, TRUE); }
    BOOL SwitchOff(WStringView name) { return skin_.SetSwitch(name, FALSE); }
    BOOL EnableControl(WStringView name) { return skin_.EnableControl(name, TRUE); }
    BOOL DisableControl(WStringView name) { return skin_.EnableControl(name, FALSE); }
    BOOL RemoveControl(WStringView name) { return skin_.RemoveControl(name); }
    BOOL SetSwitchLatched(WStringView name) { return skin_.SetSwitchLatched(name); }
    BOOL SetSettableWhenDisabled(WStringView name, BOOL bFlag) {
        return skin_.SetSwitchSettableWhenDisabled(name, bFlag);
    }
    CSkin& Skin() { return skin_; }
    const CSkin& Skin() const { return skin_; }

    // Position of name among the 70 command names (any letter case), -1 for none.
    void GetCommandIndex(WStringView name, int& index) const;

    // ---- state tables (names the skin lacks are skipped)
    BOOL CanExecute(WStringView name);
    BOOL IsAnyModeOn() const;
    void UpdateForCommand(WStringView name);
    void ResetModeSwitches();
    void EnablePlayGroup(BOOL bEnable);
    void SetIdleButtons(BOOL bOn);
    void SetAnswerButtons(BOOL bAnswers, BOOL bNavigate);
    void DisableAll();
    void SetTeachingSwitchesSettable(BOOL bFlag);

    // ---- skin and window
    void CheckDefaultSettings();
    void SelectSkin();
    BOOL LoadSkin();
    void LoadPolygons();
    void SetWindowShape(int n);
    // A skin change: select, load, polygons and the current shape again.
    BOOL ChangeSkin();
    // Writes the bitmap resource as skinFolder/fileName unless that file
    // exists and reads as a bitmap (a file cut short is written anew).
    BOOL ExtractSkinBitmap(UINT resourceId, WStringView fileName);
    // The built-in dll.ini and default skin.ini, written as a whole (a
    // temporary file renamed over the target).
    static BOOL WriteDefaultSettings(const std::string& path);
    static BOOL WriteDefaultSkinIni(const std::string& path);

    const std::string& SkinFolder() const { return skinFolder_; }
    const std::string& IniPath() const { return iniPath_; }
    // The points of a shape (any value other than 0, 2, 3 is Max).
    const std::vector<POINT>& Polygon(int shape) const;
    int CurrentShape() const { return shape_; }
    BOOL IsStudent() const { return student_; }
    CSkinWindow* MainWindow() const { return mainWnd_; }

    // ---- mode flags, read and written by the classroom controller too
    BOOL m_bStudentFlag[2] = {FALSE, FALSE};  // set by the student side's handling of teacher commands
    BOOL m_bInClass = FALSE;                  // the InClass toggle
    BOOL m_bPauseClass = FALSE;
    BOOL m_bPlay = FALSE;
    BOOL m_bRecord = FALSE;
    BOOL m_bPause = FALSE;
    BOOL m_bRepeatRead = FALSE;
    BOOL m_bRepeatRecord = FALSE;
    BOOL m_bFollowRead = FALSE;
    BOOL m_bCompare = FALSE;
    BOOL m_bSynFollowRead = FALSE;
    BOOL m_bSynCompare = FALSE;
    BOOL m_bMyMethod = FALSE;
    BOOL m_bExamOne = FALSE;
    BOOL m_bExamAll = FALSE;

private:
    // The flag of an exercise mode by command index (10-18), or null.
    BOOL* ModeFlag(int commandIndex);
    void Enable(std::initializer_list<const char16_t*> names, BOOL bEnable);
    static int ShapeSlot(int shape) { return shape >= 0 && shape <= 3 ? shape : kShapeMax; }
    std::string SettingsPath() const;

    QPointer<CSkinWindow> mainWnd_;  // null once the window is gone
    HWND notify_ = 0;
    CSkinToolTip toolTip_;
    CSkin skin_;
    BOOL student_ = FALSE;
    std::string iniPath_;     // skin folder + "skin.ini" (as found)
    std::string skinFolder_;  // ends with '/'
    std::array<std::vector<POINT>, 4> polygons_;  // Min, Max, Left, Right
    int shape_ = kShapeMax;
};
