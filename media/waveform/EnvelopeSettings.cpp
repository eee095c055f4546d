/*
 * Reads and writes the waveform keys of section Setting in an ini file, builds the temporary
 * folder, and picks the .wfm path and the per-type audio offsets for a media file. Windows-style
 * paths from the ini become native ones through MapWindowsPath followed by slash replacement. Only
 * Write and BuildTempFolder write to the ini, and BuildTempFolder also creates directories.
 */
#include "media/waveform/EnvelopeSettings.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/base/DebugLog.h"
#include "platform/ini/Profile.h"
#include "station/common/NativePath.h"

namespace waveform {
namespace {

const char16_t kSetting[] = u"Setting";
const char16_t kDefaultTempDir[] = u"c:\\temp\\voxlore";

std::string Native(WStringView windowsOrNative) {
    WString mapped = MapWindowsPath(windowsOrNative);
    // Backslashes left after mapping become slashes, so the result can be joined with "/".
    std::replace(mapped.begin(), mapped.end(), u'\\', u'/');
    return NativeBytes(mapped);
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

EnvelopeSettings EnvelopeSettings::Read(const std::string& ini) {
    EnvelopeSettings s;
    s.mediaLimitSizeMb = ini::ReadInt(ini, kSetting, u"MediaLimitSize", 400);
    s.mutePointCondition = ini::ReadInt(ini, kSetting, u"MutePointCondition", 4);
    s.mutePointCount = ini::ReadInt(ini, kSetting, u"MutePointCount", 2000);
    s.captureWaveMultiple = ini::ReadInt(ini, kSetting, u"CaptureWaveMultiple", 2);
    s.captureWaveWipeOff = ini::ReadInt(ini, kSetting, u"CaptureWaveWipeOff", 0);
    // Any nonzero value turns the setting on; the key is read under the name as spelled.
    s.silentPoint = ini::ReadInt(ini, kSetting, u"bSlientPoint", 0) != 0;
    return s;
}

// The captureWave keys and bSlientPoint are never written back.
void EnvelopeSettings::Write(const std::string& ini) const {
    ini::WriteInt(ini, kSetting, u"MediaLimitSize", mediaLimitSizeMb);
    ini::WriteInt(ini, kSetting, u"MutePointCondition", mutePointCondition);
    ini::WriteInt(ini, kSetting, u"MutePointCount", mutePointCount);
}

int EnvelopeSettings::WaveMultiple() const { return std::clamp(captureWaveMultiple, 1, 10); }
// The default captureWaveWipeOff of 0 comes out of WipeOff as 1.
int EnvelopeSettings::WipeOff() const { return std::clamp(captureWaveWipeOff, 1, 40); }

WString ReadTempDir(const std::string& ini) {
    WString dir = ini::ReadString(ini, kSetting, u"TempDir", kDefaultTempDir, 260);
    // A key that exists but is empty also gives the default.
    return dir.empty() ? WString(kDefaultTempDir) : dir;
}

std::string BuildTempFolder(const std::string& ini) {
    WString root = ini::ReadString(ini, kSetting, u"TempDir", kDefaultTempDir, 261);
    while (!root.empty() && IsPathSeparator(root.back())) root.pop_back();
    // Trailing separators go first, so "d:\media\" gives "d:\media". A root of one character or
    // none, such as a lone "\", becomes "c:\temp".
    if (root.size() <= 1) root = u"c:\\temp";
    WString name = ini::ReadString(ini, u"ProtectDir", u"DefaultDirName", u"default");
    // A name with separators would add folder levels. The cleaned name is stored and read again so
    // that the ini and the folder agree.
    if (std::any_of(name.begin(), name.end(), IsPathSeparator)) {
        std::erase_if(name, IsPathSeparator);
        ini::WriteString(ini, u"ProtectDir", u"DefaultDirName", name);
        name = ini::ReadString(ini, u"ProtectDir", u"DefaultDirName", u"default");
    }
    std::string folder = Native(root);
    // Empty, "." and ".." names add no level. A name of "default" gives Native(TempDir) +
    // "/default/voxlore".
    if (!name.empty() && name != u"." && name != u"..") folder += "/" + NativeBytes(name);
    folder += "/voxlore";
    std::error_code ec;
    // Errors land in ec and are ignored; the folder name is returned either way.
    std::filesystem::create_directories(folder, ec);
    DebugLogf("waveform", "temporary folder %s", folder.c_str());
    return folder;
}

std::string EnvelopeFileName(const std::string& mediaPath, const std::string& tempFolder,
                             const std::string& tempDirSetting) {
    const std::filesystem::path p(mediaPath);
    const std::string leaf = p.filename().string();
    // A bare name such as "song.mp3" gives TempDir + "/song.mp3.wfm", with TempDir passed in as it
    // stands.
    if (!p.has_parent_path()) return tempDirSetting + "/" + leaf + ".wfm";
    struct statvfs fs {};
    const std::string folder = p.parent_path().string();
    // The media folder must be writable and not on a read-only mount; otherwise the envelope goes
    // to the temporary folder.
    if (::access(folder.c_str(), W_OK) != 0 || ::statvfs(folder.c_str(), &fs) != 0 || (fs.f_flag & ST_RDONLY))
        return tempFolder + "/" + leaf + ".wfm";
    return mediaPath + ".wfm";
}

MediaOffsets OffsetsForMedia(const std::string& mediaPath) {
    struct Row {
        std::array<const char*, 4> extensions;
        int offset, secondOffset;
    };
    static const Row kRows[] = {
        {{".mpg", ".dat", ".mpeg"}, 1500, 0},
        {{".wav"}, 2650, -150},
        {{".mp3", ".mp2", ".mpa"}, 1300, 0},
        {{".wmv", ".asf", ".asx", ".wma"}, 880, 0},
        {{".mp4"}, 360, 0},
    };
    const std::string ext = Lower(std::filesystem::path(mediaPath).extension().string());
    for (const Row& row : kRows)
        for (const char* e : row.extensions)
            if (e && ext == e) return {row.offset, row.secondOffset, true};
    // An unlisted type gives offsets 0 and 0 with listed false.
    return {};
}

}  // namespace waveform
