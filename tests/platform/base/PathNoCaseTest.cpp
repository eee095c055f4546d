// Finding files without regard to letter case.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/PathNoCase.h"
#include "support/TempDir.h"

TEST(PathNoCase, ResolvesEveryComponentWhateverItsCase) {
    TempDir dir;
    // The files get mixed-case names, and the lookups below use other cases.
    WriteFile(dir.File("Skins/Blue/disable.bmp"), "x");
    WriteFile(dir.File("Skins/Blue/Skin.ini"), "y");
    const std::string base = dir.Path().string();

    EXPECT_EQ(pathcase::Resolve(base + "/skins/blue/Disable.bmp"), base + "/Skins/Blue/disable.bmp");
    // Backslash separators are accepted, and the result uses forward slashes.
    EXPECT_EQ(pathcase::Resolve(base + "\\SKINS\\blue\\skin.ini"), base + "/Skins/Blue/Skin.ini");
    // A UTF-16 path made by FromUtf8 resolves the same way.
    EXPECT_EQ(pathcase::Resolve(FromUtf8(base + "/skins/BLUE/skin.INI")), base + "/Skins/Blue/Skin.ini");
    // The existing part is resolved, the rest kept as given (a new file's name).
    EXPECT_EQ(pathcase::Resolve(base + "/skins/blue/New.bmp"), base + "/Skins/Blue/New.bmp");
    // Nothing exists under none, so the whole path comes back unchanged.
    EXPECT_EQ(pathcase::Resolve(base + "/none/x/y.bmp"), base + "/none/x/y.bmp");
    EXPECT_TRUE(pathcase::Exists(base + "/SKINS/BLUE/DISABLE.BMP"));
    // A trailing slash is accepted when testing for a folder.
    EXPECT_TRUE(pathcase::IsFolder(base + "/skins/blue/"));
    EXPECT_FALSE(pathcase::IsFolder(base + "/skins/blue/disable.bmp"));
    EXPECT_FALSE(pathcase::Exists(base + "/skins/red"));
    EXPECT_EQ(pathcase::ToNative("a\\b/c\\"), "a/b/c/");
}

TEST(PathNoCase, AnExactMatchWinsOverAFoldedOne) {
    TempDir dir;
    WriteFile(dir.File("main.bmp"), "lower");
    WriteFile(dir.File("Main.bmp"), "upper");
    // Both spellings exist, so each exact name must find its own file; the different contents
    // prove which one was found.
    EXPECT_EQ(ReadFile(pathcase::Resolve(dir.File("Main.bmp"))), "upper");
    EXPECT_EQ(ReadFile(pathcase::Resolve(dir.File("main.bmp"))), "lower");
    const std::string folded = pathcase::Resolve(dir.File("MAIN.bmp"));
    // MAIN.bmp matches neither name exactly, so either folded match is accepted.
    EXPECT_TRUE(folded == dir.File("main.bmp") || folded == dir.File("Main.bmp"));
}
