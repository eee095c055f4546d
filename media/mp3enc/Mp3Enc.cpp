// The MP3 encoder library "mp3_enc.so": the stream-encoder entry points on
// libmp3lame. Each stream is one LAME context; the header frame LAME
// reserves at the start of the file is filled in by beWriteInfoTag (or
// beWriteVBRHeader) once the stream is flushed.
#include <lame/lame.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "media/mp3enc/Mp3EncApi.h"

// C linkage keeps the entry names unmangled, and default visibility exports them even when other
// symbols are hidden.
#define MP3ENC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Lives behind one HBE_STREAM handle from beInitStream until beCloseStream or beWriteInfoTag
// deletes it; the destructor closes the LAME context.
struct Stream {
    lame_global_flags* gfp = nullptr;
    int channels = 2;
    // The LAME frame size times the channels: 1152 × 2 = 2304 for a stereo stream with 1152-sample
    // frames.
    std::uint32_t chunkSamples = 0;  // 16-bit samples per chunk, all channels
    std::uint32_t bufferSize = 0;
    // Set by beDeinitStream; beWriteInfoTag writes no tag without it.
    bool flushed = false;
    ~Stream() {
        if (gfp) lame_close(gfp);
    }
};

// The header frame of the stream flushed last, for beWriteVBRHeader, which
// is given no stream.
std::mutex g_lastTagMutex;
// Replaced by each beDeinitStream and read by beWriteVBRHeader, both under the mutex.
std::vector<unsigned char> g_lastTag;

Stream* FromHandle(HBE_STREAM handle) { return reinterpret_cast<Stream*>(handle); }

std::vector<unsigned char> TagFrame(lame_global_flags* gfp) {
    // The first call with no buffer asks for the size; the second fills the buffer and the vector
    // is cut to the bytes written; a size of 0 leaves it empty.
    std::vector<unsigned char> tag(lame_get_lametag_frame(gfp, nullptr, 0));
    if (!tag.empty()) tag.resize(lame_get_lametag_frame(gfp, tag.data(), tag.size()));
    return tag;
}

// Writes the header frame over the blank frame LAME left at the file start.
BE_ERR WriteTagAtStart(const std::vector<unsigned char>& tag, const char* path) {
    if (tag.empty() || !path) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    // "rb+" opens an existing file for update without truncating, at offset 0, so the write covers
    // the first tag.size() bytes; a missing file fails here.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb+"), &std::fclose);
    if (!file) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (std::fwrite(tag.data(), 1, tag.size(), file.get()) != tag.size()) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    // The result of fclose in the deleter is dropped, so write errors are caught by this flush.
    return std::fflush(file.get()) == 0 ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_FORMAT_PARAMETERS;
}

MPEG_mode ModeOf(std::int32_t mode) {
    switch (mode) {
    case BE_MP3_MODE_STEREO: return STEREO;
    case BE_MP3_MODE_DUALCHANNEL: return DUAL_CHANNEL;
    case BE_MP3_MODE_MONO: return MONO;
    // Joint stereo and any unknown mode code map to JOINT_STEREO.
    default: return JOINT_STEREO;
    }
}

}  // namespace

