// The compressors the video and audio compressor categories list: friendly
// name -> FFmpeg encoder. The settings' default video encoder name
// ("Microsoft MPEG-4 Video Codec V3") is FFmpeg's msmpeg4 (MPEG-4 version 3,
// FOURCC MP43); "PCM" converts between PCM formats; "MPEG Layer-3" is LAME
// (FFmpeg's libmp3lame). A name not in the table is not found.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/Text.h"

namespace media {

struct VideoCompressorEntry {
    const char16_t* friendlyName;
    const char* encoder;     // FFmpeg encoder name
    std::uint32_t fourcc;    // biCompression of the output
    long bitRate;            // bits per second
};

struct AudioCompressorEntry {
    const char16_t* friendlyName;
    const char* encoder;     // FFmpeg encoder name; null: PCM conversion
    std::uint16_t formatTag; // of the output
};

// Entries whose FFmpeg encoder exists in this build, by friendly name
// (letter case ignored).
std::optional<VideoCompressorEntry> FindVideoCompressor(WStringView friendlyName);
std::optional<AudioCompressorEntry> FindAudioCompressor(WStringView friendlyName);
// Every entry whose encoder exists, in table order.
std::vector<VideoCompressorEntry> VideoCompressors();
std::vector<AudioCompressorEntry> AudioCompressors();

}  // namespace media
