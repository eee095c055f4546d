// Media major types, subtypes, format types and time formats with the
// platform's GUID values, which media types stored in files and sent over
// the network carry.
#pragma once
#include <cstdint>

#include "platform/base/Guid.h"

// The subtype of a FOURCC or a WAVE format tag: {XXXXXXXX-0000-0010-8000-00AA00389B71}.
constexpr GUID FourCCMap(std::uint32_t fourcc) {
    // Only Data1 varies between FourCCMap GUIDs, and IsFourCCSubtype depends on that.
    return MakeGuid(fourcc, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
}
// The first character lands in bits 0-7 and the last in bits 24-31. The uint8_t casts stop
// characters above 127 from sign-extending into higher bytes.
constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}
// True for a subtype of the FOURCC pattern; *fourcc receives its first 32 bits.
bool IsFourCCSubtype(const GUID& subtype, std::uint32_t* fourcc = nullptr);

// Major types.
inline constexpr GUID MEDIATYPE_Video = FourCCMap(MakeFourCC('v', 'i', 'd', 's'));
// Major types built this way also pass IsFourCCSubtype, which does not tell major types from
// subtypes.
inline constexpr GUID MEDIATYPE_Audio = FourCCMap(MakeFourCC('a', 'u', 'd', 's'));
inline constexpr GUID MEDIATYPE_Text = FourCCMap(MakeFourCC('t', 'x', 't', 's'));
inline constexpr GUID MEDIATYPE_Midi = FourCCMap(MakeFourCC('m', 'i', 'd', 's'));
// Its tail differs from the FourCC pattern, so IsFourCCSubtype returns false for it.
inline constexpr GUID MEDIATYPE_Stream = MakeGuid(0xE436EB83, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
inline constexpr GUID MEDIATYPE_Interleaved = FourCCMap(MakeFourCC('i', 'a', 'v', 's'));

// Audio subtypes (WAVE format tags).
inline constexpr GUID MEDIASUBTYPE_PCM = FourCCMap(0x0001);
// The wave tag sits in Data1, so IsFourCCSubtype on this subtype yields 3, the value of
// WAVE_FORMAT_IEEE_FLOAT.
inline constexpr GUID MEDIASUBTYPE_IEEE_FLOAT = FourCCMap(0x0003);
inline constexpr GUID MEDIASUBTYPE_MPEG1AudioPayload = FourCCMap(0x0050);
inline constexpr GUID MEDIASUBTYPE_MP3 = FourCCMap(0x0055);
inline constexpr GUID MEDIASUBTYPE_WMAudioV2 = FourCCMap(0x0161);

// Uncompressed video subtypes.
inline constexpr GUID MEDIASUBTYPE_RGB1 = MakeGuid(0xE436EB78, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
// The RGB subtypes share MEDIATYPE_Stream's tail and differ only in consecutive Data1 values. They
// lie outside the FourCC pattern, so IsFourCCSubtype rejects them.
inline constexpr GUID MEDIASUBTYPE_RGB4 = MakeGuid(0xE436EB79, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
inline constexpr GUID MEDIASUBTYPE_RGB8 = MakeGuid(0xE436EB7A, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
inline constexpr GUID MEDIASUBTYPE_RGB565 = MakeGuid(0xE436EB7B, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
inline constexpr GUID MEDIASUBTYPE_RGB555 = MakeGuid(0xE436EB7C, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
inline constexpr GUID MEDIASUBTYPE_RGB24 = MakeGuid(0xE436EB7D, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
inline constexpr GUID MEDIASUBTYPE_RGB32 = MakeGuid(0xE436EB7E, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
// For these, IsFourCCSubtype returns exactly the MakeFourCC value of the four letters.
inline constexpr GUID MEDIASUBTYPE_YUY2 = FourCCMap(MakeFourCC('Y', 'U', 'Y', '2'));
inline constexpr GUID MEDIASUBTYPE_UYVY = FourCCMap(MakeFourCC('U', 'Y', 'V', 'Y'));
inline constexpr GUID MEDIASUBTYPE_YV12 = FourCCMap(MakeFourCC('Y', 'V', '1', '2'));
inline constexpr GUID MEDIASUBTYPE_I420 = FourCCMap(MakeFourCC('I', '4', '2', '0'));
inline constexpr GUID MEDIASUBTYPE_MJPG = FourCCMap(MakeFourCC('M', 'J', 'P', 'G'));
// Compressed video subtypes the senders and converters name.
inline constexpr GUID MEDIASUBTYPE_MP42 = FourCCMap(MakeFourCC('M', 'P', '4', '2'));
inline constexpr GUID MEDIASUBTYPE_MP43 = FourCCMap(MakeFourCC('M', 'P', '4', '3'));
inline constexpr GUID MEDIASUBTYPE_DIV3 = FourCCMap(MakeFourCC('D', 'I', 'V', '3'));
// MakeFourCC is case-sensitive, so lowercase codes give Data1 values distinct from their uppercase
// spellings.
inline constexpr GUID MEDIASUBTYPE_div4 = FourCCMap(MakeFourCC('d', 'i', 'v', '4'));
inline constexpr GUID MEDIASUBTYPE_WMV2 = FourCCMap(MakeFourCC('W', 'M', 'V', '2'));

// Stream subtypes.
inline constexpr GUID MEDIASUBTYPE_Avi = MakeGuid(0xE436EB88, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
// The Avi and WAVE subtypes belong to the same family as the RGB subtypes, while Asf has a tail of
// its own.
inline constexpr GUID MEDIASUBTYPE_WAVE = MakeGuid(0xE436EB8B, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
inline constexpr GUID MEDIASUBTYPE_Asf = MakeGuid(0x3DB80F90, 0x9412, 0x11D1, 0xAD, 0xED, 0x00, 0x00, 0xF8, 0x75, 0x4B, 0x99);

// Format types.
inline constexpr GUID FORMAT_None = MakeGuid(0x0F6417D6, 0xC318, 0x11D0, 0xA4, 0x3F, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96);
// BitmapHeaderOffset and BitmapHeaderFromBlock select the header offset by comparing against these
// format GUIDs.
inline constexpr GUID FORMAT_VideoInfo = MakeGuid(0x05589F80, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
inline constexpr GUID FORMAT_WaveFormatEx = MakeGuid(0x05589F81, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
inline constexpr GUID FORMAT_MPEGVideo = MakeGuid(0x05589F82, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
inline constexpr GUID FORMAT_VideoInfo2 = MakeGuid(0xF72A76A0, 0xEB0A, 0x11D0, 0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA);
inline constexpr GUID FORMAT_MPEG2Video = MakeGuid(0xE06D80E3, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);

// Time formats of IMediaSeeking.
inline constexpr GUID TIME_FORMAT_NONE = GUID_NULL;
// The frame, byte, sample and media-time formats share one tail and differ only in Data1.
inline constexpr GUID TIME_FORMAT_FRAME = MakeGuid(0x7B785570, 0x8C82, 0x11CF, 0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6);
inline constexpr GUID TIME_FORMAT_BYTE = MakeGuid(0x7B785571, 0x8C82, 0x11CF, 0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6);
inline constexpr GUID TIME_FORMAT_SAMPLE = MakeGuid(0x7B785572, 0x8C82, 0x11CF, 0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6);
inline constexpr GUID TIME_FORMAT_MEDIA_TIME = MakeGuid(0x7B785574, 0x8C82, 0x11CF, 0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6);

// Pin categories of capture filters.
inline constexpr GUID PIN_CATEGORY_CAPTURE = MakeGuid(0xFB6C4281, 0x0353, 0x11D1, 0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA);
// The two categories differ only in Data1, and IsFourCCSubtype rejects both.
inline constexpr GUID PIN_CATEGORY_PREVIEW = MakeGuid(0xFB6C4282, 0x0353, 0x11D1, 0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA);
