// Media file kinds: what a file is, from its extension, and for ".mpg" files
// from their first 16 bytes, so that graph building knows whether a file has
// video and whether it is audio only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/base/Text.h"

enum MediaFileKind : int {
    kMediaNoExtension = 0,
    kMediaMpegAudio = 1,        // mp1 mp2 mp3 mpa
    kMediaMpegVideo = 2,        // mpv
    kMediaMpegSystem = 3,       // mpeg; an mpg without a known signature
    kMediaVideoCd = 4,          // dat
    kMediaM2a = 5,              // m2a
    kMediaMpeg2Video = 6,       // m2v
    kMediaMpeg2Program = 7,     // vob m2s; an mpg with a pack header of MPEG-2
    kMediaTransportStream = 8,  // an mpg starting with 0x47
    kMediaCdxa = 9,             // an mpg in a RIFF CDXA wrapper
    kMediaMp4 = 10,
    kMediaAvi = 11,
    kMediaWav = 12,
    kMediaMidi = 13,            // mid rmi
    kMediaCdAudio = 14,         // cda
    kMediaQuickTime = 15,       // mov qt
    kMediaAu = 16,              // au snd aif aifc aiff
    kMediaPlayList = 17,        // m3u
    kMediaWindowsMedia = 18,    // asf asx wmv
    kMediaWindowsAudio = 19,    // wma
    kMediaReal = 20,            // ra ram rm rmm
    kMediaOther = 22,
};

// The kind of a file: the extension is the text after the last dot, compared
// without regard to case. Only ".mpg" files are read (their first 16 bytes).
int GetMediaFileKind(WStringView path);
// 1 for the kinds that carry video (2, 3, 4, 6, 7, 8, 9, 10, 11), else 0.
int IsVideoKind(int kind);
// 1 for the audio-only kinds (1, 12, 14, 19), else 0.
int IsAudioOnlyKind(int kind);
// The kind of an ".mpg" file from its first bytes (fewer than 16: kind 3).
int MpgKindFromHeader(const std::uint8_t* bytes, std::size_t size);
