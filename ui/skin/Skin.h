// The skin engine: reads a skin's description file (skin.ini), keeps its
// bitmaps and its named controls, composes the window's picture, turns
// mouse messages into control states and pictures, and reports what happens
// to the notify window with WM_SKIN_NOTIFY. Main thread only.
#pragma once
#include <QCursor>
#include <QPointer>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Palette.h"
#include "ui/bitmap/DIB.h"
#include "ui/skin/SkinButton.h"
#include "ui/skin/SkinDisplay.h"
#include "ui/skin/SkinSlider.h"
#include "ui/skin/SkinSwitch.h"
#include "ui/skin/SkinTypes.h"

class CSkinWindow;
class CSkinToolTip;

class CSkin {
public:
    CSkin();
    virtual ~CSkin();
    CSkin(const CSkin&) = delete;
    CSkin& operator=(const CSkin&) = delete;

    // ---- loading
    // Reads skinFolder/Skin.ini (found without regard to case). TRUE; a
    // bitmap file that cannot be read ends the program after a message box.
    BOOL Load(CSkinWindow* pWnd, HWND notifyWnd, WStringView skinFolder, CSkinToolTip* pToolTip);
    BOOL Parse(CSkinWindow* pWnd, HWND notifyWnd, WStringView iniPath, CSkinToolTip* pToolTip);
    // Keeps the enabled and on states by name, then drops controls, bitmaps
    // and pictures; also forgets hover, capture, drag and tool-tips.
    void Free();
    void GetMainSize(int& width, int& height) const;

    // ---- drawing
    BOOL ComposeAll(CDC* pDC);
    void Paint(CDC* pDC);
    BOOL DrawControl(CDC* pDC, int x, int y, int kind, int index, int state, UINT flags);
    BOOL SetCursorId(int id);
    int CursorId() const { return cursorId_; }
    // The current cursor; null for none.
    const QCursor* Cursor() const { return cursor_ ? &*cursor_ : nullptr; }

    // ---- mouse (window coordinates, key flags MK_*)
    void OnLButtonDown(CDC* pDC, UINT flags, int x, int y);
    void OnLButtonUp(CDC* pDC, UINT flags, int x, int y);
    void OnLButtonDblClk(CDC* pDC, UINT flags, int x, int y);
    void OnRButtonUp(CDC* pDC, UINT flags, int x, int y);
    void OnMouseMove(CDC* pDC, UINT flags, int x, int y);
    // The first control, enabled or not, whose rectangle holds the point:
    // Displays, Buttons, Switches, Sliders, each in slot order.
    BOOL HitTest(int x, int y, int& kind, int& index) const;

    // ---- by name (names compare without regard to case)
    static int GetKind(WStringView typeText);
    BOOL GetControlName(int kind, int index, WString& name) const;
    BOOL FindControl(WStringView name, int& kind, int& index) const;
    BOOL EnableControl(WStringView name, BOOL bEnable);
    BOOL IsControlEnabled(WStringView name) const;
    BOOL SetSwitch(WStringView name, BOOL bOn);
    BOOL GetSwitch(WStringView name) const;
    BOOL SetSwitchLatched(WStringView name);
    BOOL SetSwitchSettableWhenDisabled(WStringView name, BOOL bFlag);
    BOOL SetSwitchGroup(int group, WStringView name);
    int GetSliderMax(WStringView name) const;
    int GetSliderPos(WStringView name) const;
    void SetSliderPos(WStringView name, int pos, BOOL bNotify);
    void SetSliderPosFromPoint(WStringView name, int x, int y, BOOL bNotify);
    BOOL GetDisplayArea(WStringView name, RECT* pWindowRect, RECT* pSourceRect, CDIB** ppBitmap,
                        CPalette** ppPalette);
    BOOL RemoveControl(WStringView name);

    // ---- state, for the panel and tests
    int ControlNums() const { return controlNums_; }
    int Count(int kind) const;
    int TotalControls() const;
    CSkinControl* Control(int kind, int index) const;
    CSkinControl* Find(WStringView name) const;
    int BitmapNums() const { return bitmapNums_; }
    CDIB* Bitmap(int index) const;
    CPalette& Palette() { return palette_; }
    const CRect& MainRect() const { return mainRect_; }
    const std::string& IniPath() const { return iniPath_; }
    const std::string& SkinFolder() const { return skinFolder_; }
    bool HasComposed() const { return composed_.HasObject(); }
    const QImage* ComposedImage() const { return composed_.HasObject() ? &composed_.Image() : nullptr; }
    bool IsHot() const { return hot_; }
    // The hot control's kind and index; kind -1 when none.
    int HotKind() const { return hotKind_; }
    int HotIndex() const { return hotIndex_; }
    bool IsMouseCaptured() const { return captured_; }
    bool IsDragging() const { return dragging_; }
    bool MoveWindowEnabled() const { return moveWindow_; }
    std::size_t FreeIds() const { return idPool_.size(); }

private:
    struct SavedState {
        WString name;
        BYTE enabled;
        BYTE on;
    };

    void ResetIdPool();
    void RestoreState(CSkinControl& control) const;
    bool ValidBitmap(int index) const;
    std::string ResolveIn(const std::string& folder, WStringView file) const;
    void LoadBitmapOrDie(int index, WStringView file);
    // Draws a picture of a skin bitmap into dc at (x, y).
    void DrawPicture(CDC& dc, int bitmap, const CRect& source, int x, int y, bool transparent);
    // Puts the slider's track and thumb together and copies them into the
    // composed picture and, when given, the window.
    void RedrawSlider(CSkinSlider& slider, CDC* pWindowDC);
    // Sets the slider's position, redraws it (through pWindowDC, else a
    // client DC of the window) and reports a requested position on the track.
    void MoveSlider(CSkinSlider& slider, int pos, bool notify, CDC* pWindowDC);
    // Copies a rectangle of the composed picture to the window DC.
    void CopyToWindow(CDC* pDC, const CRect& rect);
    // Draws through a client DC of the skin window.
    BOOL DrawControlOnWindow(int kind, int index, int state);
    void Notify(WPARAM event, const WString& name);
    CSkinControl* Hot() const;
    void ClearMouseState();

    QPointer<CSkinWindow> window_;  // null once the window is gone
    HWND notify_ = 0;
    bool hot_ = false;
    CPoint pos_;
    CPoint prevPos_;
    int hotKind_ = -1;
    int hotIndex_ = 0;
    CSkinToolTip* toolTip_ = nullptr;
    std::optional<QCursor> cursor_;
    std::string skinFolder_;
    std::string iniPath_;
    CRect mainRect_;
    CPalette palette_;
    int bitmapNums_ = 0;
    int mainIndex_ = 0;
    std::array<std::unique_ptr<CDIB>, skin::kMaxBitmaps> bitmaps_;
    CBitmap background_;
    CBitmap composed_;
    int controlNums_ = 0;
    std::array<std::vector<std::unique_ptr<CSkinControl>>, skin::kKindCount> controls_;
    std::vector<SavedState> saved_;
    std::deque<int> idPool_;
    bool captured_ = false;
    bool dragging_ = false;
    int dragIndex_ = 0;
    int cursorId_ = -1;
    bool moveWindow_ = true;
    // Counts loads and frees: a notification handler may reload the skin.
    unsigned generation_ = 0;
};
