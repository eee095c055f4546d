// The waveform's settings in dll.ini, section "Setting", and the places of
// envelope files: beside the media file, or in the control's temporary
// folder when the media's folder cannot be written (a CD or another
// read-only mount), or under TempDir for a bare file name.
#pragma once
#include <string>

#include "platform/base/Text.h"

namespace waveform {

struct EnvelopeSettings {
    int mediaLimitSizeMb = 400;
    int mutePointCondition = 4;
    int mutePointCount = 2000;     // ms of silence
    int captureWaveMultiple = 2;   // held to 1 .. 10
    int captureWaveWipeOff = 0;    // held to 1 .. 40 where used
    bool silentPoint = false;      // bSlientPoint: detect mute points after every load

    // Reads the keys (defaults above); nothing is written.
    static EnvelopeSettings Read(const std::string& iniPath);
    // Writes MediaLimitSize, MutePointCondition and MutePointCount back as "%d".
    void Write(const std::string& iniPath) const;

    int WaveMultiple() const;
    int WipeOff() const;
};

// The TempDir setting, mapped to a native folder ("c:\temp\voxlore" by default).
WString ReadTempDir(const std::string& iniPath);

// The control's temporary folder: TempDir without trailing separators (a
// text of at most one character gives "c:\temp"), the DefaultDirName of
// section ProtectDir (separators removed from it, and the cleaned name
// written back), and "voxlore"; every level is created.
std::string BuildTempFolder(const std::string& iniPath);

// The ".wfm" name for a media path (native, UTF-8).
std::string EnvelopeFileName(const std::string& mediaPath, const std::string& tempFolder,
                             const std::string& tempDirSetting);

// The audio offsets of a media type (extension with its dot, any case).
struct MediaOffsets {
    int offset = 0;
    int secondOffset = 0;
    bool listed = false;  // false: the offset comes from the envelope file
};
MediaOffsets OffsetsForMedia(const std::string& mediaPath);

}  // namespace waveform
