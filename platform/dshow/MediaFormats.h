// Format blocks of media types: WAVEFORMATEX, BITMAPINFOHEADER,
// VIDEOINFOHEADER(2) and the MPEG video infos. In memory a format block holds
// these structures with the platform's layout (checked below); in files and
// on the wire they are written field by field with the functions here.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "platform/base/Bytes.h"
#include "platform/base/WinStructs.h"
#include "platform/base/WinTypes.h"

// Time in 100-ns units.
using REFERENCE_TIME = std::int64_t;
constexpr REFERENCE_TIME UNITS = 10000000;   // per second
constexpr REFERENCE_TIME MILLISECONDS = 10000;  // per millisecond

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 3;

#pragma pack(push, 2)
struct WAVEFORMATEX {
    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");
constexpr std::size_t kWaveFormatExSize = 18;

constexpr std::size_t kBitmapInfoHeaderSize = 40;

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate = 0;
    DWORD dwBitErrorRate = 0;
    REFERENCE_TIME AvgTimePerFrame = 0;
    BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER) == 88 && offsetof(VIDEOINFOHEADER, bmiHeader) == 48);

struct VIDEOINFOHEADER2 {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate = 0;
    DWORD dwBitErrorRate = 0;
    REFERENCE_TIME AvgTimePerFrame = 0;
    DWORD dwInterlaceFlags = 0;
    DWORD dwCopyProtectFlags = 0;
    DWORD dwPictAspectRatioX = 0;
    DWORD dwPictAspectRatioY = 0;
    DWORD dwControlFlags = 0;
    DWORD dwReserved2 = 0;
    BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER2) == 112 && offsetof(VIDEOINFOHEADER2, bmiHeader) == 72);

struct MPEG1VIDEOINFO {
    VIDEOINFOHEADER hdr;
    DWORD dwStartTimeCode = 0;
    DWORD cbSequenceHeader = 0;
    BYTE bSequenceHeader[1] = {};
};

struct MPEG2VIDEOINFO {
    VIDEOINFOHEADER2 hdr;
    DWORD dwStartTimeCode = 0;
    DWORD cbSequenceHeader = 0;
    DWORD dwProfile = 0;
    DWORD dwLevel = 0;
    DWORD dwFlags = 0;
    DWORD dwSequenceHeader[1] = {};
};

// Offset of the BITMAPINFOHEADER inside a video format block, by format type:
// 48 for FORMAT_VideoInfo and FORMAT_MPEGVideo, 72 for FORMAT_VideoInfo2 and
// FORMAT_MPEG2Video; nullopt for any other format type.
std::optional<std::size_t> BitmapHeaderOffset(const GUID& formatType);

// Field-by-field images (little-endian).
void WriteWaveFormat(ByteWriter& w, const WAVEFORMATEX& wfx);
WAVEFORMATEX ReadWaveFormat(ByteReader& r);
void WriteBitmapInfoHeader(ByteWriter& w, const BITMAPINFOHEADER& bih);
BITMAPINFOHEADER ReadBitmapInfoHeader(ByteReader& r);
void WriteVideoInfoHeader(ByteWriter& w, const VIDEOINFOHEADER& vih);
VIDEOINFOHEADER ReadVideoInfoHeader(ByteReader& r);

// Reads a WAVEFORMATEX from a format block; nullopt when the block is shorter
// than 16 bytes (a block of 16 or 17 bytes gives cbSize 0).
std::optional<WAVEFORMATEX> WaveFormatFromBlock(std::span<const std::uint8_t> block);
// Reads the BITMAPINFOHEADER of a video format block of the given type.
std::optional<BITMAPINFOHEADER> BitmapHeaderFromBlock(const GUID& formatType, std::span<const std::uint8_t> block);

// A PCM format: block align = channels x bits / 8, bytes per second = align x rate.
WAVEFORMATEX MakePcmWaveFormat(DWORD samplesPerSec, WORD channels, WORD bitsPerSample);
// Bytes of one RGB frame of the header's size (rows padded to 4 bytes).
DWORD DibImageSize(const BITMAPINFOHEADER& bih);
