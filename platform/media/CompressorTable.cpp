/*
 * Maps compressor friendly names to FFmpeg encoders through two fixed tables, and keeps only the
 * entries whose encoder this FFmpeg build provides. Names are compared without regard to letter
 * case, and an audio entry with no encoder, such as PCM, always counts as present.
 */
#include "platform/media/CompressorTable.h"

#include "platform/dshow/MediaGuids.h"
#include "platform/media/AvCommon.h"

namespace media {

namespace {

constexpr VideoCompressorEntry kVideo[] = {
    {u"Microsoft MPEG-4 Video Codec V3", "msmpeg4", MakeFourCC('M', 'P', '4', '3'), 1000000},
};

constexpr AudioCompressorEntry kAudio[] = {
    {u"PCM", nullptr, 0x0001},
    {u"MPEG Layer-3", "libmp3lame", 0x0055},
};

}  // namespace

// Returns the first entry whose name matches. A matching name whose encoder is missing gives
// nullopt.
std::optional<VideoCompressorEntry> FindVideoCompressor(WStringView friendlyName) {
    for (const auto& e : kVideo)
        if (EqualsNoCase(WStringView(e.friendlyName), friendlyName) && avcodec_find_encoder_by_name(e.encoder)) return e;
    return std::nullopt;
}

std::optional<AudioCompressorEntry> FindAudioCompressor(WStringView friendlyName) {
    for (const auto& e : kAudio)
        if (EqualsNoCase(WStringView(e.friendlyName), friendlyName) && (!e.encoder || avcodec_find_encoder_by_name(e.encoder)))
            return e;
    return std::nullopt;
}

// Entries keep table order, and any whose encoder is absent are skipped.
std::vector<VideoCompressorEntry> VideoCompressors() {
    std::vector<VideoCompressorEntry> out;
    for (const auto& e : kVideo)
        if (avcodec_find_encoder_by_name(e.encoder)) out.push_back(e);
    return out;
}

std::vector<AudioCompressorEntry> AudioCompressors() {
    std::vector<AudioCompressorEntry> out;
    for (const auto& e : kAudio)
        if (!e.encoder || avcodec_find_encoder_by_name(e.encoder)) out.push_back(e);
    return out;
}

}  // namespace media
