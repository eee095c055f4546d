// The skin colour scheme: choosing the skin, reading, defaults and saving
// section [Color].
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>

#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "support/TempDir.h"
#include "ui/colors/SkinColors.h"

namespace {

// A program folder with dll.ini and skins/ in a temporary folder.
class SkinColorsTest : public testing::Test {
protected:
    // Points the program folder at the temporary directory, so dll.ini and skins/ are looked up
    // there. The destructor sets it back to an empty string before dir_ is destroyed, because
    // members are destroyed after the destructor body runs.
    SkinColorsTest() { OverrideProgramFolder(dir_.Str()); }
    ~SkinColorsTest() override { OverrideProgramFolder(""); }

    std::string DllIni() const { return dir_.File("dll.ini"); }
    // A skin's description file is skins/<name>/skin.ini under the program folder. The letter-case
    // test builds its path by hand because it needs other capitals.
    std::string SkinIni(const std::string& skin) const { return dir_.File("skins/" + skin + "/skin.ini"); }
    void MakeSkin(const std::string& skin, const std::string& colorSection) {
        // The [Main] section comes first so that the Save test can check that rewriting [Color]
        // leaves other sections alone. colorSection must bring its own CRLF line endings.
        WriteFile(SkinIni(skin), "[Main]\r\nControlNums=0\r\n[Color]\r\n" + colorSection);
    }
    WString SkinSetting() const { return ini::ReadString(DllIni(), u"Setting", u"Skin", u"<none>"); }

    TempDir dir_;
};

// Gathers all fifteen colour fields in one fixed order, so a whole scheme compares in a single
// EXPECT_EQ and a failure prints every value. The two fonts are not included; they go through
// SameFont.
std::array<COLORREF, 15> Colours(const CSkinColors& c) {
    return {c.TextWindowBK, c.ChatLogsWindowBK, c.ChatWindowBK, c.ExamWindowBK, c.TextWindow,
            c.ChatLogsWindow, c.ChatWindow, c.ExamWindow, c.Waveform, c.BookMarkSeperator,
            c.BookMarkNumber, c.Caret, c.MarkSeperatorRgn, c.StateNormal, c.StateEmphasis};
}

// Compares the fonts byte for byte, so every field and every character of lfFaceName must match,
// including any characters after the terminator.
bool SameFont(const LOGFONT& a, const LOGFONT& b) { return std::memcmp(&a, &b, sizeof(LOGFONT)) == 0; }

// The built-in scheme has one shared colour for all four window backgrounds and white for all four
// text colours. Both state fonts are the same 15 by 6 Arial with weight 400 and character set 1.
void ExpectDefaults(const CSkinColors& c) {
    EXPECT_EQ(c.TextWindowBK, RGB(0, 52, 90));
    EXPECT_EQ(c.ChatLogsWindowBK, RGB(0, 52, 90));
    EXPECT_EQ(c.ChatWindowBK, RGB(0, 52, 90));
    EXPECT_EQ(c.ExamWindowBK, RGB(0, 52, 90));
    EXPECT_EQ(c.TextWindow, RGB(255, 255, 255));
    EXPECT_EQ(c.ChatLogsWindow, RGB(255, 255, 255));
    EXPECT_EQ(c.ChatWindow, RGB(255, 255, 255));
    EXPECT_EQ(c.ExamWindow, RGB(255, 255, 255));
    EXPECT_EQ(c.Waveform, RGB(0, 0, 255));
    EXPECT_EQ(c.BookMarkSeperator, RGB(255, 0, 0));
    EXPECT_EQ(c.BookMarkNumber, RGB(0, 255, 0));
    EXPECT_EQ(c.Caret, RGB(255, 255, 0));
    EXPECT_EQ(c.MarkSeperatorRgn, RGB(0, 255, 0));
    EXPECT_EQ(c.StateNormal, RGB(0, 255, 0));
    EXPECT_EQ(c.StateEmphasis, RGB(249, 206, 8));
    for (const LOGFONT* f : {&c.FontStateNormal, &c.FontStateEmphasis}) {
        EXPECT_EQ(f->lfHeight, 15);
        EXPECT_EQ(f->lfWidth, 6);
        EXPECT_EQ(f->lfWeight, 400);
        EXPECT_EQ(f->lfItalic, 0);
        EXPECT_EQ(f->lfCharSet, 1);
        EXPECT_EQ(U16FromArray(f->lfFaceName), u"Arial");
    }
}

}  // namespace

