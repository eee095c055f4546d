/*
 * Manages the lifetime of AM_MEDIA_TYPE values and converts them to and from a flat byte block.
 * Format blocks are allocated and freed with CoTaskMemAlloc and CoTaskMemFree throughout.
 * CopyMediaType is the deep copy that CreateMediaType and CMediaType::Set both build on, and
 * FreeMediaType is its counterpart. MakeAudioType and MakeRgbVideoType serialize a format header
 * with ByteWriter and attach it with SetFormat. MediaTypeToBlock writes the 72-byte image and then
 * the format bytes; MediaTypeFromBlock checks the sizes before it attaches a format.
 */
#include "platform/dshow/MediaType.h"

#include <cstring>

#include "platform/com/ComApi.h"
#include "platform/dshow/MediaGuids.h"

void FreeMediaType(AM_MEDIA_TYPE& mt) {
    // Frees the block when either field is set, so a stray pointer with a zero size, or a size
    // with no pointer, still leaves both fields cleared.
    if (mt.cbFormat != 0 || mt.pbFormat) {
        CoTaskMemFree(mt.pbFormat);
        mt.cbFormat = 0;
        mt.pbFormat = nullptr;
    }
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

// A failed call returns E_OUTOFMEMORY with dst holding src's fields, cbFormat 0 and pbFormat null.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src) {
    if (!dst || !src) return E_POINTER;
    *dst = *src;
    if (src->cbFormat != 0 && src->pbFormat) {
        dst->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src->cbFormat));
        if (!dst->pbFormat) {
            dst->cbFormat = 0;
            return E_OUTOFMEMORY;
        }
        std::memcpy(dst->pbFormat, src->pbFormat, src->cbFormat);
    } else {
        // A zero size or a null pointer is normalized to both being empty, so FreeMediaType on dst
        // never frees src's memory.
        dst->cbFormat = 0;
        dst->pbFormat = nullptr;
    }
    // The copy holds its own reference on pUnk, which FreeMediaType later releases.
    if (dst->pUnk) dst->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src) {
    auto* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt) return nullptr;
    if (!src) {
        *pmt = AM_MEDIA_TYPE{};
        return pmt;
    }
    if (FAILED(CopyMediaType(pmt, src))) {
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

bool MediaTypesEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    if (a.majortype != b.majortype || a.subtype != b.subtype || a.formattype != b.formattype) return false;
    if (a.cbFormat != b.cbFormat) return false;
    // Two types with cbFormat 0 are equal whatever their pointers hold; when the sizes are
    // nonzero, a null pointer equals only another null.
    if (a.cbFormat == 0) return true;
    if (!a.pbFormat || !b.pbFormat) return a.pbFormat == b.pbFormat;
    return std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0;
}

CMediaType::CMediaType() { InitMediaType(); }

CMediaType::CMediaType(const GUID* majorType) {
    InitMediaType();
    if (majorType) majortype = *majorType;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& mt) {
    InitMediaType();
    Set(mt);
}

// The AM_MEDIA_TYPE base is value-initialized, and InitMediaType then sets the defaults before Set
// copies.
CMediaType::CMediaType(const CMediaType& mt) : AM_MEDIA_TYPE() {
    InitMediaType();
    Set(mt);
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& mt) {
    Set(mt);
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& mt) {
    Set(mt);
    return *this;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& mt) {
    // Self-assignment returns at once; otherwise FreeMediaType would free the block that is about
    // to be copied.
    if (&mt == static_cast<AM_MEDIA_TYPE*>(this)) return S_OK;
    // Copying into a temporary first means that a failed allocation leaves this object unchanged.
    AM_MEDIA_TYPE copy{};
    HRESULT hr = CopyMediaType(&copy, &mt);
    if (FAILED(hr)) return hr;
    FreeMediaType(*this);
    // Assigns only the AM_MEDIA_TYPE part, which takes over the copy's format block and its pUnk
    // reference.
    static_cast<AM_MEDIA_TYPE&>(*this) = copy;
    return S_OK;
}

void CMediaType::InitMediaType() {
    majortype = GUID_NULL;
    subtype = GUID_NULL;
    formattype = GUID_NULL;
    bFixedSizeSamples = TRUE;
    bTemporalCompression = FALSE;
    lSampleSize = 1;
    pUnk = nullptr;
    cbFormat = 0;
    pbFormat = nullptr;
}

