// A push button showing a colour swatch with a drop-down arrow; a click opens
// CColorPickerPopup with 40 named colours, an "Automatic" cell and a
// "Custmize..." cell. The picker tells its parent (notify window) with the
// WM_PICKER_* messages: wParam = colour, lParam = the picker's control id.
// Main (GUI) thread only.
#pragma once
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>

#include "platform/base/WinTypes.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/win/Messages.h"

constexpr UINT WM_PICKER_SELCHANGE = WM_USER + 1001;
constexpr UINT WM_PICKER_DROPDOWN = WM_USER + 1002;
constexpr UINT WM_PICKER_CLOSEUP = WM_USER + 1003;
constexpr UINT WM_PICKER_SELENDOK = WM_USER + 1004;
constexpr UINT WM_PICKER_SELENDCANCEL = WM_USER + 1005;

#include "ui/widgets/ColorPickerPopup.h"

class CColorPicker : public QPushButton {
public:
    enum SelectionMode { kModeText = 1, kModeBackground = 2 };

    explicit CColorPicker(QWidget* parent = nullptr, int controlId = 0);
    ~CColorPicker() override;

    // The window the picker notifies, and the id it reports as lParam.
    void SetNotify(HWND notify, int controlId);
    int ControlId() const { return controlId_; }

    COLORREF GetColor() const;
    void SetColor(COLORREF colour);
    COLORREF GetBkColour() const { return bkColour_; }
    COLORREF GetTextColour() const { return textColour_; }
    void SetBkColour(COLORREF colour);
    void SetTextColour(COLORREF colour);
    void SetSelectionMode(int mode) { selectionMode_ = mode; }
    int GetSelectionMode() const { return selectionMode_; }
    void SetTrackSelection(bool track) { trackSelection_ = track; }
    bool GetTrackSelection() const { return trackSelection_; }
    // Null texts store the empty string (the cell is then hidden).
    void SetDefaultText(const QString& text) { defaultText_ = text.isNull() ? QString("") : text; }
    void SetCustomText(const QString& text) { customText_ = text.isNull() ? QString("") : text; }

    // Opens the pop-up (what a click does); the pop-up while open.
    void DropDown();
    CColorPickerPopup* Popup() const { return popup_; }
    bool IsPopupOpen() const { return popupOpen_; }

    // The pop-up's answers (the messages it sends to the picker).
    void OnSelEndOk(COLORREF colour);
    void OnSelEndCancel(COLORREF colour);
    void OnSelChange(COLORREF colour);

    // Data exchange: save = TRUE takes the colour into value, else sets it.
    static void DDX_ColorPicker(bool save, CColorPicker& picker, COLORREF& value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Notify(UINT msg, COLORREF colour);

    bool popupOpen_ = false;
    bool trackSelection_ = false;
    COLORREF bkColour_;
    COLORREF textColour_;
    int selectionMode_ = kModeBackground;
    QString defaultText_ = "Automatic";
    QString customText_ = "Custmize...";
    HWND notify_ = 0;
    int controlId_ = 0;
    QPointer<CColorPickerPopup> popup_;
};
