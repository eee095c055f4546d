// The channel's settings in dll.ini.
#include <gtest/gtest.h>

#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "station/lesson/LessonSettings.h"
#include "support/TempDir.h"

namespace {

// No dll.ini exists in the fresh folder, so every value comes from its default; captureMode is set
// to 1 first to show that Read overwrites a field with its default instead of keeping the earlier
// value.
TEST(LessonSettings, DefaultsWhenKeysAreMissing) {
    TempDir dir;
    LessonSettings s;
    s.captureMode = 1;
    s.Read(dir.File("dll.ini"));
    EXPECT_EQ(s.captureMode, 0);
    EXPECT_EQ(s.listenExamTimes, 2);
    EXPECT_EQ(s.repeatReadTimes, 3);
    EXPECT_EQ(s.repeatRecordTimes, 3);
    EXPECT_EQ(s.livePreview, 1);
    EXPECT_EQ(s.materialPreview, 1);
    EXPECT_EQ(s.syncTextPreview, 1);
    EXPECT_EQ(s.modePolygon, 1);
    EXPECT_EQ(s.popTeacherExam, 1);
    EXPECT_EQ(s.popStudentExam, 1);
    EXPECT_EQ(s.autoBookmark, 1);
    EXPECT_EQ(s.reclaim, 0);
    EXPECT_EQ(s.myMethod, 0);
    EXPECT_EQ(s.examMode, 0);
}

// The file uses CRLF line ends and only six keys; CaptureMode=5 shows the clamp, and the later
// Write shows which fields are written back, which are forced, and which keys the file keeps as
// they were.
TEST(LessonSettings, ReadClampsAndWriteKeepsTheRules) {
    TempDir dir;
    std::string ini = WriteFile(dir.File("dll.ini"),
                                "[Setting]\r\nCaptureMode=5\r\nmodePolygon=0\r\nMaterailPreviewSource=2\r\n"
                                "RepeatRecordTimes=7\r\nbRecliam=1\r\nbAutoBookmark=0\r\n");
    // The process-wide switch is cleared first, so seeing it still off afterwards shows that
    // bAutoBookmark=0 neither turns it on nor writes bSlientPoint.
    SetSilentPointSwitch(false);
    LessonSettings s;
    s.Read(ini);
    EXPECT_EQ(s.captureMode, 1);  // any non-zero value reads as 1
    EXPECT_EQ(s.modePolygon, 0);
    EXPECT_EQ(s.materialPreviewSource, 2);
    EXPECT_EQ(s.repeatRecordTimes, 7);
    EXPECT_EQ(s.reclaim, 0) << "bRecliam is written, never read";
    EXPECT_FALSE(SilentPointSwitch());
    EXPECT_EQ(ini::ReadString(ini, u"Setting", u"bSlientPoint", u"absent"), u"absent");

    // repeatRecordTimes is changed to 9 after reading 7, so finding 7 in the file after Write
    // shows that Write leaves that key alone.
    s.repeatRecordTimes = 9;
    s.myMethod = 4;
    s.Write(ini);
    EXPECT_EQ(ini::ReadInt(ini, u"Setting", u"modePolygon", -1), 1);  // always written as 1
    EXPECT_EQ(ini::ReadInt(ini, u"Setting", u"CaptureMode", -1), 1);
    EXPECT_EQ(ini::ReadInt(ini, u"Setting", u"MyMethod", -1), 4);
    EXPECT_EQ(ini::ReadInt(ini, u"Setting", u"RepeatRecordTimes", -1), 7);  // not written
    EXPECT_EQ(ini::ReadInt(ini, u"Setting", u"bRecliam", -1), 0);  // the channel's switch, off until set up
    EXPECT_EQ(ini::ReadString(ini, u"Setting", u"bAutoBookmark", u""), u"0");
    EXPECT_EQ(ini::ReadString(ini, u"Setting", u"MaterailPreviewSource", u""), u"2");
}

// With no dll.ini, autoBookmark defaults to 1, and Read turns the silent-point switch on and
// stores bSlientPoint=1 in the same file.
TEST(LessonSettings, AutoBookmarkSwitchesSilentPointsOn) {
    TempDir dir;
    std::string ini = dir.File("dll.ini");
    SetSilentPointSwitch(false);
    LessonSettings s;
    s.Read(ini);
    EXPECT_TRUE(SilentPointSwitch());
    EXPECT_EQ(ini::ReadString(ini, u"Setting", u"bSlientPoint", u""), u"1");
    // The switch is global state, so it is reset for the tests that run after this one.
    SetSilentPointSwitch(false);
}

// StudentSaveDir overrides its default while the other directories fall back to theirs; the
// 300-character FTPDir comes back cut to 260 characters.
TEST(LessonSettings, DirectoriesWithDefaultsAndTheirLimit) {
    TempDir dir;
    std::string ini = WriteFile(dir.File("dll.ini"), "[Setting]\r\nStudentSaveDir=d:\\save\r\nFTPDir=" +
                                                         std::string(300, 'f') + "\r\n");
    LessonDirectories d;
    d.Read(ini);
    EXPECT_EQ(d.studentOpenDir, u"c:\\media");
    EXPECT_EQ(d.studentSaveDir, u"d:\\save");
    EXPECT_EQ(d.tempDir, u"c:\\temp\\voxlore");
    EXPECT_EQ(d.collectDir, u"c:\\temp\\voxloreCollect");
    EXPECT_EQ(d.ftpDir, WString(260, u'f'));
}

}  // namespace