void CMediaType::SetSampleSize(ULONG size) {
    // A size of 0 marks the samples as variable-size; lSampleSize keeps its old value, and
    // GetSampleSize then reports 0.
    if (size == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = size;
    }
}

bool CMediaType::SetFormat(const BYTE* format, ULONG length) {
    // A zero length or a null pointer clears the format and counts as success.
    if (length == 0 || !format) {
        ResetFormatBuffer();
        return true;
    }
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!p) return false;
    std::memcpy(p, format, length);
    // The old block is freed only after the new copy exists, so a failure keeps the previous
    // format.
    CoTaskMemFree(pbFormat);
    pbFormat = p;
    cbFormat = length;
    return true;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    if (length == 0) return nullptr;
    // When the size already matches, the existing block is zeroed and reused with no new
    // allocation.
    if (cbFormat == length && pbFormat) {
        std::memset(pbFormat, 0, length);
        return pbFormat;
    }
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!p) return nullptr;
    std::memset(p, 0, length);
    CoTaskMemFree(pbFormat);
    pbFormat = p;
    cbFormat = length;
    return p;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    if (length == 0) return nullptr;
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!p) return nullptr;
    std::memset(p, 0, length);
    // Keeps as many old bytes as fit. Growing 40 to 60 keeps all 40 and zeroes the last 20;
    // shrinking 60 to 40 keeps the first 40.
    if (pbFormat) std::memcpy(p, pbFormat, std::min(length, cbFormat));
    CoTaskMemFree(pbFormat);
    pbFormat = p;
    cbFormat = length;
    return p;
}

