// The exercise and preview settings of the class-room channel, kept in
// section Setting of dll.ini, and its five folder settings.
#pragma once
#include <cstdint>
#include <string>

#include "platform/base/Text.h"

struct LessonSettings {
    int captureMode = 1;  // 0 or 1
    int recSource = 0;
    int recSourceSecond = 0;
    int listenExamTimes = 2;
    int repeatReadTimes = 3;
    int repeatRecordTimes = 3;
    int myMethod = 0;
    int recapMode = 0;
    int playRate = 0;
    int repeatReadRate = 0;
    int livePreviewSource = 0;
    int materialPreviewSource = 0;
    int livePreview = 1;
    int materialPreview = 1;
    int syncTextPreview = 1;
    int reclaim = 0;              // bRecliam: written, never read (the setup page sets it)
    // AutoOpenSlaveMedia, 0 or 1: the station's one copy (command 10018 and
    // a dropped file change it; written back at close).
    int autoOpenSlaveMedia = 0;
    int modePolygon = 1;
    int examMode = 0;
    int popTeacherExam = 1;
    int popStudentExam = 1;
    int autoBookmark = 1;

    // Reads every key with its default. A non-zero bAutoBookmark writes
    // bSlientPoint = "1" and sets the process-wide silent-point switch.
    void Read(const std::string& iniFile);
    // Writes the keys the channel owns ("%d"); modePolygon always as 1.
    void Write(const std::string& iniFile) const;
};

struct LessonDirectories {
    WString studentOpenDir;
    WString studentSaveDir;
    WString collectDir;
    WString tempDir;
    WString ftpDir;

    void Read(const std::string& iniFile);
};

// The process-wide silent-point switch that the waveform control reads:
// mute points are detected after every load while it is set.
void SetSilentPointSwitch(bool on);
bool SilentPointSwitch();
