/*
 * Loads the controller's ini values into ControllerSettings. ReadConstruction takes timing and
 * behaviour switches; ReadLayout takes the video window rectangle, the event sleep and the audio
 * values. Most values are clamped into a range, so an out-of-range entry takes the nearest bound
 * rather than its default. A few are stored as text and scanned for their first integer before
 * clamping.
 */
#include "station/controller/ControllerSettings.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ini/Profile.h"
#include "ui/skin/SkinTypes.h"

namespace {

constexpr const char16_t* kSetting = u"Setting";
constexpr const char16_t* kAudio = u"Audio";

// For example, a BeepMotionDelayTime of 900 reads as 500, and -3 reads as 0.
int ReadClamped(const std::string& ini, const char16_t* section, const char16_t* key, int def, int lo, int hi) {
    return std::clamp(ini::ReadInt(ini, section, key, def), lo, hi);
}

// A number kept as text (read into a buffer of chars characters, as "%d" would scan it).
int ReadTextNumber(const std::string& ini, const char16_t* key, const char16_t* def, std::size_t chars) {
    // Empty or non-numeric text gives 0, which the caller's clamp then raises. For example, a
    // garbled MirrorSleep becomes 500.
    const WString text = ini::ReadString(ini, kSetting, key, def, chars);
    const auto values = skin::ScanInts(text, 1);
    return values.empty() ? 0 : values.front();
}

}  // namespace

void ControllerSettings::ReadConstruction(const std::string& ini) {
    mirrorSleep = std::clamp(ReadTextNumber(ini, u"MirrorSleep", u"500", 15), 500, 4000);
    sendFileDelay = ReadClamped(ini, kSetting, u"SendFileDelay", 2, 1, 20);
    afterClassIntoInclassDelay = ReadClamped(ini, kSetting, u"AfterClassIntoInclassDelay", 2, 1, 20);
    realtimeRecordDelay = ReadClamped(ini, kSetting, u"RealtimeRecordDelay", 2, 1, 20);
    japanVersion = std::clamp(ReadTextNumber(ini, u"JapanVersion", u"0", 2), 0, 1);
    beepMotion = ReadClamped(ini, kSetting, u"BeepMotion", 1, 0, 1);
    beepMotionDelayTime = ReadClamped(ini, kSetting, u"BeepMotionDelayTime", 500, 0, 500);
    // A wait of no time would end every reclaim at once: at least one second.
    reclaimWaitTime = std::clamp(ReadTextNumber(ini, u"ReclaimWaitTime", u"20", 12), 1, 60) * 1000;
    // Seconds become milliseconds: the default 5 gives 5000.
    bookmarkDelayTime = ReadClamped(ini, kSetting, u"BookmarkDelayTime", 5, 1, 10) * 1000;
    silentPoint = ReadClamped(ini, kSetting, u"bSlientPoint", 0, 0, 1);
    resetStudentWaveful = ReadClamped(ini, kSetting, u"ResetStudentWaveful", 0, 0, 1);
    realtimeDelay = ReadClamped(ini, kSetting, u"RealtimeDelay", 4, 1, 6);
    formatIndex = ReadClamped(ini, kSetting, u"FormatIndex", 45, 0, 200);
    followRecordTimeDelay = ReadClamped(ini, kSetting, u"FollowRecordTimeDelay", 500, 100, 5000);
    beginSendFileDelay = ReadClamped(ini, kSetting, u"BeginSendFileDelay", 1000, 100, 5000);
    controlStudentVolume = ReadClamped(ini, kSetting, u"ControlStudentVolume", 1, 0, 1);
}

void ControllerSettings::ReadLayout(const std::string& ini, const std::string& skinIni) {
    videoRect = CRect(0, 0, 320, 240);
    if (!skinIni.empty()) {
        const WString size = ini::ReadString(skinIni, u"Parameter", u"VideoWindowSize", u"0 0 320 240", 64);
        std::vector<int> v = skin::ScanInts(size, 4);
        const int defaults[4] = {0, 0, 320, 240};
        // Missing numbers are filled from the defaults by position, and the third and fourth are a
        // width and a height. For example, "10 20" gives the rectangle (10, 20, 330, 260).
        for (std::size_t i = v.size(); i < 4; ++i) v.push_back(defaults[i]);
        videoRect = CRect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
    }
    // DispatchEventSleep has a floor of 600 ms and no ceiling.
    dispatchEventSleep = std::max(ini::ReadInt(ini, kSetting, u"DispatchEventSleep", 600), 600);
    stopInplacePause = ini::ReadInt(ini, kSetting, u"StopInplacePause", 1);
    sliderStudentVolume = ReadClamped(ini, kAudio, u"SliderStudentVolume", 80, 0, 100);
    volumeMaster = ini::ReadInt(ini, kAudio, u"VolumeMaster", 80);
    // Zero or less falls back to 80, and anything above 100 becomes 100.
    volumeMaster = volumeMaster <= 0 ? 80 : std::min(volumeMaster, 100);
    volumeSlave = ReadClamped(ini, kAudio, u"VolumeSlave", 80, 0, 100);
    nAudioFormat = ReadClamped(ini, kAudio, u"nAudioFormat", 11, 1, 15);
    cntAudioBuffer = ReadClamped(ini, kAudio, u"cntAudioBuffer", 8, 1, 64);
    msAudioBuffer = ReadClamped(ini, kAudio, u"msAudioBuffer", 40, 1, 1000);
}
