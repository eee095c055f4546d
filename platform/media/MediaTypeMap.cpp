/*
 * Translates between FFmpeg codec parameters and DirectShow media types, in both directions.
 * Codecs with a RIFF tag get a FourCC subtype. Other codecs get a private subtype whose first
 * field holds the AVCodecID, which CodecIdOfMediaType checks first so such types map back exactly.
 * Codec private data travels as the bytes that follow the VIDEOINFOHEADER or WAVEFORMATEX header.
 */
#include "platform/media/MediaTypeMap.h"

#include <cstring>


#include "platform/dshow/MediaGuids.h"

namespace avm {

namespace {

// {xxxxxxxx-4C58-4156-901A-5C336E21D407}: first 32 bits = AVCodecID.
constexpr GUID kPrivateBase = MakeGuid(0, 0x4C58, 0x4156, 0x90, 0x1A, 0x5C, 0x33, 0x6E, 0x21, 0xD4, 0x07);

bool IsPrivateSubtype(const GUID& g, AVCodecID* id) {
    // Zeroing Data1 lets all the remaining fields be compared with the private base in one step.
    GUID probe = g;
    probe.Data1 = 0;
    if (probe != kPrivateBase) return false;
    *id = static_cast<AVCodecID>(g.Data1);
    return true;
}

// The lists are null-terminated, as av_codec_get_id and av_codec_get_tag2 expect.
const AVCodecTag* const kVideoTags[] = {avformat_get_riff_video_tags(), nullptr};
const AVCodecTag* const kAudioTags[] = {avformat_get_riff_audio_tags(), nullptr};

// The container's tag when it names the same codec, else the usual one, else 0.
unsigned TagFor(const AVCodecParameters& par, const AVCodecTag* const* tags) {
    if (par.codec_tag && av_codec_get_id(tags, par.codec_tag) == par.codec_id) return par.codec_tag;
    unsigned tag = 0;
    if (av_codec_get_tag2(tags, par.codec_id, &tag)) return tag;
    return 0;
}

int BitsOfPcm(AVCodecID id) {
    const int bits = av_get_bits_per_sample(id);
    // av_get_bits_per_sample gives 0 for codecs it does not size, and 16 is used then.
    return bits > 0 ? bits : 16;
}

}  // namespace

GUID PrivateCodecSubtype(AVCodecID id) {
    GUID g = kPrivateBase;
    g.Data1 = static_cast<std::uint32_t>(id);
    return g;
}

std::optional<CMediaType> MediaTypeForStream(const AVCodecParameters& par, AVRational frameRate) {
    CMediaType mt;
    // Without a buffer, or with a size of zero or less, there is no extradata.
    const std::size_t extra = par.extradata && par.extradata_size > 0 ? static_cast<std::size_t>(par.extradata_size) : 0;
    if (par.codec_type == AVMEDIA_TYPE_VIDEO) {
        // The 16384 bound keeps biSizeImage in range: 16384 × 16384 × 3 = 805,306,368, which fits
        // a DWORD.
        if (par.width <= 0 || par.height <= 0 || par.width > 16384 || par.height > 16384) return std::nullopt;
        const unsigned tag = TagFor(par, kVideoTags);
        mt.majortype = MEDIATYPE_Video;
        // Codecs with no RIFF tag get the private subtype, and biCompression then carries the raw
        // codec id.
        mt.subtype = tag ? FourCCMap(tag) : PrivateCodecSubtype(par.codec_id);
        mt.formattype = FORMAT_VideoInfo;
        mt.bFixedSizeSamples = FALSE;
        mt.bTemporalCompression = TRUE;
        BYTE* block = mt.AllocFormatBuffer(static_cast<ULONG>(sizeof(VIDEOINFOHEADER) + extra));
        if (!block) return std::nullopt;
        VIDEOINFOHEADER vih{};
        vih.rcSource = RECT{0, 0, par.width, par.height};
        vih.rcTarget = vih.rcSource;
        vih.dwBitRate = static_cast<DWORD>(std::max<std::int64_t>(0, par.bit_rate));
        // AvgTimePerFrame is in 100 ns units: 25/1 gives 10,000,000 × 1 / 25 = 400,000, and
        // 30000/1001 gives about 333,667.
        if (frameRate.num > 0 && frameRate.den > 0) vih.AvgTimePerFrame = av_rescale(UNITS, frameRate.den, frameRate.num);
        // biSize counts the extradata, which is copied straight after the header, so readers find
        // its length from biSize.
        vih.bmiHeader.biSize = static_cast<DWORD>(kBitmapInfoHeaderSize + extra);
        vih.bmiHeader.biWidth = par.width;
        vih.bmiHeader.biHeight = par.height;
        vih.bmiHeader.biPlanes = 1;
        // 24 bits is assumed when the container gives no depth.
        vih.bmiHeader.biBitCount = static_cast<WORD>(par.bits_per_coded_sample > 0 ? par.bits_per_coded_sample : 24);
        vih.bmiHeader.biCompression = tag ? tag : static_cast<DWORD>(par.codec_id);
        vih.bmiHeader.biSizeImage = static_cast<DWORD>(par.width) * static_cast<DWORD>(par.height) * 3;
        std::memcpy(block, &vih, sizeof vih);
        if (extra) std::memcpy(block + sizeof vih, par.extradata, extra);
        return mt;
    }
    if (par.codec_type == AVMEDIA_TYPE_AUDIO) {
        const int channels = par.ch_layout.nb_channels;
        // nChannels and cbSize are 16-bit fields, so larger values are refused rather than
        // truncated.
        if (par.sample_rate <= 0 || channels <= 0 || channels > 0xFFFF || extra > 0xFFFF) return std::nullopt;
        unsigned tag = TagFor(par, kAudioTags);
        WAVEFORMATEX wfx{};
        wfx.nChannels = static_cast<WORD>(channels);
        wfx.nSamplesPerSec = static_cast<DWORD>(par.sample_rate);
        const bool plainPcm = par.codec_id == AV_CODEC_ID_PCM_U8 || par.codec_id == AV_CODEC_ID_PCM_S16LE ||
                              par.codec_id == AV_CODEC_ID_PCM_S24LE || par.codec_id == AV_CODEC_ID_PCM_S32LE;
        const bool floatPcm = par.codec_id == AV_CODEC_ID_PCM_F32LE || par.codec_id == AV_CODEC_ID_PCM_F64LE;
        if (plainPcm || floatPcm) {
            // Integer and float PCM get the standard tags whatever tag the container gave, and
            // their sizes are derived: 2 channels of 16 bits give nBlockAlign 4, and at 44100 Hz
            // nAvgBytesPerSec is 176,400.
            tag = plainPcm ? WAVE_FORMAT_PCM : WAVE_FORMAT_IEEE_FLOAT;
            wfx.wBitsPerSample = static_cast<WORD>(BitsOfPcm(par.codec_id));
            wfx.nBlockAlign = static_cast<WORD>(channels * wfx.wBitsPerSample / 8);
            wfx.nAvgBytesPerSec = wfx.nBlockAlign * wfx.nSamplesPerSec;
        } else {
            wfx.wBitsPerSample = static_cast<WORD>(par.bits_per_coded_sample);
            // Compressed audio takes the container's block alignment, or 1, and its bit rate in
            // bytes, so 128,000 bit/s gives 16,000.
            wfx.nBlockAlign = static_cast<WORD>(par.block_align > 0 ? par.block_align : 1);
            wfx.nAvgBytesPerSec = static_cast<DWORD>(std::max<std::int64_t>(0, par.bit_rate / 8));
        }
        wfx.wFormatTag = static_cast<WORD>(tag);
        // A tag above 0xFFFF cannot fit wFormatTag, so the type falls back to the private subtype
        // with wFormatTag 0 and no extradata.
        wfx.cbSize = static_cast<WORD>(tag > 0xFFFF ? 0 : extra);
        mt.majortype = MEDIATYPE_Audio;
        mt.subtype = (tag && tag <= 0xFFFF) ? FourCCMap(tag) : PrivateCodecSubtype(par.codec_id);
        if (tag > 0xFFFF) wfx.wFormatTag = 0;
        mt.formattype = FORMAT_WaveFormatEx;
        mt.bFixedSizeSamples = plainPcm || floatPcm;
        // Only PCM has fixed-size samples, one block per sample.
        mt.lSampleSize = mt.bFixedSizeSamples ? wfx.nBlockAlign : 0;
        BYTE* block = mt.AllocFormatBuffer(static_cast<ULONG>(kWaveFormatExSize + wfx.cbSize));
        if (!block) return std::nullopt;
        // The header is copied as kWaveFormatExSize bytes, and cbSize bytes of extradata follow
        // it.
        std::memcpy(block, &wfx, kWaveFormatExSize);
        if (wfx.cbSize) std::memcpy(block + kWaveFormatExSize, par.extradata, wfx.cbSize);
        return mt;
    }
    // Streams of any other kind get no media type.
    return std::nullopt;
}

AVCodecID CodecIdOfMediaType(const AM_MEDIA_TYPE& mt) {
    AVCodecID id = AV_CODEC_ID_NONE;
    // Private subtypes are checked first, since their first field is the codec id itself.
    if (IsPrivateSubtype(mt.subtype, &id)) return id;
    std::uint32_t fourcc = 0;
    if (mt.majortype == MEDIATYPE_Audio) {
        auto wfx = WaveFormatOf(mt);
        if (!wfx) return AV_CODEC_ID_NONE;
        if (wfx->wFormatTag == WAVE_FORMAT_PCM) {
            // Integer PCM is chosen by sample width; any other width, such as 20 bits, gives
            // AV_CODEC_ID_NONE.
            switch (wfx->wBitsPerSample) {
                case 8: return AV_CODEC_ID_PCM_U8;
                case 16: return AV_CODEC_ID_PCM_S16LE;
                case 24: return AV_CODEC_ID_PCM_S24LE;
                case 32: return AV_CODEC_ID_PCM_S32LE;
                default: return AV_CODEC_ID_NONE;
            }
        }
        if (wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
            return wfx->wBitsPerSample == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_PCM_F32LE;
        // A FourCC subtype takes precedence over wFormatTag.
        const unsigned tag = IsFourCCSubtype(mt.subtype, &fourcc) ? fourcc : wfx->wFormatTag;
        return av_codec_get_id(kAudioTags, tag);
    }
    if (mt.majortype == MEDIATYPE_Video) {
        // Video needs a FourCC subtype; the format block is not consulted.
        if (!IsFourCCSubtype(mt.subtype, &fourcc)) return AV_CODEC_ID_NONE;
        return av_codec_get_id(kVideoTags, fourcc);
    }
    return AV_CODEC_ID_NONE;
}

REFERENCE_TIME AvgTimePerFrameOf(const AM_MEDIA_TYPE& mt) {
    // In both VIDEOINFOHEADER and VIDEOINFOHEADER2, two 16-byte RECTs and two DWORDs precede
    // AvgTimePerFrame. It therefore sits at bytes 40 to 47, so the block must hold at least 48
    // bytes, and memcpy reads it without assuming alignment.
    if ((mt.formattype == FORMAT_VideoInfo || mt.formattype == FORMAT_VideoInfo2) && mt.cbFormat >= 48 && mt.pbFormat) {
        REFERENCE_TIME t = 0;
        std::memcpy(&t, mt.pbFormat + 40, sizeof t);
        return t;
    }
    return 0;
}

bool CodecParametersFromMediaType(const AM_MEDIA_TYPE& mt, AVCodecParameters* par) {
    const AVCodecID id = CodecIdOfMediaType(mt);
    if (id == AV_CODEC_ID_NONE) return false;
    // Old extradata is freed first, so par never keeps a stale block. A later failure leaves par
    // with the new codec id and no extradata.
    av_freep(&par->extradata);
    par->extradata_size = 0;
    par->codec_id = id;
    std::span<const std::uint8_t> extra;
    if (mt.majortype == MEDIATYPE_Audio) {
        auto wfx = WaveFormatOf(mt);
        if (!wfx || wfx->nChannels == 0 || wfx->nSamplesPerSec == 0) return false;
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_tag = wfx->wFormatTag;
        par->sample_rate = static_cast<int>(wfx->nSamplesPerSec);
        av_channel_layout_uninit(&par->ch_layout);
        // The layout is reset and rebuilt as the default for the channel count, since WAVEFORMATEX
        // carries only the count.
        av_channel_layout_default(&par->ch_layout, wfx->nChannels);
        par->bits_per_coded_sample = wfx->wBitsPerSample;
        par->block_align = wfx->nBlockAlign;
        // nAvgBytesPerSec counts bytes, so 16,000 gives 128,000 bit/s.
        par->bit_rate = static_cast<std::int64_t>(wfx->nAvgBytesPerSec) * 8;
        const auto bytes = FormatBytes(mt);
        // Extradata is bounded by both cbSize and the bytes the block really has: cbSize 40 with
        // only 20 bytes after the header copies 20.
        if (bytes.size() > kWaveFormatExSize)
            extra = bytes.subspan(kWaveFormatExSize, std::min<std::size_t>(wfx->cbSize, bytes.size() - kWaveFormatExSize));
    } else {
        auto offset = BitmapHeaderOffset(mt.formattype);
        auto bih = BitmapHeaderFromBlock(mt.formattype, FormatBytes(mt));
        if (!offset || !bih) return false;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_tag = bih->biCompression;
        par->width = bih->biWidth;
        // A negative height marks a top-down bitmap, and FFmpeg gets the magnitude.
        par->height = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
        par->bits_per_coded_sample = bih->biBitCount;
        const auto bytes = FormatBytes(mt);
        const std::size_t headerEnd = *offset + kBitmapInfoHeaderSize;
        // For video, the extradata length is the part of biSize beyond the bitmap header, again
        // clipped to the block's real size.
        if (bih->biSize > kBitmapInfoHeaderSize && bytes.size() > headerEnd)
            extra = bytes.subspan(headerEnd, std::min<std::size_t>(bih->biSize - kBitmapInfoHeaderSize, bytes.size() - headerEnd));
    }
    if (!extra.empty()) {
        // The buffer gets FFmpeg's zeroed input padding beyond the copied bytes, which its
        // decoders expect.
        par->extradata = static_cast<std::uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata) return false;
        std::memcpy(par->extradata, extra.data(), extra.size());
        par->extradata_size = static_cast<int>(extra.size());
    }
    return true;
}

}  // namespace avm