MP3ENC_EXPORT BE_ERR beInitStream(BE_CONFIG* config, std::uint32_t* samples, std::uint32_t* bufferSize,
                                  HBE_STREAM* stream) {
    if (!config || !samples || !bufferSize || !stream) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    // The size check makes sure the caller's block is at least as large as the fields read below.
    if (config->dwConfig != BE_CONFIG_LAME || config->LHV1.dwStructSize < sizeof(BE_CONFIG_LHV1))
        return BE_ERR_INVALID_FORMAT;
    const BE_CONFIG_LHV1& c = config->LHV1;
    if (c.dwSampleRate < 8000 || c.dwSampleRate > 48000) return BE_ERR_INVALID_FORMAT_PARAMETERS;

    auto s = std::make_unique<Stream>();
    s->gfp = lame_init();
    if (!s->gfp) return BE_ERR_NO_MORE_HANDLES;
    // Only the mono mode takes one channel; every other mode expects interleaved stereo input.
    s->channels = c.nMode == BE_MP3_MODE_MONO ? 1 : 2;
    lame_set_num_channels(s->gfp, s->channels);
    lame_set_in_samplerate(s->gfp, static_cast<int>(c.dwSampleRate));
    // A zero resample rate leaves the output rate for LAME to choose.
    if (c.dwReSampleRate) lame_set_out_samplerate(s->gfp, static_cast<int>(c.dwReSampleRate));
    lame_set_mode(s->gfp, ModeOf(c.nMode));
    // The preset is taken as a quality hint only: a constant bit rate asked
    // for by the block is kept (presets would switch to variable rates).
    if (c.bEnableVBR) {
        lame_set_VBR(s->gfp, vbr_default);
        lame_set_VBR_q(s->gfp, std::clamp(c.nVBRQuality, 0, 9));
        if (c.dwMaxBitrate) lame_set_VBR_max_bitrate_kbps(s->gfp, static_cast<int>(c.dwMaxBitrate));
    } else {
        lame_set_VBR(s->gfp, vbr_off);
        // A zero bit rate means 128 kbit/s.
        lame_set_brate(s->gfp, c.dwBitrate ? static_cast<int>(c.dwBitrate) : 128);
    }
    lame_set_copyright(s->gfp, c.bCopyright != 0);
    lame_set_original(s->gfp, c.bOriginal != 0);
    lame_set_error_protection(s->gfp, c.bCRC != 0);
    lame_set_extension(s->gfp, c.bPrivate != 0);
    lame_set_strict_ISO(s->gfp, c.bStrictIso != 0);
    lame_set_disable_reservoir(s->gfp, c.bNoRes != 0);
    lame_set_bWriteVbrTag(s->gfp, c.bWriteVBRHeader != 0);
    // The R3MIX preset gives quality 2, any other preset 5.
    lame_set_quality(s->gfp, c.nPreset == LQP_R3MIX ? 2 : 5);
    // On failure the unique_ptr deletes the stream, closing its context, and no handle is written.
    if (lame_init_params(s->gfp) < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;

    s->chunkSamples = static_cast<std::uint32_t>(lame_get_framesize(s->gfp) * s->channels);
    // Worst case of the encoder's output for one chunk, and for the flush.
    s->bufferSize = std::max<std::uint32_t>(s->chunkSamples * 5 / 4 + 7200, 16384);
    *samples = s->chunkSamples;
    *bufferSize = s->bufferSize;
    *stream = reinterpret_cast<HBE_STREAM>(s.release());
    return BE_ERR_SUCCESSFUL;
}

MP3ENC_EXPORT BE_ERR beEncodeChunk(HBE_STREAM handle, std::uint32_t samples, const std::int16_t* in,
                                   std::uint8_t* out, std::uint32_t* outBytes) {
    Stream* s = FromHandle(handle);
    // A call with zero samples and a null input is accepted.
    if (!s || !out || !outBytes || (samples && !in)) return BE_ERR_INVALID_HANDLE;
    // More than one chunk is refused because bufferSize was sized for one chunk only.
    if (samples > s->chunkSamples) return BE_ERR_BUFFER_TOO_SMALL;
    // Samples count all channels, so 2304 stereo samples are 1152 frames; an odd count on stereo
    // drops the last sample.
    const int frames = static_cast<int>(samples) / s->channels;
    int n;
    if (s->channels == 2) {
        // The const_cast is needed because the interleaved entry takes a non-const pointer.
        n = lame_encode_buffer_interleaved(s->gfp, const_cast<short*>(in), frames, out,
                                           static_cast<int>(s->bufferSize));
    } else {
        // The same buffer is passed as both channel inputs.
        n = lame_encode_buffer(s->gfp, in, in, frames, out, static_cast<int>(s->bufferSize));
    }
    // Any negative result from LAME is reported as BUFFER_TOO_SMALL, whatever its cause.
    if (n < 0) return BE_ERR_BUFFER_TOO_SMALL;
    *outBytes = static_cast<std::uint32_t>(n);
    return BE_ERR_SUCCESSFUL;
}

MP3ENC_EXPORT BE_ERR beDeinitStream(HBE_STREAM handle, std::uint8_t* out, std::uint32_t* outBytes) {
    Stream* s = FromHandle(handle);
    if (!s || !out || !outBytes) return BE_ERR_INVALID_HANDLE;
    // The flush writes the frames still buffered; out must hold bufferSize bytes.
    const int n = lame_encode_flush(s->gfp, out, static_cast<int>(s->bufferSize));
    if (n < 0) return BE_ERR_BUFFER_TOO_SMALL;
    *outBytes = static_cast<std::uint32_t>(n);
    s->flushed = true;
    std::lock_guard lock(g_lastTagMutex);
    // The tag is taken after the flush so it covers the whole stream; the stream's context still
    // holds it for beWriteInfoTag.
    g_lastTag = TagFrame(s->gfp);
    return BE_ERR_SUCCESSFUL;
}

MP3ENC_EXPORT BE_ERR beCloseStream(HBE_STREAM handle) {
    if (!handle) return BE_ERR_INVALID_HANDLE;
    // The handle is dead afterwards; beWriteInfoTag also deletes, so each stream ends with exactly
    // one of the two.
    delete FromHandle(handle);
    return BE_ERR_SUCCESSFUL;
}

MP3ENC_EXPORT void beVersion(BE_VERSION* version) {
    if (!version) return;
    std::memset(version, 0, sizeof *version);
    // The library version is fixed at 1.32; the engine fields come from LAME.
    version->byDLLMajorVersion = 1;
    version->byDLLMinorVersion = 32;
    lame_version_t v;
    get_lame_version_numerical(&v);
    version->byMajorVersion = static_cast<std::uint8_t>(v.major);
    version->byMinorVersion = static_cast<std::uint8_t>(v.minor);
    version->byAlphaLevel = static_cast<std::uint8_t>(v.alpha);
    version->byBetaLevel = static_cast<std::uint8_t>(v.beta);
    // snprintf cuts the URL to the field and terminates it.
    std::snprintf(version->zHomepage, sizeof version->zHomepage, "%s", get_lame_url());
}

MP3ENC_EXPORT BE_ERR beWriteVBRHeader(const char* mp3Path) {
    std::lock_guard lock(g_lastTagMutex);
    // Writes the tag of whichever stream was flushed last across all streams; before any flush it
    // is empty and the call fails.
    return WriteTagAtStart(g_lastTag, mp3Path);
}

#ifndef MP3ENC_WITHOUT_INFO_TAG
MP3ENC_EXPORT BE_ERR beWriteInfoTag(HBE_STREAM handle, const char* mp3Path) {
    Stream* s = FromHandle(handle);
    if (!s) return BE_ERR_INVALID_HANDLE;
    // The tag is written only after a flush, but the stream is deleted either way, so the handle
    // must not be closed again.
    const BE_ERR result = s->flushed ? WriteTagAtStart(TagFrame(s->gfp), mp3Path) : BE_ERR_INVALID_FORMAT_PARAMETERS;
    delete s;
    return result;
}
#endif