// A scheme that was never loaded has an empty IniPath. Save on it leaves IniPath empty, so saving
// has a target only after Load.
TEST(SkinColorsGlobal, TheGlobalSchemeStartsWithDefaultsAndNoFile) {
    // Constructed during static initialisation without touching any file.
    EXPECT_TRUE(g_SkinColors.IniPath().empty());
    ExpectDefaults(g_SkinColors);
    CSkinColors fresh;
    ExpectDefaults(fresh);
    fresh.Save();  // no description file yet: nothing is written anywhere
    EXPECT_TRUE(fresh.IniPath().empty());
}

// Load with no argument reads the Skin key of [Setting] in dll.ini. Keys missing from [Color] keep
// their defaults, and the setting itself is not rewritten because the folder exists.
TEST_F(SkinColorsTest, LoadsTheSkinNamedInDllIni) {
    ini::WriteString(DllIni(), u"Setting", u"Skin", u"blue");
    MakeSkin("blue",
             "TextWindowBK=1 2 3\r\nCaret=255 255 0\r\nStateEmphasis=511 0 -1\r\n"
             "FontStateNormal=-12 0 0 0 400 0 0 0 134 0 0 0 0 Arial\r\n"
             "FontStateEmphasis=-12 0 0 0 700 0 1 0 134 0 0 0 0\r\n");
    CSkinColors c;
    c.Load();
    EXPECT_EQ(ToUtf8(c.IniPath()), SkinIni("blue"));
    EXPECT_EQ(c.TextWindowBK, RGB(1, 2, 3));
    EXPECT_EQ(c.Caret, RGB(255, 255, 0));             // yellow
    // 511 is 0x1FF and -1 has all bits set, so red and blue both become 255 while green stays 0.
    EXPECT_EQ(c.StateEmphasis, RGB(255, 0, 255));     // each number's low eight bits
    // Font text lists the LOGFONT fields in declaration order: height first, weight fifth,
    // underline seventh, character set ninth, then the face name.
    EXPECT_EQ(c.FontStateNormal.lfHeight, -12);
    EXPECT_EQ(c.FontStateNormal.lfCharSet, 134);
    EXPECT_EQ(U16FromArray(c.FontStateNormal.lfFaceName), u"Arial");
    EXPECT_EQ(c.FontStateEmphasis.lfWeight, 700);
    EXPECT_EQ(c.FontStateEmphasis.lfUnderline, 1);
    EXPECT_EQ(U16FromArray(c.FontStateEmphasis.lfFaceName), u"");  // no face name in the text
    EXPECT_EQ(c.Waveform, RGB(0, 0, 255));  // not in the file: default
    EXPECT_EQ(SkinSetting(), u"blue");      // left alone
}

// An empty value such as BookMarkNumber= counts as a missing key. The only difference from a fresh
// scheme is therefore Waveform.
TEST_F(SkinColorsTest, AKeyChangesOnlyItsOwnColour) {
    MakeSkin("blue", "Waveform=10 20 30\r\nBookMarkNumber=\r\n");
    CSkinColors c;
    c.Load(u"blue");
    CSkinColors expected;
    expected.Waveform = RGB(10, 20, 30);
    EXPECT_EQ(Colours(c), Colours(expected));
    EXPECT_TRUE(SameFont(c.FontStateNormal, expected.FontStateNormal));
    EXPECT_EQ(c.BookMarkNumber, RGB(0, 255, 0));  // empty value keeps the default
}

