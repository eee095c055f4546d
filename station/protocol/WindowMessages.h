// Every private window message id of the station, in one list. The ids stay
// those the station's parts have always exchanged (WM_USER = 0x400); the
// list below is checked at compile time so that no two share an id. A new
// message is added here, and to kStationMessages, never in another header.
#pragma once
#include <array>
#include <cstddef>

#include "platform/win/Messages.h"

// Players and waveform.
constexpr UINT WM_LM_PLAYEND = WM_USER + 12;      // lParam: player id (101 master, 102 slave)
constexpr UINT WM_LM_GRAPHEVENT = WM_USER + 13;   // lParam: player id
constexpr UINT WM_LM_STEP = WM_USER + 14;         // lParam: a StepRecord* (sent)
constexpr UINT WM_LM_PLAYTICK = WM_USER + 15;     // the master's position timer
constexpr UINT WM_LM_RECORDSTOP = WM_USER + 16;
constexpr UINT WM_LM_FULLSCREEN = WM_USER + 18;
// Class-room packets: wParam the type, lParam a const ClassPacket* (sent).
constexpr UINT WM_LM_PACKET = WM_USER + 0x65;
// The skin panel's notification; declared by the skin engine
// (ui/skin/SkinTypes.h, WM_SKIN_NOTIFY), reserved here.
constexpr UINT kSkinNotifyMessageId = WM_USER + 0xC8;
constexpr UINT WM_LM_SEATLAYOUT = WM_USER + 0xC9;  // wParam item (0 = all), lParam student id
constexpr UINT WM_WAVE_CLICK = WM_USER + 0xCA;
constexpr UINT WM_LM_NEXTITEM = WM_USER + 0xCB;    // wParam: the item
constexpr UINT WM_STATION_QUIT = WM_USER + 0xCC;
constexpr UINT WM_WAVE_MARKMOVED = WM_USER + 0xCD;
constexpr UINT WM_WAVE_SELCHANGE = WM_USER + 0xCE;
constexpr UINT WM_LM_FTDIALOG = WM_USER + 0xCF;    // lParam: one of kTransferDialog*
constexpr UINT WM_FT_NEXTSTUDENT = WM_USER + 0xD0;
constexpr UINT WM_STATION_OPENPATH = WM_USER + 0xD1;
// The controller to itself: finish a quit once the skin handler returned.
constexpr UINT WM_LM_FINISHQUIT = WM_USER + 0xE0;
// The seat layout's data to its panel: wParam one of CSeatLayoutDlg::ViewAction.
constexpr UINT WM_SEATLAYOUT_VIEW = WM_USER + 0x3C9;

// lParam of WM_LM_FTDIALOG.
constexpr LPARAM kTransferDialogClose = 0;
constexpr LPARAM kTransferDialogReceive = 1;  // multicast receiving
constexpr LPARAM kTransferDialogCollect = 2;  // TCP collection

inline constexpr std::array kStationMessages = {
    WM_LM_PLAYEND,    WM_LM_GRAPHEVENT,  WM_LM_STEP,         WM_LM_PLAYTICK,    WM_LM_RECORDSTOP,
    WM_LM_FULLSCREEN, WM_LM_PACKET,      kSkinNotifyMessageId, WM_LM_SEATLAYOUT, WM_WAVE_CLICK,
    WM_LM_NEXTITEM,   WM_STATION_QUIT,   WM_WAVE_MARKMOVED,  WM_WAVE_SELCHANGE, WM_LM_FTDIALOG,
    WM_FT_NEXTSTUDENT, WM_STATION_OPENPATH, WM_LM_FINISHQUIT, WM_SEATLAYOUT_VIEW,
};

namespace detail {
constexpr bool DistinctPrivateMessages() {
    for (std::size_t i = 0; i < kStationMessages.size(); ++i) {
        if (kStationMessages[i] < WM_USER) return false;
        for (std::size_t j = i + 1; j < kStationMessages.size(); ++j) {
            if (kStationMessages[i] == kStationMessages[j]) return false;
        }
    }
    return true;
}
}  // namespace detail
static_assert(detail::DistinctPrivateMessages(), "two station messages share an id (or one is below WM_USER)");
