// The private window messages the station's parts exchange (WM_USER = 0x400).
// The class-room packet (WM_LM_PACKET), the skin notification
// (WM_SKIN_NOTIFY), the step hand-over (WM_LM_STEP) and the next item
// (WM_LM_NEXTITEM) are declared by their senders' libraries.
#pragma once
#include "platform/win/Messages.h"

constexpr UINT WM_LM_PLAYEND = WM_USER + 12;      // lParam: player id (101 master, 102 slave)
constexpr UINT WM_LM_GRAPHEVENT = WM_USER + 13;   // lParam: player id
constexpr UINT WM_LM_PLAYTICK = WM_USER + 15;     // the master's position timer
constexpr UINT WM_LM_RECORDSTOP = WM_USER + 16;
constexpr UINT WM_LM_FULLSCREEN = WM_USER + 18;
constexpr UINT WM_LM_SEATLAYOUT = WM_USER + 0xC9;  // wParam item (0 = all), lParam student id
constexpr UINT WM_WAVE_CLICK = WM_USER + 0xCA;
constexpr UINT WM_STATION_QUIT = WM_USER + 0xCC;
constexpr UINT WM_WAVE_MARKMOVED = WM_USER + 0xCD;
constexpr UINT WM_WAVE_SELCHANGE = WM_USER + 0xCE;
constexpr UINT WM_LM_FTDIALOG = WM_USER + 0xCF;    // lParam 0 close, 1 multicast receive, 2 TCP collection
constexpr UINT WM_FT_NEXTSTUDENT = WM_USER + 0xD0;
constexpr UINT WM_STATION_OPENPATH = WM_USER + 0xD1;

// Media window ids.
constexpr int kMasterPlayerId = 101;
constexpr int kSlavePlayerId = 102;

// The registered message a station posts to the companion roster program.
inline constexpr const char16_t* kQuorvelMessageName = u"DLLTOQUORVEL";
