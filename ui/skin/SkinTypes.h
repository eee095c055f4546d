// Constants shared by the skin engine, its controls and the skinned window:
// the notification to the owner, control kinds, drawing states, mouse-key
// flags and cursor resource ids.
#pragma once
#include <string>
#include <vector>

#include "platform/base/Text.h"
#include "platform/base/WinTypes.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/win/Messages.h"

// Sent (synchronously) to the notify window: wParam the event, lParam a
// const char16_t* to the control's name, valid only during the call.
constexpr UINT WM_SKIN_NOTIFY = WM_USER + 0xC8;

// Events of WM_SKIN_NOTIFY.
constexpr WPARAM SKIN_EVENT_LBUTTONDOWN = 4;  // left press on the hot control
constexpr WPARAM SKIN_EVENT_CLICK = 5;        // click released, or slider moved
constexpr WPARAM SKIN_EVENT_RBUTTONUP = 7;    // right release on the hot control
constexpr WPARAM SKIN_EVENT_DISPLAYMOVE = 8;  // pointer entered or moves in a Display
constexpr WPARAM SKIN_EVENT_DBLCLK = 9;       // double click on the hot control
constexpr WPARAM SKIN_EVENT_DISPLAYDRAG = 10; // moves in a Display with the left button down

// Posted to the skin window to let the platform drag it (hit test in wParam,
// position in lParam: low word x, high word y).
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr WPARAM HTCAPTION = 2;

// Key flags of the mouse messages.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;

// Cursor resources: the pointer over the skin and over a live control.
constexpr int IDC_SKIN_ARROW = 132;
constexpr int IDC_SKIN_HAND = 134;

namespace skin {

// Control kinds, also the order in which by-name lookups and hit tests search.
enum Kind : int { kDisplay = 0, kButton = 1, kSwitch = 2, kSlider = 3 };
constexpr int kKindCount = 4;
// Most controls of each kind in one skin.
constexpr int kKindLimit[kKindCount] = {10, 50, 50, 10};
constexpr int kMaxBitmaps = 80;
constexpr int kFirstControlId = 10000;
constexpr int kControlIdCount = 200;
constexpr std::size_t kMaxNameChars = 63;  // ControlName, without the terminator

// Drawing states passed to a control's picture operation.
enum State : int {
    kNormal = 0,
    kDisabled = 1,
    kHover = 2,     // pointer entered or moving (pressed look with the left button down)
    kLeft = 3,      // normal again after the pointer left
    kPressed = 4,
    kReleased = 5,
};

// A picture: a rectangle of one of the skin's bitmaps.
struct Picture {
    int bitmap = -1;  // index into the skin's bitmap table; -1 none
    CRect source;     // in that bitmap, top-down
    bool IsSet() const { return bitmap >= 0; }
};

// Leading integers of a text as "%d %d ..." would scan them: blanks are
// skipped, a sign is allowed, scanning stops at the first field that is no
// number or after max fields.
std::vector<int> ScanInts(WStringView text, std::size_t max);

}  // namespace skin