TEST_F(SkinColorsTest, ShortValuesKeepTheComponentsTheyLack) {
    struct ColourCase {
        const char16_t* text;
        COLORREF expected;  // over a start of RGB(9, 8, 7)
    };
    // Every case starts from RGB(9, 8, 7). Numbers fill red, green and blue from left to right,
    // and reading stops at the first token that is not a number. Components after that point keep
    // their old value, so "x 1 2" changes nothing and "1 2" changes only red and green. Extra
    // blanks and trailing text are ignored.
    const ColourCase colours[] = {
        {u"255 255 0", RGB(255, 255, 0)}, {u"511 0 0", RGB(255, 0, 0)}, {u"1", RGB(1, 8, 7)},
        {u"1 2", RGB(1, 2, 7)},           {u"x 1 2", RGB(9, 8, 7)},     {u"  4   5 6 junk", RGB(4, 5, 6)},
        {u"-1 256 99999999999", RGB(255, 0, 255)},
    };
    for (const ColourCase& c : colours) {
        COLORREF colour = RGB(9, 8, 7);
        skincolors::ParseColor(c.text, colour);
        EXPECT_EQ(colour, c.expected) << ToUtf8(c.text);
    }

    LOGFONT font;
    font.lfHeight = 11;
    font.lfWeight = 300;
    font.lfCharSet = 5;
    CopyU16(font.lfFaceName, u"Old");
    // Missing numbers keep the old field, but a missing face name clears "Old" instead of keeping
    // it.
    skincolors::ParseFont(u"-20 3", font);
    EXPECT_EQ(font.lfHeight, -20);
    EXPECT_EQ(font.lfWidth, 3);
    EXPECT_EQ(font.lfWeight, 300);  // missing: kept
    EXPECT_EQ(font.lfCharSet, 5);
    EXPECT_EQ(U16FromArray(font.lfFaceName), u"");

    // The thirteenth number goes to lfPitchAndFamily. The 80-character name is cut to 31 so that
    // it fits the 32-character lfFaceName together with its terminator.
    skincolors::ParseFont(u"1 2 3 4 5 6 7 8 9 10 11 12 13 " + WString(80, u'F') + u" tail", font);
    EXPECT_EQ(font.lfPitchAndFamily, 13);
    EXPECT_EQ(U16FromArray(font.lfFaceName), WString(31, u'F'));  // cut to 31 characters
    // Byte fields keep only the low eight bits of their number: 300 becomes 44 in lfItalic and -1
    // becomes 255 in lfPitchAndFamily.
    skincolors::ParseFont(u"1 2 3 4 5 300 7 8 9 10 11 12 -1 Tahoma", font);
    EXPECT_EQ(font.lfItalic, 300 & 0xFF);
    EXPECT_EQ(font.lfPitchAndFamily, 255);
    EXPECT_EQ(U16FromArray(font.lfFaceName), u"Tahoma");
}

