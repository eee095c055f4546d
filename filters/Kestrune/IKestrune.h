// IKestrune: the settings of the level meter "Kestrune".
#pragma once
#include "filters/Kestrune/KestruneIds.h"
#include "platform/base/WinTypes.h"
#include "platform/com/Unknown.h"

// Messages to the notify window.
// Sent (synchronously) when the media type is set: wParam 0, lParam the
// address of the type's WAVEFORMATEX, valid during the call only.
constexpr UINT WM_GRAB_FORMAT = 0x0400 + 53;
// Posted once per measuring interval: wParam 1, lParam the level (0 or more;
// about 140 for a full-scale signal with the default factor).
constexpr UINT WM_GRAB_LEVEL = 0x0400 + 54;

struct IKestrune : IUnknown {
    virtual HRESULT SetParam1(int value) = 0;
    // The address of a variable holding the window to notify (null: none).
    // The variable must outlive the filter's use of it; it is read at every
    // message, so the owner may name another window while the filter is
    // stopped.
    virtual HRESULT SetNotifyWindow(HWND* window) = 0;
    virtual HRESULT SetParam2(int value) = 0;
    // Sets the interval divisor (a level every 295 / divisor seconds, for this
    // filter and those created later) and the level factor (for all filters
    // of the process). A divisor of 0 or below is refused with E_INVALIDARG.
    virtual HRESULT SetRatio(int divisor, int factor) = 0;
    virtual HRESULT GetValue(int* value) = 0;
    virtual HRESULT SetValue(int value) = 0;
    virtual HRESULT ResetValue() = 0;
    // 0 or 1; any other value is refused with E_INVALIDARG.
    virtual HRESULT SetSwitch(int value) = 0;
    virtual HRESULT GetSwitch(int* value) = 0;

protected:
    ~IKestrune() = default;
};
LX_DECLARE_IID(IKestrune, IID_IKestrune);
