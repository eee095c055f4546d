// The controller's settings: every key read with its default and clamped to
// its range at the point of reading.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ini/Profile.h"
#include "station/controller/ControllerSettings.h"
#include "support/TempDir.h"

namespace {

// Each case removes dll.ini and writes at most one key, then reads both setting groups into a
// fresh ControllerSettings and picks one field through a lambda. The expected value covers a key
// that is missing, below its range or above it. MirrorSleep, for example, gives 500 when missing
// or set to 100, 4000 for 9000, and keeps 1500. The skin test reads VideoWindowSize as left, top,
// width and height, and falls back to a 320×240 rectangle when the key is absent.
struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;  // nullptr: key missing
    std::function<int(const ControllerSettings&)> field;
    int expected;
};

class ControllerSettingsRead : public testing::Test {
protected:
    // Removing the file first means no key written by an earlier case can leak into this read.
    ControllerSettings Read(const Case& c) {
        const std::string ini = dir_.File("dll.ini");
        std::remove(ini.c_str());
        if (c.value != nullptr) ini::WriteString(ini, c.section, c.key, c.value);
        ControllerSettings s;
        s.ReadConstruction(ini);
        // The skin path is empty here, so only the dll.ini part of ReadLayout matters.
        s.ReadLayout(ini, {});
        return s;
    }
    TempDir dir_;
};

TEST_F(ControllerSettingsRead, EveryKeyIsClampedToItsRange) {
    auto mirror = [](const ControllerSettings& s) { return s.mirrorSleep; };
    auto bookmark = [](const ControllerSettings& s) { return s.bookmarkDelayTime; };
    auto reclaim = [](const ControllerSettings& s) { return s.reclaimWaitTime; };
    auto master = [](const ControllerSettings& s) { return s.volumeMaster; };
    auto slave = [](const ControllerSettings& s) { return s.volumeSlave; };
    auto format = [](const ControllerSettings& s) { return s.nAudioFormat; };
    auto beepDelay = [](const ControllerSettings& s) { return s.beepMotionDelayTime; };
    auto dispatch = [](const ControllerSettings& s) { return s.dispatchEventSleep; };
    auto sendFile = [](const ControllerSettings& s) { return s.sendFileDelay; };
    auto realtime = [](const ControllerSettings& s) { return s.realtimeDelay; };
    auto formatIndex = [](const ControllerSettings& s) { return s.formatIndex; };
    auto follow = [](const ControllerSettings& s) { return s.followRecordTimeDelay; };
    auto japan = [](const ControllerSettings& s) { return s.japanVersion; };
    // The pairs show that a key's limits need not match its default. VolumeSlave keeps 0,
    // VolumeMaster turns 0 and -3 into 80, SendFileDelay turns 0 into 1 and 25 into 20, and a
    // missing nAudioFormat gives 11.
    const Case cases[] = {
        {u"Setting", u"MirrorSleep", nullptr, mirror, 500},
        {u"Setting", u"MirrorSleep", u"100", mirror, 500},
        {u"Setting", u"MirrorSleep", u"9000", mirror, 4000},
        {u"Setting", u"MirrorSleep", u"1500", mirror, 1500},
        {u"Setting", u"BookmarkDelayTime", u"0", bookmark, 1000},
        {u"Setting", u"BookmarkDelayTime", u"30", bookmark, 10000},
        {u"Setting", u"BookmarkDelayTime", nullptr, bookmark, 5000},
        {u"Setting", u"ReclaimWaitTime", u"90", reclaim, 60000},
        {u"Setting", u"ReclaimWaitTime", nullptr, reclaim, 20000},
        {u"Setting", u"ReclaimWaitTime", u"0", reclaim, 1000},
        {u"Audio", u"VolumeMaster", u"0", master, 80},
        {u"Audio", u"VolumeMaster", u"-3", master, 80},
        {u"Audio", u"VolumeMaster", u"150", master, 100},
        {u"Audio", u"VolumeSlave", u"0", slave, 0},
        {u"Audio", u"VolumeSlave", u"150", slave, 100},
        {u"Audio", u"nAudioFormat", u"0", format, 1},
        {u"Audio", u"nAudioFormat", u"20", format, 15},
        {u"Audio", u"nAudioFormat", nullptr, format, 11},
        {u"Setting", u"BeepMotionDelayTime", u"-4", beepDelay, 0},
        {u"Setting", u"BeepMotionDelayTime", u"900", beepDelay, 500},
        {u"Setting", u"DispatchEventSleep", u"100", dispatch, 600},
        {u"Setting", u"DispatchEventSleep", u"900", dispatch, 900},
        {u"Setting", u"SendFileDelay", u"0", sendFile, 1},
        {u"Setting", u"SendFileDelay", u"25", sendFile, 20},
        {u"Setting", u"RealtimeDelay", u"9", realtime, 6},
        {u"Setting", u"FormatIndex", u"300", formatIndex, 200},
        {u"Setting", u"FollowRecordTimeDelay", u"10", follow, 100},
        {u"Setting", u"JapanVersion", u"7", japan, 1},
    };
    for (const Case& c : cases) {
        // The failure message names the key and the written value, or "(none)" when the key was
        // missing.
        EXPECT_EQ(c.field(Read(c)), c.expected)
            << ToUtf8(c.key) << "=" << (c.value != nullptr ? ToUtf8(c.value) : std::string("(none)"));
    }
}

TEST_F(ControllerSettingsRead, VideoWindowSizeOfTheSkin) {
    const std::string skin = dir_.File("skin.ini");
    ControllerSettings s;
    s.ReadLayout(dir_.File("dll.ini"), skin);
    EXPECT_EQ(s.videoRect.right, 320);
    EXPECT_EQ(s.videoRect.bottom, 240) << "a skin without the key";
    // Right and bottom are computed as left plus width and top plus height: 10 + 640 = 650 and 20
    // + 480 = 500.
    ini::WriteString(skin, u"Parameter", u"VideoWindowSize", u"10 20 640 480");
    s.ReadLayout(dir_.File("dll.ini"), skin);
    EXPECT_EQ(s.videoRect.left, 10);
    EXPECT_EQ(s.videoRect.top, 20);
    EXPECT_EQ(s.videoRect.right, 650);
    EXPECT_EQ(s.videoRect.bottom, 500);
}

}  // namespace
