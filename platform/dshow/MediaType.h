// AM_MEDIA_TYPE, its owning wrapper CMediaType, the helper functions with
// their usual names, and the 72-byte 32-bit image of AM_MEDIA_TYPE that files
// and datagrams carry (pointer fields written as 0), followed by the format.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/Bytes.h"
#include "platform/com/Unknown.h"
#include "platform/dshow/MediaFormats.h"

// Format blocks are allocated with CoTaskMemAlloc, so any module may free
// a media type that another module filled.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;
};

// Frees the format block and releases pUnk (the structure itself stays).
void FreeMediaType(AM_MEDIA_TYPE& mt);
// Frees a media type allocated with CreateMediaType (null does nothing).
void DeleteMediaType(AM_MEDIA_TYPE* pmt);
// A deep copy on the task heap; null when out of memory.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src);
// Deep copy into dst (dst's previous content is not freed).
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src);
// Same types: major, sub and format type, format size and bytes.
bool MediaTypesEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);
// The format bytes as a span (empty when there are none).
inline std::span<const std::uint8_t> FormatBytes(const AM_MEDIA_TYPE& mt) {
    if (!mt.pbFormat || mt.cbFormat == 0) return {};
    return {mt.pbFormat, mt.cbFormat};
}

class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    explicit CMediaType(const GUID* majorType);
    CMediaType(const AM_MEDIA_TYPE& mt);
    CMediaType(const CMediaType& mt);
    ~CMediaType();
    CMediaType& operator=(const AM_MEDIA_TYPE& mt);
    CMediaType& operator=(const CMediaType& mt);
    bool operator==(const CMediaType& o) const { return MediaTypesEqual(*this, o); }
    bool operator!=(const CMediaType& o) const { return !(*this == o); }

    HRESULT Set(const AM_MEDIA_TYPE& mt);
    bool IsValid() const { return majortype != GUID_NULL; }
    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* type) { majortype = *type; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* type) { subtype = *type; }
    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* type) { formattype = *type; }
    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    BOOL IsTemporalCompressed() const { return bTemporalCompression; }
    ULONG GetSampleSize() const { return bFixedSizeSamples ? lSampleSize : 0; }
    void SetSampleSize(ULONG size);
    void SetVariableSize() { bFixedSizeSamples = FALSE; }
    void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }
    ULONG FormatLength() const { return cbFormat; }
    BYTE* Format() const { return pbFormat; }
    // Replaces the format block with a copy of the bytes.
    bool SetFormat(const BYTE* format, ULONG length);
    bool SetFormat(std::span<const std::uint8_t> format) { return SetFormat(format.data(), static_cast<ULONG>(format.size())); }
    // Makes the format block length bytes long (new bytes zero); null on failure.
    BYTE* AllocFormatBuffer(ULONG length);
    BYTE* ReallocFormatBuffer(ULONG length);
    void ResetFormatBuffer();
    void InitMediaType();
    // True when every non-null GUID of the partial type matches this type.
    bool MatchesPartial(const CMediaType* partial) const;
    bool IsPartiallySpecified() const;
};

// An audio type for a WAVEFORMATEX: MEDIATYPE_Audio, the format tag's
// subtype, fixed-size samples of nBlockAlign bytes, FORMAT_WaveFormatEx and
// the 18-byte format.
CMediaType MakeAudioType(const WAVEFORMATEX& wfx);
// An RGB video type with a VIDEOINFOHEADER (bitCount 24 or 32; others give RGB565/RGB8 as the count says).
CMediaType MakeRgbVideoType(LONG width, LONG height, WORD bitCount, REFERENCE_TIME avgTimePerFrame);
// The WAVEFORMATEX of an audio type's format block.
std::optional<WAVEFORMATEX> WaveFormatOf(const AM_MEDIA_TYPE& mt);

// The 72-byte image of AM_MEDIA_TYPE as a 32-bit program lays it out.
constexpr std::size_t kMediaTypeImageSize = 72;
constexpr std::size_t kMediaTypeCbFormatOffset = 64;

// Writes the 72-byte image (pUnk and pbFormat written as 0).
void WriteMediaTypeImage(ByteWriter& w, const AM_MEDIA_TYPE& mt);
// Reads the 72-byte image: every field but the pointers; cbFormat as stored,
// pbFormat null (the caller attaches the format it has checked).
struct MediaTypeImage {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples = FALSE;
    BOOL bTemporalCompression = FALSE;
    ULONG lSampleSize = 0;
    GUID formattype;
    ULONG cbFormat = 0;
};
MediaTypeImage ReadMediaTypeImage(ByteReader& r);

// The image followed by the format bytes (the MediaTypeBlock layout).
std::vector<std::uint8_t> MediaTypeToBlock(const AM_MEDIA_TYPE& mt);
// Writes the block into a fixed buffer, zero-filled behind it; false (and
// nothing written) when the type and its format do not fit.
bool MediaTypeToBlock(const AM_MEDIA_TYPE& mt, std::span<std::uint8_t> out);
// Parses a block: the image and cbFormat format bytes from offset 72. Fails
// when the bytes are too few for the image or for the stated format, or when
// cbFormat exceeds maxFormat.
std::optional<CMediaType> MediaTypeFromBlock(std::span<const std::uint8_t> block, std::size_t maxFormat = 0x10000);
