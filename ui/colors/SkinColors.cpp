/*
 * Keeps the skin colour scheme in section [Color] of a skin's ini file. Load picks the skin folder
 * from its argument or from dll.ini and falls back to "default". It then stores the path, resets
 * every field to the built-in defaults and reads the file over them. ReadColors and Save walk
 * tables that pair each key with its field, and the text of each value goes through
 * FormatColor/ParseColor or FormatFont/ParseFont, which scan with Scanner. Both ReadColors and
 * Save do nothing until a path has been set by Load or SetIniPath.
 */
#include "ui/colors/SkinColors.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "platform/base/Module.h"
#include "platform/base/PathNoCase.h"
#include "platform/ini/Profile.h"

namespace {

constexpr char16_t kSection[] = u"Color";
constexpr std::size_t kColorChars = 64;  // values of up to 63 characters
constexpr std::size_t kFontChars = 300;  // values of up to 299 characters

// The same six characters that isspace accepts in the C locale, so Scanner skips what a "%d" or
// "%s" conversion would skip.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// A scanner in the manner of "%d" conversions: blanks skipped, an optional
// sign, decimal digits; a number out of range is clamped.
class Scanner {
public:
    explicit Scanner(WStringView text) : text_(text) {}

    // On failure pos_ has still moved past the leading blanks, but not past a lone sign. "-" or
    // "x" returns false and leaves out untouched. Each step caps the magnitude at 2^40, so a long
    // run of digits cannot overflow. For example, "99999999999999" yields 1099511627776 and keeps
    // consuming its digits.
    bool Int(long long& out) {
        SkipBlanks();
        std::size_t p = pos_;
        bool negative = false;
        if (p < text_.size() && (text_[p] == u'+' || text_[p] == u'-')) negative = text_[p++] == u'-';
        if (p >= text_.size() || text_[p] < u'0' || text_[p] > u'9') return false;
        long long value = 0;
        for (; p < text_.size() && text_[p] >= u'0' && text_[p] <= u'9'; ++p)
            value = std::min<long long>(value * 10 + (text_[p] - u'0'), 1LL << 40);
        pos_ = p;
        out = negative ? -value : value;
        return true;
    }

    // "%s": the next run of non-blank characters.
    bool Word(WString& out) {
        // Fails only when the text is used up after the blanks, because every other character is
        // non-blank.
        SkipBlanks();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
        if (pos_ == start) return false;
        out.assign(text_.substr(start, pos_ - start));
        return true;
    }

private:
    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    }
    WStringView text_;
    std::size_t pos_ = 0;
};

// ToLong clamps into the 32-bit range. LowByte keeps the low eight bits of the two's-complement
// value, so 300 gives 44 and -1 gives 255.
LONG ToLong(long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }
BYTE LowByte(long long v) { return static_cast<BYTE>(static_cast<unsigned long long>(v) & 0xFF); }

WString Num(long long v) { return FromUtf8(std::to_string(v)); }

LOGFONT DefaultFont() {
    LOGFONT lf;
    lf.lfHeight = 15;
    lf.lfWidth = 6;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = 1;
    CopyU16(lf.lfFaceName, u"Arial");
    return lf;
}

}  // namespace

