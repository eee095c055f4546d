// The colour scheme of the current skin: fifteen colours and the two fonts
// of the status panel, kept in section [Color] of the skin's skin.ini. One
// global object serves the whole program; its fields are read and written
// directly by the main dialog, the status panel, the waveform views and the
// colour settings page.
#pragma once
#include "platform/base/Text.h"
#include "platform/gdi/GdiTypes.h"

class CSkinColors {
public:
    // Holds the built-in defaults. Touches no file: the program loads the
    // scheme at start-up with Load() (a global must not read or write
    // settings while static objects are being constructed).
    CSkinColors();
    virtual ~CSkinColors();

    // Chooses the skin (skinName, else `Skin` of [Setting] in dll.ini beside
    // the program; "default" when empty or when skins/<name> is no folder,
    // and then dll.ini is corrected), builds the description-file path,
    // then SetDefaults and ReadColors.
    void Load(WStringView skinName = {});
    // All fifteen colours and both fonts to the built-in defaults.
    void SetDefaults();
    // The seventeen keys of [Color]; a missing or empty key keeps its value,
    // and so does each component a shortened value does not give.
    void ReadColors();
    // Writes the seventeen keys to [Color] (write failures are not reported).
    void Save();

    // The description file of the current skin ("" before the first Load).
    const WString& IniPath() const { return m_szIniPath; }
    // Points the scheme at a description file without choosing a skin.
    void SetIniPath(WStringView path) { m_szIniPath = WString(path); }

    WString m_szIniPath;
    COLORREF TextWindowBK = 0;
    COLORREF ChatLogsWindowBK = 0;
    COLORREF ChatWindowBK = 0;
    COLORREF ExamWindowBK = 0;
    COLORREF TextWindow = 0;
    COLORREF ChatLogsWindow = 0;
    COLORREF ChatWindow = 0;
    COLORREF ExamWindow = 0;
    COLORREF Waveform = 0;
    COLORREF BookMarkSeperator = 0;
    COLORREF BookMarkNumber = 0;
    COLORREF Caret = 0;
    COLORREF MarkSeperatorRgn = 0;
    COLORREF StateNormal = 0;
    COLORREF StateEmphasis = 0;
    LOGFONT FontStateNormal;
    LOGFONT FontStateEmphasis;
};

// The one colour scheme of the program.
extern CSkinColors g_SkinColors;

namespace skincolors {
// Text forms of the [Color] values: "%d %d %d" of red, green, blue, and the
// font text "%ld ... %d %s" (thirteen numbers, then the face name).
WString FormatColor(COLORREF colour);
// Scans up to three components onto colour; components missing keep theirs.
// Each component takes the low eight bits of its number.
void ParseColor(WStringView text, COLORREF& colour);
WString FormatFont(const LOGFONT& font);
// Scans up to thirteen numbers and a face name onto font; numbers missing
// keep their values, a missing face name gives an empty one. The face name
// is cut to 31 characters.
void ParseFont(WStringView text, LOGFONT& font);
}  // namespace skincolors
