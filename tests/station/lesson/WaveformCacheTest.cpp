// Command 10021 names a media file whose ".wfm" cache a student deletes: the
// name comes from the network and may only touch the station's own folders.
#include <gtest/gtest.h>

#include <filesystem>

#include "station/lesson/CLessonCtrl.h"
#include "station/lesson/WaveformCache.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(WaveformCache, LeafNames) {
    struct Row {
        const char16_t* in;
        const char16_t* leaf;  // nullptr: refused
    };
    const Row rows[] = {
        {u"c:\\temp\\voxloreftp\\lesson.avi", u"lesson.avi"},
        {u"/abs/path/lesson.wav", u"lesson.wav"},
        {u"..\\..\\etc\\passwd", u"passwd"},
        {u"c:lesson.mp3", u"lesson.mp3"},
        {u"plain", u"plain"},
        {u"", nullptr},
        {u".", nullptr},
        {u"..", nullptr},
        {u"a\\..", nullptr},
        {u"dir/", nullptr},
        {u"c:", nullptr},
        {u"/", nullptr},
    };
    for (const Row& row : rows) {
        auto leaf = SafeLeafName(row.in);
        if (row.leaf) {
            ASSERT_TRUE(leaf.has_value()) << ToUtf8(row.in);
            EXPECT_EQ(*leaf, row.leaf);
        } else {
            EXPECT_FALSE(leaf.has_value()) << ToUtf8(row.in);
        }
    }
}

// The media and work folders are the allowed ones, while outside holds caches that must survive,
// including a second lesson.avi.wfm. A directory named folder.wfm checks that only files go.
class WaveformCacheFolders : public testing::Test {
protected:
    WaveformCacheFolders() {
        media_ = dir_.Path() / "media";
        work_ = dir_.Path() / "work";
        outside_ = dir_.Path() / "outside";
        WriteFile((media_ / "lesson.avi.wfm").string(), "env");
        WriteFile((work_ / "lesson.avi.wfm").string(), "env");
        WriteFile((work_ / "StudentTrack.wav.wfm").string(), "env");
        WriteFile((outside_ / "secret.wfm").string(), "keep");
        WriteFile((outside_ / "lesson.avi.wfm").string(), "keep");
        fs::create_directories(work_ / "folder.wfm");
    }
    std::vector<std::string> Allowed() const { return {media_.string(), work_.string()}; }

    TempDir dir_;
    fs::path media_, work_, outside_;
};

// The folder in the name is ignored: the leaf plus .wfm is removed from each allowed folder, 2
// here. Other caches stay.
TEST_F(WaveformCacheFolders, RemovesTheCacheOnlyInsideTheOwnFolders) {
    EXPECT_EQ(DeleteWaveformCache(u"c:\\teacher\\lesson.avi", Allowed()), 2);
    EXPECT_FALSE(fs::exists(media_ / "lesson.avi.wfm"));
    EXPECT_FALSE(fs::exists(work_ / "lesson.avi.wfm"));
    EXPECT_TRUE(fs::exists(outside_ / "lesson.avi.wfm"));
    EXPECT_TRUE(fs::exists(work_ / "StudentTrack.wav.wfm"));
}

// "../outside/secret" shrinks to "secret", and no secret.wfm lies in an allowed folder, so the
// count is 0. Empty names and ".." are refused.
TEST_F(WaveformCacheFolders, NamesThatClimbOutAreReducedOrRefused) {
    std::string outsideRelative = "../outside/secret";
    EXPECT_EQ(DeleteWaveformCache(FromUtf8(outsideRelative), Allowed()), 0);
    EXPECT_EQ(DeleteWaveformCache(FromUtf8((outside_ / "secret").string()), Allowed()), 0);
    EXPECT_EQ(DeleteWaveformCache(u"..", Allowed()), 0);
    EXPECT_EQ(DeleteWaveformCache(u"", Allowed()), 0);
    EXPECT_EQ(DeleteWaveformCache(u"folder", Allowed()), 0);  // a folder is never removed
    EXPECT_TRUE(fs::exists(outside_ / "secret.wfm"));
    EXPECT_TRUE(fs::is_directory(work_ / "folder.wfm"));
}

// The folders are, in order, the master file's folder, the working folder and the temp directory.
// The name's own folder is again ignored.
TEST_F(WaveformCacheFolders, TheChannelUsesItsMediaAndWorkingFolders) {
    CLessonCtrl ctrl;
    ctrl.SetMasterFile(FromUtf8((media_ / "lesson.avi").string()));
    ctrl.SetSlaveFile(FromUtf8((work_ / "StudentTrack.wav").string()));
    ctrl.SetWorkingFolder(work_.string());
    ctrl.Directories().tempDir = FromUtf8((dir_.Path() / "temp").string());
    auto folders = ctrl.WaveformCacheFolders();
    EXPECT_EQ(folders, (std::vector<std::string>{media_.string(), work_.string(), (dir_.Path() / "temp").string()}));
    EXPECT_EQ(ctrl.DeleteWaveformCache(u"x:\\somewhere\\lesson.avi"), 2);
    EXPECT_EQ(ctrl.DeleteWaveformCache(u"..\\outside\\secret"), 0);
    EXPECT_TRUE(fs::exists(outside_ / "lesson.avi.wfm"));
}

// A drive path maps to the same folders under HOME, and an unset HOME counts as empty. A bare file
// name has no folder, and a file in the root gives "/".
TEST(WaveformCache, NativeFolders) {
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    EXPECT_EQ(NativeFolderOf(u"c:\\media\\a.avi"), home + "/media");
    EXPECT_EQ(NativeFolderOf(u"/srv/media/a.avi"), "/srv/media");
    EXPECT_EQ(NativeFolderOf(u"a.avi"), "");
    EXPECT_EQ(NativeFolderOf(u"/a.avi"), "/");
}

}  // namespace
