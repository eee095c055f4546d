/*
 * Loads and saves section Setting of an ini file through a table. Each row ties a key name to an
 * int member of LessonSettings by pointer-to-member, with a default and flags for reading and
 * writing, so Read and Write just walk the rows. CaptureMode lies outside the table and is
 * normalized to 0 or 1 both ways. The folder settings are five strings, each bounded by kDirChars.
 * A process-wide atomic flag holds the silent-point switch.
 */
#include "station/lesson/LessonSettings.h"

#include <atomic>

#include "platform/ini/Profile.h"

namespace {

constexpr char16_t kSection[] = u"Setting";
constexpr std::size_t kDirChars = 261;  // 260 characters and the terminator

// Loads and stores are atomic, so calls from different threads do not race on it.
std::atomic<bool> g_silentPoint{false};

// One key: its name, its default, whether the channel reads it and whether
// it writes it back.
struct Key {
    const char16_t* name;
    int LessonSettings::*field;
    int def;
    bool written;
    // Reading defaults to true, and only the bRecliam row turns it off.
    bool read = true;
};

constexpr Key kKeys[] = {
    {u"RecSource", &LessonSettings::recSource, 0, true},
    {u"RecSourceSecond", &LessonSettings::recSourceSecond, 0, true},
    {u"ListenExamTimes", &LessonSettings::listenExamTimes, 2, true},
    {u"RepeatReadTimes", &LessonSettings::repeatReadTimes, 3, true},
    {u"RepeatRecordTimes", &LessonSettings::repeatRecordTimes, 3, false},
    {u"MyMethod", &LessonSettings::myMethod, 0, true},
    {u"RecapMode", &LessonSettings::recapMode, 0, true},
    {u"PlayRate", &LessonSettings::playRate, 0, true},
    {u"RepeatReadRate", &LessonSettings::repeatReadRate, 0, true},
    {u"LivePreviewSource", &LessonSettings::livePreviewSource, 0, true},
    {u"MaterailPreviewSource", &LessonSettings::materialPreviewSource, 0, true},
    {u"bLivePreview", &LessonSettings::livePreview, 1, true},
    {u"bMaterialPreview", &LessonSettings::materialPreview, 1, true},
    {u"bSyncTextPreview", &LessonSettings::syncTextPreview, 1, true},
    {u"bRecliam", &LessonSettings::reclaim, 0, true, false},  // set by the setup page only
    {u"AutoOpenSlaveMedia", &LessonSettings::autoOpenSlaveMedia, 0, true},
    {u"modePolygon", &LessonSettings::modePolygon, 1, true},  // always written as 1
    {u"ExamMode", &LessonSettings::examMode, 0, true},
    {u"bPopTeacherExam", &LessonSettings::popTeacherExam, 1, true},
    {u"bPopStudentExam", &LessonSettings::popStudentExam, 1, true},
    {u"bAutoBookmark", &LessonSettings::autoBookmark, 1, false},
};

}  // namespace

void SetSilentPointSwitch(bool on) { g_silentPoint.store(on); }
bool SilentPointSwitch() { return g_silentPoint.load(); }

void LessonSettings::Read(const std::string& iniFile) {
    // Any non-zero value reads as 1.
    captureMode = ini::ReadInt(iniFile, kSection, u"CaptureMode", 0) != 0 ? 1 : 0;
    for (const Key& k : kKeys) {
        if (k.read) this->*k.field = ini::ReadInt(iniFile, kSection, k.name, k.def);
    }
    // Normalized to 0 or 1 after the table read.
    autoOpenSlaveMedia = autoOpenSlaveMedia != 0 ? 1 : 0;
    // This only turns the switch on. A zero bAutoBookmark leaves both the switch and bSlientPoint
    // as they were.
    if (autoBookmark != 0) {
        ini::WriteString(iniFile, kSection, u"bSlientPoint", u"1");
        SetSilentPointSwitch(true);
    }
}

void LessonSettings::Write(const std::string& iniFile) const {
    ini::WriteInt(iniFile, kSection, u"CaptureMode", captureMode != 0 ? 1 : 0);
    for (const Key& k : kKeys) {
        if (!k.written) continue;
        // modePolygon is written as 1 whatever the field holds.
        int value = k.field == &LessonSettings::modePolygon ? 1 : this->*k.field;
        ini::WriteInt(iniFile, kSection, k.name, value);
    }
}

void LessonDirectories::Read(const std::string& iniFile) {
    // Each folder is read into at most kDirChars, terminator included.
    studentOpenDir = ini::ReadString(iniFile, kSection, u"StudentOpenDir", u"c:\\media", kDirChars);
    studentSaveDir = ini::ReadString(iniFile, kSection, u"StudentSaveDir", u"c:\\media", kDirChars);
    collectDir = ini::ReadString(iniFile, kSection, u"CollectDir", u"c:\\temp\\voxloreCollect", kDirChars);
    tempDir = ini::ReadString(iniFile, kSection, u"TempDir", u"c:\\temp\\voxlore", kDirChars);
    ftpDir = ini::ReadString(iniFile, kSection, u"FTPDir", u"c:\\temp\\voxloreftp", kDirChars);
}