void CMediaType::ResetFormatBuffer() {
    CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

bool CMediaType::MatchesPartial(const CMediaType* partial) const {
    // A GUID_NULL in the partial type acts as a wildcard; format size and bytes are compared only
    // when the partial type names a format type.
    if (partial->majortype != GUID_NULL && partial->majortype != majortype) return false;
    if (partial->subtype != GUID_NULL && partial->subtype != subtype) return false;
    if (partial->formattype != GUID_NULL) {
        if (partial->formattype != formattype) return false;
        if (partial->cbFormat != cbFormat) return false;
        if (cbFormat && std::memcmp(partial->pbFormat, pbFormat, cbFormat) != 0) return false;
    }
    return true;
}

// Even one GUID_NULL among the three makes the type partial.
bool CMediaType::IsPartiallySpecified() const {
    return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}

CMediaType MakeAudioType(const WAVEFORMATEX& wfx) {
    CMediaType mt;
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = FourCCMap(wfx.wFormatTag);
    mt.bFixedSizeSamples = TRUE;
    mt.bTemporalCompression = FALSE;
    mt.lSampleSize = wfx.nBlockAlign;
    mt.formattype = FORMAT_WaveFormatEx;
    ByteWriter w;
    WAVEFORMATEX plain = wfx;
    // Clearing cbSize leaves only the fixed WAVEFORMATEX fields in the written format.
    plain.cbSize = 0;
    WriteWaveFormat(w, plain);
    mt.SetFormat(w.Data());
    return mt;
}

CMediaType MakeRgbVideoType(LONG width, LONG height, WORD bitCount, REFERENCE_TIME avgTimePerFrame) {
    CMediaType mt;
    mt.majortype = MEDIATYPE_Video;
    switch (bitCount) {
        case 32: mt.subtype = MEDIASUBTYPE_RGB32; break;
        case 24: mt.subtype = MEDIASUBTYPE_RGB24; break;
        case 16: mt.subtype = MEDIASUBTYPE_RGB565; break;
        // Any bit count other than 32, 24 or 16 falls through to RGB8.
        default: mt.subtype = MEDIASUBTYPE_RGB8; break;
    }
    mt.formattype = FORMAT_VideoInfo;
    VIDEOINFOHEADER vih;
    vih.AvgTimePerFrame = avgTimePerFrame;
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biBitCount = bitCount;
    vih.bmiHeader.biSizeImage = DibImageSize(vih.bmiHeader);
    // Skipped when avgTimePerFrame is 0 or negative, which avoids a division by zero. The 64-bit
    // product keeps large images from overflowing. Example: a 1000-byte image at UNITS/25 per
    // frame gives 1000*8*25 = 200000.
    if (avgTimePerFrame > 0)
        vih.dwBitRate = static_cast<DWORD>(std::uint64_t(vih.bmiHeader.biSizeImage) * 8 * UNITS / avgTimePerFrame);
    ByteWriter w;
    WriteVideoInfoHeader(w, vih);
    mt.SetFormat(w.Data());
    // The image size becomes the fixed sample size; a size of 0 would turn the type into a
    // variable-size one.
    mt.SetSampleSize(vih.bmiHeader.biSizeImage);
    return mt;
}

std::optional<WAVEFORMATEX> WaveFormatOf(const AM_MEDIA_TYPE& mt) {
    if (mt.formattype != FORMAT_WaveFormatEx) return std::nullopt;
    return WaveFormatFromBlock(FormatBytes(mt));
}

void WriteMediaTypeImage(ByteWriter& w, const AM_MEDIA_TYPE& mt) {
    // Field order and widths give 16+16+4+4+4+16+4+4+4 = 72 bytes, with cbFormat at offset 64.
    w.Guid(mt.majortype).Guid(mt.subtype);
    w.U32(static_cast<std::uint32_t>(mt.bFixedSizeSamples)).U32(static_cast<std::uint32_t>(mt.bTemporalCompression));
    w.U32(mt.lSampleSize).Guid(mt.formattype);
    w.U32(0);  // pUnk
    w.U32(mt.cbFormat);
    w.U32(0);  // pbFormat
}

MediaTypeImage ReadMediaTypeImage(ByteReader& r) {
    MediaTypeImage img;
    img.majortype = r.Guid();
    img.subtype = r.Guid();
    img.bFixedSizeSamples = static_cast<BOOL>(r.U32());
    img.bTemporalCompression = static_cast<BOOL>(r.U32());
    img.lSampleSize = r.U32();
    img.formattype = r.Guid();
    // Skips the 4-byte pUnk slot; the later Skip jumps the pbFormat slot, so no pointer value from
    // the bytes is ever used.
    r.Skip(4);
    img.cbFormat = r.U32();
    r.Skip(4);
    return img;
}

std::vector<std::uint8_t> MediaTypeToBlock(const AM_MEDIA_TYPE& mt) {
    ByteWriter w(kMediaTypeImageSize + mt.cbFormat);
    auto format = FormatBytes(mt);
    AM_MEDIA_TYPE shown = mt;
    // The image states the size of the bytes actually appended, so a null pbFormat with a nonzero
    // cbFormat is written as 0.
    shown.cbFormat = static_cast<ULONG>(format.size());
    WriteMediaTypeImage(w, shown);
    w.Bytes(format);
    return w.Take();
}

bool MediaTypeToBlock(const AM_MEDIA_TYPE& mt, std::span<std::uint8_t> out) {
    auto block = MediaTypeToBlock(mt);
    if (block.size() > out.size()) return false;
    std::memcpy(out.data(), block.data(), block.size());
    // Zero-fills the rest of the buffer after the block.
    std::memset(out.data() + block.size(), 0, out.size() - block.size());
    return true;
}

std::optional<CMediaType> MediaTypeFromBlock(std::span<const std::uint8_t> block, std::size_t maxFormat) {
    if (block.size() < kMediaTypeImageSize) return std::nullopt;
    ByteReader r(block);
    MediaTypeImage img = ReadMediaTypeImage(r);
    // Rejects a cbFormat over maxFormat or beyond the bytes after the image. For example, an
    // 80-byte block leaves 8 format bytes, so a cbFormat of 10 fails.
    if (!r.Ok() || img.cbFormat > maxFormat || img.cbFormat > block.size() - kMediaTypeImageSize) return std::nullopt;
    CMediaType mt;
    mt.majortype = img.majortype;
    mt.subtype = img.subtype;
    mt.bFixedSizeSamples = img.bFixedSizeSamples;
    mt.bTemporalCompression = img.bTemporalCompression;
    mt.lSampleSize = img.lSampleSize;
    mt.formattype = img.formattype;
    // pUnk stays null from InitMediaType; only the checked span of format bytes is copied in.
    if (img.cbFormat > 0 && !mt.SetFormat(block.subspan(kMediaTypeImageSize, img.cbFormat))) return std::nullopt;
    return mt;
}
