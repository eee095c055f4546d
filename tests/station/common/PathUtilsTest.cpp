/*
 * Table-driven tests of the station's path helpers. They cover splitting Windows and native paths,
 * adding and stripping separators, and normalizing folders. They check mapping drive paths into
 * $HOME, round-tripping raw file-name bytes through wide strings, and resolving names without
 * regard to case. They also cover folder creation, sizes with masks, deletion, file lengths and
 * text parsing. Several helpers read $HOME, so HomeAt sets it for one test and restores it on
 * scope exit. FolderFixture builds a small tree of known sizes that the folder tests count and
 * delete.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "station/common/NativePath.h"
#include "station/common/PathUtils.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Points $HOME at a folder for the life of the object.
class HomeAt {
public:
    // When HOME was unset, old_ stays empty and the destructor then sets HOME to an empty value.
    explicit HomeAt(const std::string& folder) {
        if (const char* old = std::getenv("HOME")) old_ = old;
        setenv("HOME", folder.c_str(), 1);
    }
    ~HomeAt() { setenv("HOME", old_.c_str(), 1); }

private:
    std::string old_;
};

WString W16(const std::string& s) { return FromUtf8(s); }

TEST(PathSplit, ComponentsOfWindowsAndNativePaths) {
    // Only the last dot starts the extension, so "x.tar.gz" gives ".gz" and the title "x.tar". A
    // leading dot counts too: ".hidden" has an empty title. A bare drive prefix "c:" is the folder
    // part.
    const struct {
        const char16_t* path;
        const char16_t* ext;
        const char16_t* nameWithExt;
        const char16_t* title;
        const char16_t* dir;
    } cases[] = {
        {u"c:\\a\\b\\x.wav", u".wav", u"x.wav", u"x", u"c:\\a\\b\\"},
        {u"/home/u/x.tar.gz", u".gz", u"x.tar.gz", u"x.tar", u"/home/u/"},
        {u"x.wav", u".wav", u"x.wav", u"x", u""},
        {u"c:\\a.b\\noext", u"", u"noext", u"noext", u"c:\\a.b\\"},
        {u"c:x.wav", u".wav", u"x.wav", u"x", u"c:"},
        {u"dir/.hidden", u".hidden", u".hidden", u"", u"dir/"},
        {u"mixed\\a/b.txt", u".txt", u"b.txt", u"b", u"mixed\\a/"},
        {u"/only/dir/", u"", u"", u"", u"/only/dir/"},
        {u"", u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(GetFileExt(c.path), c.ext);
        EXPECT_EQ(GetFileNameWithExt(c.path), c.nameWithExt);
        EXPECT_EQ(GetFileTitle(c.path), c.title);
        EXPECT_EQ(GetFileDir(c.path), c.dir);
    }
}

TEST(PathSeparators, AppendAndRemove) {
    const struct {
        WString in;
        WString out;
        bool ok;
    } appends[] = {
        {u"c:\\a", u"c:\\a/", true},
        {u"/a/", u"/a/", true},
        {u"c:\\a\\", u"c:\\a\\", true},
        {u"", u"", false},
        {WString(258, u'a'), WString(258, u'a') + u"/", true},
        {WString(259, u'a'), WString(259, u'a'), false},  // refused, not cut
    };
    // AppendBackslash adds '/' only when there is no trailing separator of either kind and refuses
    // empty input. 258 characters plus '/' is accepted, but 259 characters are refused and left
    // uncut, so the result may not reach 260.
    for (auto c : appends) {
        SCOPED_TRACE(ToUtf8(c.in.substr(0, 20)));
        WString s = c.in;
        EXPECT_EQ(AppendBackslash(s), c.ok);
        EXPECT_EQ(s, c.out);
    }
    // RemoveBackslash drops one trailing separator of either kind, so a doubled backslash loses
    // only one.
    const std::pair<WString, WString> backslash[] = {
        {u"c:\\a\\\\", u"c:\\a\\"}, {u"/a/", u"/a"}, {u"a", u"a"}, {u"", u""}};
    for (auto [in, out] : backslash) {
        RemoveBackslash(in);
        EXPECT_EQ(in, out);
    }
    // RemoveSlash drops only a single trailing '/', and a trailing backslash is left alone.
    const std::pair<WString, WString> slash[] = {{u"", u""}, {u"a\\", u"a\\"}, {u"a//", u"a/"}};
    for (auto [in, out] : slash) {
        RemoveSlash(in);
        EXPECT_EQ(in, out);
    }
}

TEST(PathNormalize, StripsSeparatorsAndFallsBackToTheMappedTempFolder) {
    HomeAt home("/home/teacher");
    // The default temp folder is $HOME followed by "/temp".
    EXPECT_EQ(DefaultTempFolder(), u"/home/teacher/temp");
    // Every trailing separator of both kinds is stripped, and the stripped buffer is returned.
    // Inputs shorter than two characters return the temp folder and leave the buffer as it was. A
    // longer input stripped to nothing, such as "//", returns empty.
    const struct {
        WString in;
        WString result;
        WString buffer;
    } cases[] = {
        {u"", u"/home/teacher/temp", u""},
        {u"c", u"/home/teacher/temp", u"c"},
        {u"c:\\data\\\\", u"c:\\data", u"c:\\data"},
        {u"c:\\a\\/\\", u"c:\\a", u"c:\\a"},
        {u"c:\\", u"c:", u"c:"},
        {u"\\\\", u"", u""},
        {u"//", u"", u""},
        {u"/home/x/", u"/home/x", u"/home/x"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(ToUtf8(c.in));
        WString buffer = c.in;
        EXPECT_EQ(NormalizeDirectory(buffer), c.result);
        EXPECT_EQ(buffer, c.buffer);
    }
}

TEST(PathMapping, WindowsDrivePathsLiveInTheHomeFolder) {
    // HOME is given with a trailing slash, and the mapped paths do not double it.
    // "c:\\temp\\voxlore" becomes "/home/teacher/temp/voxlore", and "D:" becomes "/home/teacher".
    // Paths without a drive, absolute or relative, pass through unchanged, backslashes included.
    HomeAt home("/home/teacher/");
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"c:\\temp\\voxlore", u"/home/teacher/temp/voxlore"},
        {u"D:", u"/home/teacher"},
        {u"x:\\", u"/home/teacher/"},
        {u"c:temp", u"/home/teacher/temp"},
        {u"C:/Media/a.wav", u"/home/teacher/Media/a.wav"},
        {u"/abs/x", u"/abs/x"},
        {u"rel\\x", u"rel\\x"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(MapWindowsPath(in), out) << ToUtf8(in);
    // ToNativePath turns backslashes into '/' and writes UTF-8; U+4E2D becomes the bytes E4 B8 AD.
    EXPECT_EQ(ToNativePath(u"rel\\x\\y.wav"), "rel/x/y.wav");
    EXPECT_EQ(ToNativePath(u"c:\\Media\\\u4E2D.wav"), "/home/teacher/Media/\xE4\xB8\xAD.wav");
}

// File names are bytes on Linux: a wide path made from them gives the same
// bytes back, whether or not they are UTF-8, and a file so named is found.
TEST(PathMapping, NativeBytesSurviveTheWidePath) {
    const std::string cases[] = {
        "/plain/ascii.wav",
        "/data/\xC3\x9C" "bung/\xE4\xB8\xAD.mp3",   // valid UTF-8
        "/data/\xF0\x9F\x98\x80.wav",                // beyond the BMP
        "/data/\xC9cole/le\xE7on.wav",                 // Latin-1 bytes
        "/data/\xFF\xFE\x80\xBF",                     // bytes that start nothing
        "/data/\xE4\xB8",                               // a cut sequence
        "/data/\xED\xA0\x80",                          // an encoded surrogate
        "/data/\xC0\xAF",                               // an overlong slash
    };
    // Each byte string, valid UTF-8 or not, must come back byte for byte from both NativeBytes and
    // ToNativePath.
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        const WString wide = FromNativeBytes(bytes);
        EXPECT_EQ(NativeBytes(wide), bytes);
        EXPECT_EQ(ToNativePath(wide), bytes);
    }
    EXPECT_EQ(FromNativeBytes("/d/\xC3\x9C"), u"/d/\u00DC");
    // A byte that cannot be decoded becomes 0xDC00 plus the byte, here 0xDCFF. The reverse
    // conversion turns it back into that byte.
    EXPECT_EQ(FromNativeBytes("/d/\xFF"), WString(u"/d/") + char16_t(0xDCFF));

    TempDir dir;
    const std::string file = dir.Str() + "le\xE7on.wav";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The Latin-1 name survives the round trip well enough for the file to be found on disk.
    EXPECT_TRUE(std::filesystem::exists(ToNativePath(FromNativeBytes(file))));
}

TEST(PathMapping, ResolvesNamesWithoutRegardToCase) {
    TempDir dir;
    // Existing components take their on-disk spelling. Once a component is missing ("none"), it
    // and the rest stay as given, while earlier components are still resolved.
    WriteFile(dir.File("Skins/Default/SKIN.ini"), "x");
    EXPECT_EQ(ResolvePathNoCase(dir.File("skins/default/skin.ini")), dir.File("Skins/Default/SKIN.ini"));
    EXPECT_EQ(ResolvePathNoCase(dir.File("Skins/Default/SKIN.ini")), dir.File("Skins/Default/SKIN.ini"));
    EXPECT_EQ(ResolvePathNoCase(dir.File("skins/none/skin.ini")), dir.File("Skins/none/skin.ini"));
}

TEST(PathFolders, CreateDirectoriesMakesEveryLevel) {
    TempDir dir;
    // Every component becomes a folder, the last one ("c.txt") included.
    EXPECT_TRUE(CreateDirectories(W16(dir.File("a/b/c.txt"))));
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/c.txt")));  // the last level is a folder too
    EXPECT_TRUE(CreateDirectories(W16(dir.File("a/b/c.txt"))));  // existing levels are fine

    HomeAt home(dir.Str());
    // Drive paths are mapped under $HOME before the folders are made.
    EXPECT_TRUE(CreateDirectories(u"c:\\made\\here\\"));
    EXPECT_TRUE(fs::is_directory(dir.File("made/here")));

    // An over-long path is refused before anything is created, so not even "long" appears.
    WString tooLong = W16(dir.File("long/")) + WString(300, u'x');
    EXPECT_FALSE(CreateDirectories(tooLong));
    EXPECT_FALSE(fs::exists(dir.File("long")));
}

class FolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The top level holds 10+20+5 = 35 bytes and sub holds 7, for 42 in all.
        WriteFile(dir.File("d/a.wav"), std::string(10, 'a'));
        WriteFile(dir.File("d/B.WAV"), std::string(20, 'b'));
        WriteFile(dir.File("d/c.txt"), std::string(5, 'c'));
        WriteFile(dir.File("d/sub/d.wav"), std::string(7, 'd'));
        // If the ".." link were followed, the sizes below would keep growing; the exact 42 shows
        // it is not followed.
        symlink("..", dir.File("d/sub/loop").c_str());  // never followed
    }
    WString P(const std::string& rel) const { return W16(dir.File(rel)); }
    TempDir dir;
};

TEST_F(FolderFixture, DirectorySizeOfFoldersMasksFilesAndDrives) {
    const struct {
        WString path;
        std::uint64_t size;
    } cases[] = {
        {P("d"), 42}, {P("d/"), 42}, {P("d\\"), 42}, {P("d/*.*"), 42}, {P("d/*.wav"), 30},
        {P("d\\*.wav"), 30}, {P("d/a.wav"), 10}, {P("d/sub"), 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        // Starting at 100 shows that the size is added to the caller's total.
        std::uint64_t total = 100;
        EXPECT_TRUE(GetDirectorySize(c.path, total));
        EXPECT_EQ(total, 100 + c.size);  // added to, never reset
    }
    std::uint64_t total = 100;
    EXPECT_FALSE(GetDirectorySize(P("missing"), total));
    EXPECT_FALSE(GetDirectorySize(P("d/*.mp3"), total));
    EXPECT_FALSE(GetDirectorySize(P("d/") + WString(300, u'x'), total));
    // Each failure leaves the total untouched; a mask that matches nothing counts as failure.
    EXPECT_EQ(total, 100u);

    HomeAt home(dir.File("d"));
    total = 0;
    // "x:" maps to $HOME, which is the "d" folder here, so the whole 42 is counted.
    EXPECT_TRUE(GetDirectorySize(u"x:", total));
    EXPECT_EQ(total, 42u);
}

TEST_F(FolderFixture, FileExistsWithMasksAndFolders) {
    // Masks match without regard to case, '?' stands for one character, and a folder counts as
    // existing.
    const std::pair<WString, bool> cases[] = {
        {P("d/*.wav"), true}, {P("d/*.WAV"), true}, {P("d/*.mp3"), false}, {P("d"), true},
        {P("d/"), true},      {P("d/a.wav"), true}, {P("d/none"), false},  {P("d/?.txt"), true},
    };
    for (const auto& [path, exists] : cases) EXPECT_EQ(FileExists(path), exists) << ToUtf8(path);
}

TEST_F(FolderFixture, DeleteFilesInDirKeepsSubfoldersAndAFolderThatIsNotEmpty) {
    WriteFile(dir.File("d/RO.wav"), "r");
    chmod(dir.File("d/RO.wav").c_str(), 0444);
    DeleteFilesInDir(P("d"), u"*.wav", false);
    EXPECT_FALSE(fs::exists(dir.File("d/a.wav")));
    EXPECT_FALSE(fs::exists(dir.File("d/B.WAV")));
    EXPECT_FALSE(fs::exists(dir.File("d/RO.wav")));  // read-only files too
    EXPECT_TRUE(fs::exists(dir.File("d/c.txt")));

    // With the last argument true, the folder is removed only once it is empty, so "d" survives
    // while sub still holds a file.
    DeleteFilesInDir(P("d/"), u"*.*", true);
    EXPECT_FALSE(fs::exists(dir.File("d/c.txt")));
    EXPECT_TRUE(fs::exists(dir.File("d/sub/d.wav")));  // subfolders are not entered
    EXPECT_TRUE(fs::is_directory(dir.File("d")));      // not empty, so it stays

    DeleteFilesInDir(P("d/sub"), u"*.*", true);
    EXPECT_FALSE(fs::exists(dir.File("d/sub")));
    EXPECT_TRUE(fs::is_directory(dir.File("d")));  // the link went, not its target
    // An empty folder argument must simply return.
    DeleteFilesInDir(u"", u"*.*", true);
}

TEST(PathFiles, FileLengthAndStreamLength) {
    TempDir dir;
    std::string file = WriteFile(dir.File("f.bin"), std::string(1234, 'x'));
    EXPECT_EQ(GetFileLength(W16(file)), 1234);
    std::string ro = WriteFile(dir.File("ro.bin"), std::string(99, 'x'));
    chmod(ro.c_str(), 0444);
    // A folder, a missing file and an empty name also give 0, as the next lines check.
    EXPECT_EQ(GetFileLength(W16(ro)), 0);  // opened for update, so read-only gives 0
    EXPECT_EQ(GetFileLength(W16(dir.File("missing"))), 0);
    EXPECT_EQ(GetFileLength(W16(dir.Str())), 0);
    EXPECT_EQ(GetFileLength(u""), 0);

    EXPECT_EQ(GetStreamLength(nullptr), -1);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 100, SEEK_SET);
    // The whole length is returned whatever the position. The position is then left at the start,
    // not back at 100.
    EXPECT_EQ(GetStreamLength(f), 1234);
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
}

TEST(PathFiles, CreateFileOfSizeAndDeleteFileSafe) {
    TempDir dir;
    WString sized = W16(dir.File("new/deep/f.wav"));
    // With true, the missing parent folders are made and the file is set to the given size. With
    // false, the file is created empty, and an existing one is cut to 0.
    ASSERT_TRUE(CreateFileOfSize(sized, true, 4096));
    EXPECT_EQ(fs::file_size(dir.File("new/deep/f.wav")), 4096u);
    ASSERT_TRUE(CreateFileOfSize(sized, false, 4096));  // anew, not sized
    EXPECT_EQ(fs::file_size(dir.File("new/deep/f.wav")), 0u);
    EXPECT_FALSE(CreateFileOfSize(W16(dir.File("n.wav")), true, -1));
    WriteFile(dir.File("plain"), "x");
    // The call fails when a parent component is a plain file.
    EXPECT_FALSE(CreateFileOfSize(W16(dir.File("plain/below.wav")), false, 0));

    EXPECT_FALSE(DeleteFileSafe(u""));
    EXPECT_FALSE(DeleteFileSafe(W16(dir.File("missing"))));
    EXPECT_FALSE(DeleteFileSafe(W16(dir.File("new"))));  // a folder is no file
    EXPECT_TRUE(DeleteFileSafe(sized));
    EXPECT_FALSE(fs::exists(dir.File("new/deep/f.wav")));
}

TEST(PathText, IsSameFileExtAndWideToDouble) {
    const struct {
        const char16_t* a;
        const char16_t* b;
        bool same;
    } exts[] = {
        {u"a.WAV", u"b.wav", true}, {u"a", u"b", true}, {u"a.wav", u"b", false},
        {u"c:\\x.y\\a", u"b", true}, {u"a.mp3", u"a.wav", false},
    };
    // Extensions compare without regard to case, and two names without one count as the same. A
    // dot in a folder name ("x.y") gives no extension.
    for (const auto& c : exts) EXPECT_EQ(IsSameFileExt(c.a, c.b), c.same) << ToUtf8(c.a) << " " << ToUtf8(c.b);

    const std::pair<const char16_t*, float> numbers[] = {
        {u"12.5", 12.5f}, {u"  3.25abc", 3.25f}, {u"abc", 0.f}, {u"", 0.f},
        {u"-1e3", -1000.f}, {u"7,5", 7.f}, {u"\u4E2D1", 0.f}, {u"+.5", 0.5f},
    };
    // Leading spaces are skipped and parsing stops at the first character that cannot continue the
    // number. So "7,5" gives 7, text with no leading number gives 0, and exponents and "+.5" are
    // accepted.
    for (auto [text, value] : numbers) EXPECT_FLOAT_EQ(WideToDouble(text), value) << ToUtf8(text);
}

}  // namespace