namespace skincolors {

// Writes decimal red, green and blue separated by single spaces. For example, RGB(0, 52, 90) gives
// "0 52 90".
WString FormatColor(COLORREF colour) {
    return Num(GetRValue(colour)) + u" " + Num(GetGValue(colour)) + u" " + Num(GetBValue(colour));
}

// Starts from the current components, and scanning stops at the first token that is not a number.
// "10 20" sets red and green and keeps blue. "300 x 5" sets red to 44 and keeps green and blue.
void ParseColor(WStringView text, COLORREF& colour) {
    BYTE parts[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    Scanner scan(text);
    long long v = 0;
    for (BYTE& part : parts) {
        if (!scan.Int(v)) break;
        part = LowByte(v);
    }
    colour = RGB(parts[0], parts[1], parts[2]);
}

WString FormatFont(const LOGFONT& f) {
    const long long numbers[13] = {f.lfHeight,     f.lfWidth,         f.lfEscapement,     f.lfOrientation, f.lfWeight,
                                   f.lfItalic,     f.lfUnderline,     f.lfStrikeOut,      f.lfCharSet,     f.lfOutPrecision,
                                   f.lfClipPrecision, f.lfQuality,    f.lfPitchAndFamily};
    WString out;
    for (long long n : numbers) out += Num(n) + u" ";
    out += U16FromArray(f.lfFaceName);
    return out;
}

// The five LONG fields are read first. The eight byte fields are tried only when all five were
// present. For example, "12 5" sets height 12 and width 5, keeps the other eleven numbers and
// empties the face name.
void ParseFont(WStringView text, LOGFONT& f) {
    Scanner scan(text);
    long long v = 0;
    LONG* longs[5] = {&f.lfHeight, &f.lfWidth, &f.lfEscapement, &f.lfOrientation, &f.lfWeight};
    BYTE* bytes[8] = {&f.lfItalic,        &f.lfUnderline, &f.lfStrikeOut,      &f.lfCharSet,
                      &f.lfOutPrecision, &f.lfClipPrecision, &f.lfQuality, &f.lfPitchAndFamily};
    int parsed = 0;
    for (LONG* field : longs) {
        if (!scan.Int(v)) break;
        *field = ToLong(v);
        ++parsed;
    }
    if (parsed == 5) {
        for (BYTE* field : bytes) {
            if (!scan.Int(v)) break;
            *field = LowByte(v);
            ++parsed;
        }
    }
    WString face;
    // Word stops at the first blank, so a face name containing a space keeps only its first word.
    if (parsed == 13) scan.Word(face);
    CopyU16(f.lfFaceName, face);  // cut to 31 characters
}

}  // namespace skincolors

CSkinColors::CSkinColors() { SetDefaults(); }

CSkinColors::~CSkinColors() = default;

void CSkinColors::SetDefaults() {
    TextWindowBK = ChatLogsWindowBK = ChatWindowBK = ExamWindowBK = RGB(0, 52, 90);
    TextWindow = ChatLogsWindow = ChatWindow = ExamWindow = RGB(255, 255, 255);
    Waveform = RGB(0, 0, 255);
    BookMarkSeperator = RGB(255, 0, 0);
    BookMarkNumber = RGB(0, 255, 0);
    Caret = RGB(255, 255, 0);
    MarkSeperatorRgn = RGB(0, 255, 0);
    StateNormal = RGB(0, 255, 0);
    StateEmphasis = RGB(249, 206, 8);
    FontStateNormal = DefaultFont();
    FontStateEmphasis = DefaultFont();
}

// Example: skinName "  \\Blue" is stripped to "Blue". If skins/Blue is not a folder, the skin
// becomes "default".
void CSkinColors::Load(WStringView skinName) {
    const std::string folder = ProgramFolder();
    const std::string dllIni = pathcase::Resolve(folder + "dll.ini");

    WString name(skinName);
    if (name.empty()) name = ini::ReadString(dllIni, u"Setting", u"Skin", u"", 260);
    // Leading blanks and backslashes are no part of a folder name.
    std::size_t first = 0;
    while (first < name.size() && IsBlank(name[first])) ++first;
    while (first < name.size() && (name[first] == u'\\' || name[first] == u'/')) ++first;
    name.erase(0, first);

    if (name.empty() || !pathcase::IsFolder(folder + "skins/" + ToUtf8(name))) {
        name = u"default";
        // The setting names a skin that exists: "default" from now on.
        if (ini::ReadString(dllIni, u"Setting", u"Skin", u"", 260) != name)
            ini::WriteString(dllIni, u"Setting", u"Skin", name);
    }
    m_szIniPath = FromUtf8(pathcase::Resolve(folder + "skins/" + ToUtf8(name) + "/skin.ini"));
    // Defaults come first so that keys missing from this skin's file do not keep the previous
    // skin's colours or fonts.
    SetDefaults();
    ReadColors();
}

void CSkinColors::ReadColors() {
    if (m_szIniPath.empty()) return;
    const std::string path = ToUtf8(m_szIniPath);
    const struct {
        const char16_t* key;
        COLORREF* colour;
    } colours[] = {
        {u"TextWindowBK", &TextWindowBK},         {u"ChatLogsWindowBK", &ChatLogsWindowBK},
        {u"ChatWindowBK", &ChatWindowBK},         {u"ExamWindowBK", &ExamWindowBK},
        {u"TextWindow", &TextWindow},             {u"ChatLogsWindow", &ChatLogsWindow},
        {u"ChatWindow", &ChatWindow},             {u"ExamWindow", &ExamWindow},
        {u"Waveform", &Waveform},                 {u"BookMarkSeperator", &BookMarkSeperator},
        {u"BookMarkNumber", &BookMarkNumber},     {u"Caret", &Caret},
        {u"MarkSeperatorRgn", &MarkSeperatorRgn}, {u"StateNormal", &StateNormal},
        {u"StateEmphasis", &StateEmphasis},
    };
    for (const auto& c : colours) {
        const WString value = ini::ReadString(path, kSection, c.key, u"", kColorChars);
        // An empty value, which is also the result for a missing key, leaves the default in place.
        if (!value.empty()) skincolors::ParseColor(value, *c.colour);
    }
    const struct {
        const char16_t* key;
        LOGFONT* font;
    } fonts[] = {{u"FontStateNormal", &FontStateNormal}, {u"FontStateEmphasis", &FontStateEmphasis}};
    for (const auto& f : fonts) {
        const WString value = ini::ReadString(path, kSection, f.key, u"", kFontChars);
        if (!value.empty()) skincolors::ParseFont(value, *f.font);
    }
}

void CSkinColors::Save() {
    if (m_szIniPath.empty()) return;
    const std::string path = ToUtf8(m_szIniPath);
    const struct {
        const char16_t* key;
        COLORREF colour;
    } colours[] = {
        {u"TextWindowBK", TextWindowBK},         {u"TextWindow", TextWindow},
        {u"ChatWindowBK", ChatWindowBK},         {u"ChatWindow", ChatWindow},
        {u"ChatLogsWindowBK", ChatLogsWindowBK}, {u"ChatLogsWindow", ChatLogsWindow},
        {u"ExamWindowBK", ExamWindowBK},         {u"ExamWindow", ExamWindow},
        {u"Waveform", Waveform},                 {u"BookMarkSeperator", BookMarkSeperator},
        {u"BookMarkNumber", BookMarkNumber},     {u"Caret", Caret},
        {u"MarkSeperatorRgn", MarkSeperatorRgn}, {u"StateNormal", StateNormal},
        {u"StateEmphasis", StateEmphasis},
    };
    // Writes every key unconditionally and ignores each write's result. The key order differs from
    // ReadColors, but the key set is the same.
    for (const auto& c : colours) ini::WriteString(path, kSection, c.key, skincolors::FormatColor(c.colour));
    ini::WriteString(path, kSection, u"FontStateNormal", skincolors::FormatFont(FontStateNormal));
    ini::WriteString(path, kSection, u"FontStateEmphasis", skincolors::FormatFont(FontStateEmphasis));
}
