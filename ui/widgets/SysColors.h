// The system colours the widgets draw with, fixed to the classic desktop
// scheme so that every screen (and every test) paints the same, and the
// conversions between COLORREF (0x00BBGGRR) and Qt colours.
#pragma once
#include <QColor>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/GdiTypes.h"

constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;

// The automatic colour of the colour picker.
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// The colour of a system colour index (black for an unknown index).
COLORREF GetSysColor(int index);
// ToQColor and FromQColor come from the drawing layer (GdiObjects.h).
