// The entry points of the MP3 encoder library "mp3_enc.so" beside the
// program, as the conversion job calls them: plain C functions in the
// classic stream-encoder style (init, encode chunks, deinit, close, tag).
// Both sides of this interface are ours; the layout of the configuration
// block is fixed (331 bytes, packed, little-endian fields) and checked below.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

using BE_ERR = std::uint32_t;
using HBE_STREAM = std::uintptr_t;

inline constexpr BE_ERR BE_ERR_SUCCESSFUL = 0x00000000;
inline constexpr BE_ERR BE_ERR_INVALID_FORMAT = 0x00000001;
inline constexpr BE_ERR BE_ERR_INVALID_FORMAT_PARAMETERS = 0x00000002;
inline constexpr BE_ERR BE_ERR_NO_MORE_HANDLES = 0x00000003;
inline constexpr BE_ERR BE_ERR_INVALID_HANDLE = 0x00000004;
inline constexpr BE_ERR BE_ERR_BUFFER_TOO_SMALL = 0x00000005;

// dwConfig: the LAME layout of the configuration block.
inline constexpr std::uint32_t BE_CONFIG_LAME = 256;

// nMode values.
inline constexpr std::int32_t BE_MP3_MODE_STEREO = 0;
inline constexpr std::int32_t BE_MP3_MODE_JSTEREO = 1;
inline constexpr std::int32_t BE_MP3_MODE_DUALCHANNEL = 2;
inline constexpr std::int32_t BE_MP3_MODE_MONO = 3;

// nPreset value the conversion job sets (a quality hint; see the adapter).
inline constexpr std::int32_t LQP_R3MIX = 4;

#pragma pack(push, 1)
// Offsets from the start of the block:
//   0 dwConfig            4 dwStructVersion     8 dwStructSize
//  12 dwSampleRate       16 dwReSampleRate     20 nMode
//  24 dwBitrate          28 dwMaxBitrate       32 nPreset
//  36 dwMpegVersion      40 dwPsyModel         44 dwEmphasis
//  48 bPrivate           52 bCRC               56 bCopyright
//  60 bOriginal          64 bWriteVBRHeader    68 bEnableVBR
//  72 nVBRQuality        76 dwVbrAbr_bps       80 nVbrMethod
//  84 bNoRes             88 bStrictIso         92 nQuality (u16)
//  94 btReserved[237]   331 end
struct BE_CONFIG_LHV1 {
    std::uint32_t dwStructVersion;
    std::uint32_t dwStructSize;
    std::uint32_t dwSampleRate;
    std::uint32_t dwReSampleRate;
    std::int32_t nMode;
    std::uint32_t dwBitrate;
    std::uint32_t dwMaxBitrate;
    std::int32_t nPreset;
    std::uint32_t dwMpegVersion;
    std::uint32_t dwPsyModel;
    std::uint32_t dwEmphasis;
    std::int32_t bPrivate;
    std::int32_t bCRC;
    std::int32_t bCopyright;
    std::int32_t bOriginal;
    std::int32_t bWriteVBRHeader;
    std::int32_t bEnableVBR;
    std::int32_t nVBRQuality;
    std::uint32_t dwVbrAbr_bps;
    std::int32_t nVbrMethod;
    std::int32_t bNoRes;
    std::int32_t bStrictIso;
    std::uint16_t nQuality;
    std::uint8_t btReserved[237];
};

struct BE_CONFIG {
    std::uint32_t dwConfig;
    BE_CONFIG_LHV1 LHV1;
};

struct BE_VERSION {
    std::uint8_t byDLLMajorVersion;
    std::uint8_t byDLLMinorVersion;
    std::uint8_t byMajorVersion;
    std::uint8_t byMinorVersion;
    std::uint8_t byDay;
    std::uint8_t byMonth;
    std::uint16_t wYear;
    char zHomepage[129];
    std::uint8_t byAlphaLevel;
    std::uint8_t byBetaLevel;
    std::uint8_t byMMXEnabled;
    std::uint8_t btReserved[125];
};
#pragma pack(pop)

static_assert(sizeof(BE_CONFIG) == 331);
static_assert(offsetof(BE_CONFIG, LHV1) == 4);
static_assert(offsetof(BE_CONFIG_LHV1, nMode) == 16);
static_assert(offsetof(BE_CONFIG_LHV1, bNoRes) == 80);
static_assert(offsetof(BE_CONFIG_LHV1, nQuality) == 88);

// Opens an encoder stream: *samples is the number of 16-bit samples (all
// channels, interleaved) one chunk takes, *bufferSize the output buffer a
// chunk needs.
using BeInitStreamFn = BE_ERR (*)(BE_CONFIG* config, std::uint32_t* samples, std::uint32_t* bufferSize,
                                  HBE_STREAM* stream);
// Encodes samples (16-bit, interleaved); *outBytes receives the bytes written to out.
using BeEncodeChunkFn = BE_ERR (*)(HBE_STREAM stream, std::uint32_t samples, const std::int16_t* in,
                                   std::uint8_t* out, std::uint32_t* outBytes);
// Flushes the encoder; out must hold the buffer size beInitStream gave.
using BeDeinitStreamFn = BE_ERR (*)(HBE_STREAM stream, std::uint8_t* out, std::uint32_t* outBytes);
// Releases the stream.
using BeCloseStreamFn = BE_ERR (*)(HBE_STREAM stream);
using BeVersionFn = void (*)(BE_VERSION* version);
// Writes the header frame of the stream last flushed into the file (UTF-8 path).
using BeWriteVBRHeaderFn = BE_ERR (*)(const char* mp3Path);
// Writes the stream's Info/LAME header frame into the file (UTF-8 path) and
// releases the stream: no beCloseStream follows.
using BeWriteInfoTagFn = BE_ERR (*)(HBE_STREAM stream, const char* mp3Path);

}  // extern "C"

namespace mp3enc {
inline constexpr const char* kLibraryName = "mp3_enc.so";
inline constexpr const char* kInitStream = "beInitStream";
inline constexpr const char* kEncodeChunk = "beEncodeChunk";
inline constexpr const char* kDeinitStream = "beDeinitStream";
inline constexpr const char* kCloseStream = "beCloseStream";
inline constexpr const char* kVersion = "beVersion";
inline constexpr const char* kWriteVBRHeader = "beWriteVBRHeader";
inline constexpr const char* kWriteInfoTag = "beWriteInfoTag";
}  // namespace mp3enc
