/*
 * Checks the translation lookup and the language list against language.ini files written into a
 * temporary program folder that belongs to one test. The files come in both UTF-16LE with CRLF
 * line ends and UTF-8 with LF. The tests change the file on disk between calls to show that each
 * lookup sees the current file. They also check name matching that ignores letter case, the bounds
 * of LanguageList and the check for skin folders. SetUp and TearDown redirect the program folder
 * so that no test reads another test's file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "station/common/Translation.h"
#include "support/TempDir.h"

namespace {

// A program folder of its own for each test.
class TranslationTest : public ::testing::Test {
protected:
    // Every lookup below resolves language.ini and the skins folder against this TempDir rather
    // than the real program folder.
    void SetUp() override { OverrideProgramFolder(dir.Str()); }
    void TearDown() override { OverrideProgramFolder(""); }
    // The returned path lets a test rewrite the same file later, with ini::WriteString or
    // WriteFile.
    std::string LanguageFile(const std::string& name, const std::string& utf8) { return WriteFile(dir.File(name), utf8); }
    TempDir dir;
};

// Writes the byte-order mark FF FE and then each code unit low byte first, so u"A" (0x0041)
// becomes FF FE 41 00; code units are copied as they are, with no surrogate handling.
std::string Utf16Le(WStringView text) {
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// Every code unit is below 0xD800, so Utf16Le and ToUtf8 carry each one unchanged.
const WString kChinese = u"\u662F\u5426\u7ACB\u5373\u5173\u95ED\u5B66\u751F\uFF1F";

// The file is UTF-16LE with CRLF line ends. An empty value and a missing key both fall back to the
// key text. A 300-unit translation comes back cut to its first 255 units, but a 300-unit
// untranslated key comes back whole.
TEST_F(TranslationTest, TranslatesThroughTheCurrentLanguage) {
    WString longText(300, u'x');
    WriteFile(dir.File("language.ini"),
              Utf16Le(u"[Language]\r\nDefault=Chinese\r\n[Chinese]\r\nClose students at once?=" + kChinese +
                      u"\r\nSet invalid directory=\r\nLong=" + longText + u"\r\n"));
    EXPECT_EQ(GetLangString(u"Close students at once?"), kChinese);
    EXPECT_EQ(CurrentLanguageName(), u"Chinese");
    EXPECT_EQ(GetLangString(u"Set invalid directory"), u"Set invalid directory");  // empty value
    EXPECT_EQ(GetLangString(u"Not translated"), u"Not translated");
    EXPECT_EQ(GetLangString(u"Long"), longText.substr(0, 255));
    WString longEnglish(300, u'e');
    EXPECT_EQ(GetLangString(longEnglish), longEnglish);  // an untranslated text is shown whole
}

// The Default key is read again on each lookup. Switching it to English, whose section has no
// Quit, makes Quit untranslated; putting Chinese back translates it again.
TEST_F(TranslationTest, AChangeOfTheLanguageOnDiskShowsWithTheNextText) {
    std::string file = LanguageFile("language.ini",
                                    "[Language]\nDefault=Chinese\n[Chinese]\nQuit=" + ToUtf8(kChinese) +
                                        "\n[English]\n");
    EXPECT_EQ(GetLangString(u"Quit"), kChinese);
    ASSERT_TRUE(ini::WriteString(file, u"Language", u"Default", u"English"));
    EXPECT_EQ(GetLangString(u"Quit"), u"Quit");
    EXPECT_EQ(CurrentLanguageName(), u"English");
    WriteFile(file, "[Language]\nDefault=Chinese\n[Chinese]\nQuit=" + ToUtf8(kChinese) + "\n");
    EXPECT_EQ(GetLangString(u"Quit"), kChinese);
}

// Matching ignores case for both the file name and the section: Default=German finds [german].
TEST_F(TranslationTest, FileIsFoundWithoutRegardToCase) {
    LanguageFile("Language.INI", "[Language]\nDefault=German\n[german]\nQuit=Beenden\n");
    EXPECT_EQ(GetLangString(u"Quit"), u"Beenden");
    EXPECT_EQ(LanguageFilePath(), dir.File("Language.INI"));
}

// With no file there is no translation and the list is empty. A file written afterwards is found
// by the very next lookup.
TEST_F(TranslationTest, WithoutALanguageFileEverythingIsEnglish) {
    EXPECT_EQ(GetLangString(u"Quit"), u"Quit");
    EXPECT_EQ(CurrentLanguageName(), u"English");
    LanguageList list;
    list.LoadLanguageList();
    EXPECT_EQ(list.Size(), 0u);
    // A file that appears later is used at once.
    LanguageFile("LANGUAGE.ini", "[Language]\nDefault=\n[English]\nQuit=Leave\n");
    EXPECT_EQ(GetLangString(u"Quit"), u"Leave");  // an empty Default means English
}

// Each case overwrites the same language.ini, and SCOPED_TRACE names the case that failed.
// VersionNum gives the number of VersionN keys read: a missing key reads as English, an empty one
// drops its entry, and a missing or negative VersionNum gives no entries. The language name comes
// from the key named after the display name, or is the display name itself when that key is absent
// or empty.
TEST_F(TranslationTest, LanguageListEntries) {
    const struct {
        const char* name;
        std::string file;
        std::vector<std::pair<WString, WString>> entries;  // display name, language name
    } cases[] = {
        {"missing Version1 reads as English",
         "[Language]\nVersionNum=2\nVersion0=English\n",
         {{u"English", u"English"}, {u"English", u"English"}}},
        {"empty Version1 is skipped",
         "[Language]\nVersionNum=3\nVersion0=English\nVersion1=\nVersion2=Deutsch\nDeutsch=German\n",
         {{u"English", u"English"}, {u"Deutsch", u"German"}}},
        {"display name without name key",
         "[Language]\nVersionNum=1\nVersion0=" + ToUtf8(u"\u7B80\u4F53\u4E2D\u6587") + "\n",
         {{u"\u7B80\u4F53\u4E2D\u6587", u"\u7B80\u4F53\u4E2D\u6587"}}},
        {"empty name key", "[Language]\nVersionNum=1\nVersion0=Chinese\nChinese=\n", {{u"Chinese", u"Chinese"}}},
        {"no VersionNum", "[Language]\nVersion0=English\n", {}},
        {"negative VersionNum", "[Language]\nVersionNum=-2\nVersion0=English\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = LanguageFile("language.ini", c.file);
        LanguageList list;
        list.LoadLanguageList();
        // ASSERT stops before At(i) could index past a shorter list.
        ASSERT_EQ(list.Size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(list.At(i).DisplayName(), c.entries[i].first);
            EXPECT_EQ(list.At(i).LanguageName(), c.entries[i].second);
        }
    }
}

// VersionNum at the int maximum is capped at kMaxEntries, and display names are cut to 259
// characters. Version2 onward are missing and read as English, so the first English entry is at 2.
// The lowercase key chinese supplies the name for Chinese, both lookups ignore case, and -1 means
// not found.
TEST_F(TranslationTest, LanguageListBoundsAndLookups) {
    std::string longName(300, 'n');
    LanguageFile("language.ini", "[Language]\nVersionNum=2147483647\nVersion0=" + longName +
                                     "\nVersion1=Chinese\nchinese=Zh\n");
    LanguageList list;
    list.LoadLanguageList();
    EXPECT_EQ(list.Size(), static_cast<std::size_t>(LanguageList::kMaxEntries));
    EXPECT_EQ(list.At(0).DisplayName(), FromUtf8(longName.substr(0, 259)));
    EXPECT_EQ(list.FindByDisplayName(u"CHINESE"), 1);
    EXPECT_EQ(list.FindByLanguageName(u"zh"), 1);
    EXPECT_EQ(list.FindByLanguageName(u"English"), 2);
    EXPECT_EQ(list.FindByDisplayName(u"Klingon"), -1);
}

}  // namespace

// GetLangStringV translates through the file's Default and leaves the current language as it was.
// GetLangString then switches the current language to the file's Chinese.
TEST_F(TranslationTest, StandAloneTranslationLeavesTheCurrentLanguageAlone) {
    WriteFile(dir.File("language.ini"), "[Language]\nDefault=Chinese\n[Chinese]\nQuit=" + ToUtf8(kChinese) + "\n");
    SetCurrentLanguageName(u"English");
    EXPECT_EQ(GetLangStringV(u"Quit"), kChinese);
    EXPECT_EQ(CurrentLanguageName(), u"English");
    EXPECT_EQ(GetLangString(u"Quit"), kChinese);
    EXPECT_EQ(CurrentLanguageName(), u"Chinese");
}

// The checks use a skins folder beside the program, with names matched regardless of case; an
// empty name or an empty parent never matches. The plain joining of dir.Str() with "skins" relies
// on Str() ending in a separator.
TEST_F(TranslationTest, SkinFoldersAreLookedUpBesideTheProgram) {
    std::filesystem::create_directories(dir.Path() / "skins" / "Blue");
    EXPECT_TRUE(SkinExists(u"Blue"));
    EXPECT_TRUE(SkinExists(u"blue"));  // letter case does not matter
    EXPECT_FALSE(SkinExists(u"Green"));
    EXPECT_FALSE(SkinExists(u""));
    EXPECT_FALSE(FindSubFolder(u"", u"Blue"));
    EXPECT_FALSE(FindSubFolder(FromUtf8(dir.Str() + "skins"), u""));
    EXPECT_TRUE(FindSubFolder(FromUtf8(dir.Str() + "skins"), u"Blue"));
}
