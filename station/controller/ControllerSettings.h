// The controller's settings from dll.ini (section Setting and Audio) and the
// skin's [Parameter] VideoWindowSize, each clamped to its range when read.
#pragma once
#include <string>

#include "platform/gdi/GdiTypes.h"

struct ControllerSettings {
    // Read by the constructor ([Setting]).
    int mirrorSleep = 500;                // ms, 500..4000
    int sendFileDelay = 2;                // s, 1..20 (timer 18 after MaterialTeaching)
    int afterClassIntoInclassDelay = 2;   // s, 1..20 (timer 18 after InClass)
    int realtimeRecordDelay = 2;          // s, 1..20 (timer 18 after Stop)
    int japanVersion = 0;                 // 0 or 1
    int beepMotion = 1;                   // 0 or 1
    int beepMotionDelayTime = 500;        // ms, 0..500
    int reclaimWaitTime = 20000;          // ms, at most 60 s
    int bookmarkDelayTime = 5000;         // ms, 1..10 s (timer 7)
    int silentPoint = 0;                  // bSlientPoint, 0 or 1
    int resetStudentWaveful = 0;          // 0 or 1
    int realtimeDelay = 4;                // s, 1..6 (timer 16)
    int formatIndex = 45;                 // 0..200
    int followRecordTimeDelay = 500;      // ms, 100..5000
    int beginSendFileDelay = 1000;        // ms, 100..5000
    int controlStudentVolume = 1;         // 0 or 1

    // Read by LoadLayout.
    int dispatchEventSleep = 600;         // ms, at least 600
    int stopInplacePause = 1;
    int sliderStudentVolume = 80;         // [Audio]
    int volumeMaster = 80;                // [Audio] 0 or less -> 80, at most 100
    int volumeSlave = 80;                 // [Audio] 0..100
    int nAudioFormat = 11;                // [Audio] 1..15
    int cntAudioBuffer = 8;               // [Audio]
    int msAudioBuffer = 40;               // [Audio]
    CRect videoRect{0, 0, 320, 240};      // left, top, right, bottom

    // The constructor's keys of dllIni.
    void ReadConstruction(const std::string& dllIni);
    // LoadLayout's keys of dllIni and VideoWindowSize of skinIni (skipped when empty).
    void ReadLayout(const std::string& dllIni, const std::string& skinIni);
};
