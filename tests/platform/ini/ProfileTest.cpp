/*
 * Tests the ini profile functions. Each test writes a file into its own TempDir, calls ini:: read,
 * write or delete functions by path, and checks both the returned values and the file's raw bytes.
 * Reading covers trimming, quotes, case, duplicates, buffer cuts and integer parsing. Writing must
 * keep the file's encoding, line endings, untouched lines and permissions, must refuse text that
 * could not be read back, and must leave no temporary file. Further tests check that a read always
 * sees the latest disk contents and that concurrent writers lose no key.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/ini/Profile.h"
#include "support/TempDir.h"

namespace {

// UTF-16LE bytes of text, with byte-order mark.
std::string Utf16Le(WStringView text) {
    // Each char16_t is written low byte first after the FFFE mark. Surrogate halves pass through
    // as ordinary units.
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

const char kSettings[] =
    "; settings of the station\n"
    "Orphan=before any section\n"
    "[Setup]\n"
    "ClassRoom=7\n"
    "  Name =  Room One  \n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Empty=\n"
    "Inline=5 ; not a comment\n"
    "NoEquals\n"
    ";Commented=1\n"
    "Int1=12\n"
    "Int2=-3\n"
    "Int3= 7x\n"
    "Int4=abc\n"
    "Int5=+15\n"
    "Big=99999999999\n"
    "ClassRoom=8\n"
    "[setup]\n"
    "Late=hidden by the first section\n"
    "[ Other ]\n"
    "Key=other\n";

struct ReadCase {
    const char16_t* section;
    const char16_t* key;
    const char16_t* def;
    std::size_t buffer;
    const char16_t* expected;
};

TEST(ProfileRead, FollowsTheProfileStringRules) {
    TempDir dir;
    std::string file = WriteFile(dir.File("dll.ini"), kSettings);
    // buffer counts the terminator, so a buffer of 5 yields four characters ("Room"), and buffers
    // of 1 or 0 yield an empty string.
    const ReadCase cases[] = {
        {u"Setup", u"ClassRoom", u"5", 256, u"7"},            // first of two keys
        {u"SETUP", u"classroom", u"5", 256, u"7"},            // section and key without case
        {u"Setup", u"Name", u"", 256, u"Room One"},           // blanks trimmed
        {u"Setup", u"Quoted", u"", 256, u"  spaced  "},       // quotes removed, inner blanks kept
        {u"Setup", u"Single", u"", 256, u"x"},
        {u"Setup", u"Empty", u"dflt", 256, u""},              // empty value is not missing
        {u"Setup", u"Inline", u"", 256, u"5 ; not a comment"},
        {u"Setup", u"Missing", u"dflt", 256, u"dflt"},
        {u"Setup", u"NoEquals", u"dflt", 256, u"dflt"},
        {u"Setup", u";Commented", u"dflt", 256, u"dflt"},
        {u"Missing", u"ClassRoom", u"dflt", 256, u"dflt"},
        {u"Setup", u"Late", u"dflt", 256, u"dflt"},           // a repeated section is not read
        {u"Other", u"key", u"", 256, u"other"},               // "[ Other ]" trimmed
        {u"", u"Orphan", u"dflt", 256, u"dflt"},              // keys before any section don't count
        {u"Setup", u"Name", u"", 5, u"Room"},                 // cut to buffer-1
        {u"Setup", u"Name", u"", 1, u""},
        {u"Setup", u"Name", u"", 0, u""},
        {u"Setup", u"Missing", u"default", 4, u"def"},        // the default is cut too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.section) + "/" + ToUtf8(c.key) + " buffer " + std::to_string(c.buffer));
        EXPECT_EQ(ini::ReadString(file, c.section, c.key, c.def, c.buffer), WString(c.expected));
    }
    EXPECT_EQ(ini::ReadString(dir.File("none.ini"), u"Setup", u"ClassRoom", u"5"), u"5");
}

TEST(ProfileRead, IntegerForms) {
    TempDir dir;
    std::string file = WriteFile(dir.File("dll.ini"), kSettings);
    // Parsing skips leading blanks, accepts a sign and stops at the first non-digit (" 7x" gives
    // 7). No digits gives 0, and a value too large is clamped to 2147483647. An empty value gives
    // 0, not the default.
    const std::pair<const char16_t*, int> cases[] = {
        {u"Int1", 12}, {u"Int2", -3}, {u"Int3", 7}, {u"Empty", 0}, {u"Int4", 0},
        {u"Int5", 15}, {u"Big", 2147483647}, {u"Missing", 42}, {u"ClassRoom", 7},
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(ToUtf8(key));
        EXPECT_EQ(ini::ReadInt(file, u"setup", key, 42), expected);
    }
}

TEST(ProfileRead, CutNeverSplitsASurrogatePair) {
    TempDir dir;
    std::string file = WriteFile(dir.File("a.ini"), "[S]\nK=a\xF0\x9F\x98\x80" "b\n");  // a, U+1F600, b
    // A buffer of 3 allows two units, but 'a' plus a lone high surrogate would split the pair, so
    // only "a" is kept. A buffer of 4 fits 'a' plus the whole pair.
    EXPECT_EQ(ini::ReadString(file, u"S", u"K", u"", 3), u"a");
    EXPECT_EQ(ini::ReadString(file, u"S", u"K", u"", 4), u"a\U0001F600");
}

TEST(ProfileEncoding, ReadsUtf16AndUtf8AndWritesBackInTheSameEncoding) {
    TempDir dir;
    const WString text = u"[Language]\r\nDefault=Chinese\r\n[Chinese]\r\nClose students at once?=\u662F\u5426\u5173\u95ED\r\n";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf16le", Utf16Le(text)},
        {"utf8bom", "\xEF\xBB\xBF" + ToUtf8(text)},
        {"utf8", ToUtf8(text)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = WriteFile(dir.File(std::string(c.name) + ".ini"), c.bytes);
        EXPECT_EQ(ini::ReadString(file, u"language", u"default", u"English"), u"Chinese");
        EXPECT_EQ(ini::ReadString(file, u"Chinese", u"Close students at once?", u""), u"\u662F\u5426\u5173\u95ED");

        ASSERT_TRUE(ini::WriteString(file, u"Language", u"Default", u"English"));
        WString expected = text;
        // The first "Chinese" in the text is the value of Default, so only that value changes
        // while the [Chinese] header stays.
        expected.replace(expected.find(u"Chinese"), 7, u"English");
        std::string written = ReadFile(file);
        if (std::string(c.name) == "utf16le")
            EXPECT_EQ(written, Utf16Le(expected));
        else if (std::string(c.name) == "utf8bom")
            EXPECT_EQ(written, "\xEF\xBB\xBF" + ToUtf8(expected));
        else
            EXPECT_EQ(written, ToUtf8(expected));
    }
}

TEST(ProfileEncoding, LinesThatAreNotValidUtf8SurviveARewrite) {
    TempDir dir;
    // \xE9 is a lone byte that is not valid UTF-8. The rewrite must copy that line byte for byte
    // while changing only Key.
    std::string file = WriteFile(dir.File("old.ini"), "[A]\nLegacy=caf\xE9\nKey=1\n");
    ASSERT_TRUE(ini::WriteInt(file, u"A", u"Key", 2));
    EXPECT_EQ(ReadFile(file), "[A]\nLegacy=caf\xE9\nKey=2\n");
}

TEST(ProfileWrite, RewritesOneKeyInPlaceKeepingEverythingElse) {
    TempDir dir;
    std::string file = WriteFile(dir.File("dll.ini"),
                                 "; top comment\r\n"
                                 "[Setup]\r\n"
                                 "; the class room\r\n"
                                 "classroom = 5\r\n"
                                 "Other=x\r\n"
                                 "\r\n"
                                 "; about audio\r\n"
                                 "[Audio]\r\n"
                                 "nAudioFormat=1");
    // The existing key keeps its spelling from the file ("classroom") and loses the blanks around
    // '='.
    ASSERT_TRUE(ini::WriteInt(file, u"SETUP", u"ClassRoom", 12));   // existing key, other case
    // A new key goes right after the section's last key line, ahead of the blank line and the
    // comment that lead into [Audio].
    ASSERT_TRUE(ini::WriteString(file, u"Setup", u"NewKey", u"v"));  // new key behind the last key
    // The last line has no line break, so one is added using the file's own CRLF.
    ASSERT_TRUE(ini::WriteString(file, u"Audio", u"Added", u"1"));   // last line had no line break
    ASSERT_TRUE(ini::WriteInt(file, u"General", u"MyWnd", -7));      // new section at the end
    EXPECT_EQ(ReadFile(file),
              "; top comment\r\n"
              "[Setup]\r\n"
              "; the class room\r\n"
              "classroom=12\r\n"
              "Other=x\r\n"
              "NewKey=v\r\n"
              "\r\n"
              "; about audio\r\n"
              "[Audio]\r\n"
              "nAudioFormat=1\r\n"
              "Added=1\r\n"
              "[General]\r\n"
              "MyWnd=-7\r\n");
    EXPECT_EQ(ini::ReadInt(file, u"setup", u"classroom", 0), 12);
}

TEST(ProfileWrite, NewFileIsUtf8AndKeepsNoStrayTemporaryFile) {
    TempDir dir;
    std::string file = dir.File("new.ini");
    ASSERT_TRUE(ini::WriteString(file, u"Language", u"Default", u"\u4E2D\u6587"));
    // A new file is plain UTF-8 with no byte-order mark and LF line endings.
    EXPECT_EQ(ReadFile(file), "[Language]\n" "Default=\xE4\xB8\xAD\xE6\x96\x87\n");
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
    // Exactly one entry in the directory shows the write left no temporary file behind.
    EXPECT_EQ(entries, 1);
}

TEST(ProfileWrite, KeepsThePermissionsOfTheFile) {
    TempDir dir;
    std::string file = WriteFile(dir.File("p.ini"), "[A]\nK=1\n");
    chmod(file.c_str(), 0640);
    ASSERT_TRUE(ini::WriteInt(file, u"A", u"K", 2));
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ProfileWrite, RefusesLineBreaksAndKeysThatCannotBeReadBack) {
    TempDir dir;
    const std::string original = "[A]\nK=1\n";
    std::string file = WriteFile(dir.File("a.ini"), original);
    const struct {
        const char16_t* section;
        const char16_t* key;
        WString value;
    } refused[] = {
        {u"A", u"K", u"1\n[Evil]\nX=1"}, {u"A", u"K", u"a\rb"},   {u"A", u"K\n", u"1"},
        {u"A\r", u"K", u"1"},            {u"A]", u"K", u"1"},      {u"A", u"K=2", u"1"},
        {u"A", u"", u"1"},               {u"A", u"[B]", u"1"},     {u"A", u";K", u"1"},
        {u"A", u"K", WString(u"a\0b", 3)},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(ToUtf8(r.section) + "/" + ToUtf8(r.key) + "=" + ToUtf8(r.value));
        EXPECT_FALSE(ini::WriteString(file, r.section, r.key, r.value));
    }
    EXPECT_EQ(ReadFile(file), original);
    EXPECT_FALSE(ini::WriteString(dir.File("b.ini"), u"A", u"K", u"x\ny"));
    // A refused write to a missing file must not create that file.
    EXPECT_FALSE(std::filesystem::exists(dir.File("b.ini")));
}

TEST(ProfileWrite, DeletesKeysAndSections) {
    TempDir dir;
    std::string file = WriteFile(dir.File("a.ini"),
                                 "[A]\n"
                                 "; keep me\n"
                                 "K=1\n"
                                 "L=2\n"
                                 "[B]\n"
                                 "; goes with B\n"
                                 "M=3\n"
                                 "[c]\n"
                                 "N=4\n"
                                 "[b]\n"
                                 "O=5\n");
    EXPECT_TRUE(ini::DeleteKey(file, u"a", u"k"));
    EXPECT_TRUE(ini::DeleteKey(file, u"A", u"Missing"));  // nothing to do is not a failure
    // Sections match without regard to case, so both [B] and [b] are removed along with the
    // comment lines inside them. The comment above K in [A] is kept.
    EXPECT_TRUE(ini::DeleteSection(file, u"B"));          // both sections named B
    EXPECT_EQ(ReadFile(file),
              "[A]\n"
              "; keep me\n"
              "L=2\n"
              "[c]\n"
              "N=4\n");
    EXPECT_EQ(ini::ReadString(file, u"A", u"K", u"gone"), u"gone");
    EXPECT_EQ(ini::ReadKeys(file, u"a"), (std::vector<WString>{u"L"}));
    EXPECT_EQ(ini::ReadSections(file), (std::vector<WString>{u"A", u"c"}));
    // Deleting from a missing file counts as success and creates nothing.
    EXPECT_TRUE(ini::DeleteKey(dir.File("none.ini"), u"A", u"K"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.ini")));
}

TEST(ProfileCache, AChangeOnDiskIsSeenByTheNextRead) {
    TempDir dir;
    std::string file = dir.File("language.ini");
    // Same size, same inode, rewritten immediately: only a fresh read shows it.
    for (int i = 0; i < 20; ++i) {
        // A single digit keeps the file the same size on every rewrite, so only fresh contents,
        // not a change in size, can reveal the new value.
        std::string value = std::to_string(i % 10);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << "[Language]\nDefault=" << value << "\n";
        }
        EXPECT_EQ(ini::ReadString(file, u"Language", u"Default", u""), FromUtf8(value));
    }
    std::filesystem::remove(file);
    EXPECT_EQ(ini::ReadString(file, u"Language", u"Default", u"English"), u"English");
}

TEST(ProfileThreads, ConcurrentWritersLoseNoKey) {
    TempDir dir;
    std::string file = dir.File("t.ini");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                WString key = FromUtf8("K" + std::to_string(t) + "_" + std::to_string(i));
                ini::WriteInt(file, u"S", key, i);
                ini::ReadInt(file, u"S", key, -1);
            }
        });
    }
    for (auto& th : threads) th.join();
    // 4 threads times 25 distinct keys gives 100. Any write lost to another thread's rewrite would
    // lower this count.
    EXPECT_EQ(ini::ReadKeys(file, u"S").size(), 100u);
    EXPECT_EQ(ini::ReadInt(file, u"S", u"K3_24", -1), 24);
}

}  // namespace
