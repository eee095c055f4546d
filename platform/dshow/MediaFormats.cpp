/*
 * Converts wave, bitmap and video header structures to and from little-endian field-by-field byte
 * images through ByteWriter and ByteReader. It also pulls headers out of raw format blocks and
 * derives PCM and DIB sizes. Each Read function consumes fields in the same order its Write
 * counterpart emits them, so the two must change together.
 */
#include "platform/dshow/MediaFormats.h"

#include <cstdlib>

#include "platform/dshow/MediaGuids.h"

std::optional<std::size_t> BitmapHeaderOffset(const GUID& formatType) {
    // MPEG1VIDEOINFO and MPEG2VIDEOINFO start with VIDEOINFOHEADER and VIDEOINFOHEADER2, so they
    // share those offsets.
    if (formatType == FORMAT_VideoInfo || formatType == FORMAT_MPEGVideo) return offsetof(VIDEOINFOHEADER, bmiHeader);
    if (formatType == FORMAT_VideoInfo2 || formatType == FORMAT_MPEG2Video) return offsetof(VIDEOINFOHEADER2, bmiHeader);
    return std::nullopt;
}

void WriteWaveFormat(ByteWriter& w, const WAVEFORMATEX& wfx) {
    // The image is 2+2+4+4+2+2+2 = 18 bytes, the same as kWaveFormatExSize.
    w.U16(wfx.wFormatTag).U16(wfx.nChannels).U32(wfx.nSamplesPerSec).U32(wfx.nAvgBytesPerSec);
    w.U16(wfx.nBlockAlign).U16(wfx.wBitsPerSample).U16(wfx.cbSize);
}

WAVEFORMATEX ReadWaveFormat(ByteReader& r) {
    WAVEFORMATEX wfx;
    wfx.wFormatTag = r.U16();
    wfx.nChannels = r.U16();
    wfx.nSamplesPerSec = r.U32();
    wfx.nAvgBytesPerSec = r.U32();
    wfx.nBlockAlign = r.U16();
    wfx.wBitsPerSample = r.U16();
    wfx.cbSize = r.U16();
    return wfx;
}

void WriteBitmapInfoHeader(ByteWriter& w, const BITMAPINFOHEADER& b) {
    // The image is 40 bytes, matching kBitmapInfoHeaderSize.
    w.U32(b.biSize).I32(b.biWidth).I32(b.biHeight).U16(b.biPlanes).U16(b.biBitCount).U32(b.biCompression);
    w.U32(b.biSizeImage).I32(b.biXPelsPerMeter).I32(b.biYPelsPerMeter).U32(b.biClrUsed).U32(b.biClrImportant);
}

BITMAPINFOHEADER ReadBitmapInfoHeader(ByteReader& r) {
    BITMAPINFOHEADER b;
    b.biSize = r.U32();
    b.biWidth = r.I32();
    b.biHeight = r.I32();
    b.biPlanes = r.U16();
    b.biBitCount = r.U16();
    b.biCompression = r.U32();
    b.biSizeImage = r.U32();
    b.biXPelsPerMeter = r.I32();
    b.biYPelsPerMeter = r.I32();
    b.biClrUsed = r.U32();
    b.biClrImportant = r.U32();
    return b;
}

// Each rectangle is 16 bytes, in the order left, top, right, bottom.
static void WriteRect(ByteWriter& w, const RECT& rc) { w.I32(rc.left).I32(rc.top).I32(rc.right).I32(rc.bottom); }
static RECT ReadRect(ByteReader& r) {
    RECT rc;
    rc.left = r.I32();
    rc.top = r.I32();
    rc.right = r.I32();
    rc.bottom = r.I32();
    return rc;
}

void WriteVideoInfoHeader(ByteWriter& w, const VIDEOINFOHEADER& v) {
    // The image is 16+16+4+4+8+40 = 88 bytes, the same as sizeof(VIDEOINFOHEADER).
    WriteRect(w, v.rcSource);
    WriteRect(w, v.rcTarget);
    w.U32(v.dwBitRate).U32(v.dwBitErrorRate).I64(v.AvgTimePerFrame);
    WriteBitmapInfoHeader(w, v.bmiHeader);
}

VIDEOINFOHEADER ReadVideoInfoHeader(ByteReader& r) {
    VIDEOINFOHEADER v;
    v.rcSource = ReadRect(r);
    v.rcTarget = ReadRect(r);
    v.dwBitRate = r.U32();
    v.dwBitErrorRate = r.U32();
    v.AvgTimePerFrame = r.I64();
    v.bmiHeader = ReadBitmapInfoHeader(r);
    return v;
}

std::optional<WAVEFORMATEX> WaveFormatFromBlock(std::span<const std::uint8_t> block) {
    if (block.size() < 16) return std::nullopt;
    // The reader sees at most 18 bytes, so any extension bytes after cbSize are ignored.
    ByteReader r(block.first(std::min<std::size_t>(block.size(), kWaveFormatExSize)));
    WAVEFORMATEX wfx = ReadWaveFormat(r);
    // For a 16- or 17-byte block, whatever the reader yields for the missing cbSize bytes is
    // replaced by 0.
    if (block.size() < kWaveFormatExSize) wfx.cbSize = 0;
    return wfx;
}

std::optional<BITMAPINFOHEADER> BitmapHeaderFromBlock(const GUID& formatType, std::span<const std::uint8_t> block) {
    auto offset = BitmapHeaderOffset(formatType);
    // The block must reach past the whole header. FORMAT_VideoInfo2 needs 72 + 40 = 112 bytes.
    if (!offset || block.size() < *offset + kBitmapInfoHeaderSize) return std::nullopt;
    ByteReader r(block.subspan(*offset, kBitmapInfoHeaderSize));
    return ReadBitmapInfoHeader(r);
}

WAVEFORMATEX MakePcmWaveFormat(DWORD samplesPerSec, WORD channels, WORD bitsPerSample) {
    WAVEFORMATEX wfx;
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = samplesPerSec;
    wfx.wBitsPerSample = bitsPerSample;
    // For 2 channels of 16 bits, the block align is 4, and at 44100 Hz the rate is 176400 bytes
    // per second. Integer division truncates, so 1 channel of 12 bits gives 1.
    wfx.nBlockAlign = static_cast<WORD>(channels * bitsPerSample / 8);
    wfx.nAvgBytesPerSec = wfx.nBlockAlign * samplesPerSec;
    wfx.cbSize = 0;
    return wfx;
}

DWORD DibImageSize(const BITMAPINFOHEADER& bih) {
    // Each row is rounded up to whole 32-bit units. A width of 33 at 24 bits gives (792 + 31) / 32
    // = 25 units, which is 100 bytes. abs() makes negative (top-down) dimensions count the same.
    const std::uint64_t stride = ((std::uint64_t(std::abs(bih.biWidth)) * bih.biBitCount + 31) / 32) * 4;
    // The product is formed in 64 bits and then narrowed to DWORD.
    return static_cast<DWORD>(stride * std::uint64_t(std::abs(bih.biHeight)));
}