// Save writes every key of [Color]. Colours are written as three decimal components, and fonts as
// thirteen numbers followed by the face name when it is not empty. A key already in the file keeps
// its place, and the others follow in a fixed order.
TEST_F(SkinColorsTest, SaveWritesEveryKeyInTheTextFormats) {
    MakeSkin("blue", "Waveform=10 20 30\r\n");
    CSkinColors c;
    c.Load(u"blue");
    c.FontStateEmphasis.lfWeight = 700;
    c.FontStateEmphasis.lfUnderline = 1;
    CopyU16(c.FontStateEmphasis.lfFaceName, u"");
    c.Save();

    const std::vector<WString> keys = ini::ReadKeys(SkinIni("blue"), u"Color");
    const std::vector<WString> expectedKeys = {
        u"Waveform",  // already there: rewritten in place
        u"TextWindowBK", u"TextWindow", u"ChatWindowBK", u"ChatWindow", u"ChatLogsWindowBK", u"ChatLogsWindow",
        u"ExamWindowBK", u"ExamWindow", u"BookMarkSeperator", u"BookMarkNumber", u"Caret", u"MarkSeperatorRgn",
        u"StateNormal", u"StateEmphasis", u"FontStateNormal", u"FontStateEmphasis"};
    EXPECT_EQ(keys, expectedKeys);
    auto value = [&](const char16_t* key) { return ini::ReadString(SkinIni("blue"), u"Color", key, u"?", 400); };
    EXPECT_EQ(value(u"Waveform"), u"10 20 30");
    EXPECT_EQ(value(u"MarkSeperatorRgn"), u"0 255 0");
    EXPECT_EQ(value(u"StateEmphasis"), u"249 206 8");
    EXPECT_EQ(value(u"FontStateNormal"), u"15 6 0 0 400 0 0 0 1 0 0 0 0 Arial");
    EXPECT_EQ(value(u"FontStateEmphasis"), u"15 6 0 0 700 0 1 0 1 0 0 0 0");
    EXPECT_EQ(ini::ReadString(SkinIni("blue"), u"Main", u"ControlNums", u""), u"0");  // other sections stay

    // Reading the saved file into a fresh scheme reproduces every colour and both fonts, so the
    // written formats round-trip through Load.
    CSkinColors again;
    again.Load(u"blue");
    EXPECT_EQ(Colours(again), Colours(c));
    EXPECT_TRUE(SameFont(again.FontStateNormal, c.FontStateNormal));
    EXPECT_TRUE(SameFont(again.FontStateEmphasis, c.FontStateEmphasis));

    // SetDefaults restores the built-in values even after a Load and later edits.
    c.SetDefaults();
    ExpectDefaults(c);
}

TEST_F(SkinColorsTest, MissingOrUnknownSkinsFallBackToDefault) {
    // No setting at all: "default" is written, the scheme keeps its defaults.
    CSkinColors first;
    first.Load();
    EXPECT_EQ(SkinSetting(), u"default");
    EXPECT_EQ(ToUtf8(first.IniPath()), SkinIni("default"));
    ExpectDefaults(first);

    // A name without a folder, from the settings or from the caller.
    MakeSkin("default", "Caret=1 1 1\r\n");
    // A skin name whose folder is missing is replaced by "default" in dll.ini, and the default
    // skin's colours are loaded instead.
    ini::WriteString(DllIni(), u"Setting", u"Skin", u"gone");
    CSkinColors named;
    named.Load();
    EXPECT_EQ(SkinSetting(), u"default");
    EXPECT_EQ(named.Caret, RGB(1, 1, 1));

    // A name passed to Load falls back the same way, and the fallback overwrites the existing
    // "blue" setting.
    ini::WriteString(DllIni(), u"Setting", u"Skin", u"blue");
    CSkinColors given;
    given.Load(u"nowhere");
    EXPECT_EQ(SkinSetting(), u"default");
    EXPECT_EQ(given.Caret, RGB(1, 1, 1));
}

// Leading blanks and a leading backslash in the name do not stop the lookup, and folder, file,
// section and key names match in any case. IniPath reports the path with the capitals it has on
// disk.
TEST_F(SkinColorsTest, NamesAreTrimmedAndFoundWhateverTheirCase) {
    WriteFile(dir_.File("Skins/Blue/Skin.ini"), "[color]\r\ncaret=7 7 7\r\n");
    ini::WriteString(DllIni(), u"Setting", u"Skin", u"  \\blue");
    CSkinColors c;
    c.Load();
    EXPECT_EQ(c.Caret, RGB(7, 7, 7));
    EXPECT_EQ(ToUtf8(c.IniPath()), dir_.File("Skins/Blue/Skin.ini"));
    EXPECT_EQ(SkinSetting(), u"\\blue");  // the folder exists: the setting stays (blanks trimmed on reading)
}
