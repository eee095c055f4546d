/*
 * Loads the encoder library and looks up its entry points by name, then encodes a PCM WAV file
 * into MP3 through them. EncodeMp3 reads the WAV layout, starts an encoder stream and feeds it
 * chunks of whole sample frames as signed 16-bit samples, writing each encoded block as it comes.
 * It then flushes the stream, closes the file, and lets the info-tag entry, or the VBR-header
 * entry and a close, finish the file. Every failure goes through Fail, which records the text and
 * shows it.
 */
#include "media/convert/CMp3Encoder.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "media/convert/PcmWavLayout.h"
#include "platform/base/DebugLog.h"
#include "platform/win/Messages.h"

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A null File means fopen failed; unique_ptr never calls fclose on null.
File OpenFile(WStringView path, const char* mode) { return File(std::fopen(ToUtf8(path).c_str(), mode), &std::fclose); }

// 8-bit samples are unsigned around 128; the encoder takes signed 16-bit.
void Widen8(const std::uint8_t* in, std::size_t count, std::int16_t* out) {
    // For example, 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::int16_t>((in[i] - 128) * 256);
}

}  // namespace

int CMp3Encoder::LoadEncoderLibrary(const std::string& libraryPath) {
    // Reloading first clears every entry and the previous library.
    FreeLibraries();
    if (!m_hLame.Load(libraryPath)) return 0;
    m_pInitStream = m_hLame.ResolveAs<BeInitStreamFn>(mp3enc::kInitStream);
    m_pEncodeChunk = m_hLame.ResolveAs<BeEncodeChunkFn>(mp3enc::kEncodeChunk);
    m_pDeinitStream = m_hLame.ResolveAs<BeDeinitStreamFn>(mp3enc::kDeinitStream);
    m_pCloseStream = m_hLame.ResolveAs<BeCloseStreamFn>(mp3enc::kCloseStream);
    m_pVersion = m_hLame.ResolveAs<BeVersionFn>(mp3enc::kVersion);
    m_pWriteVBRHeader = m_hLame.ResolveAs<BeWriteVBRHeaderFn>(mp3enc::kWriteVBRHeader);
    m_pWriteInfoTag = m_hLame.ResolveAs<BeWriteInfoTagFn>(mp3enc::kWriteInfoTag);
    // Ready does not need the info-tag entry, so a library without it still loads.
    if (!Ready()) {
        win::MessageBox(0, u"Unable to get LAME interfaces", u"Voxlore", win::MB_OK | win::MB_ICONERROR);
        return 0;
    }
    return 1;
}

void CMp3Encoder::FreeLibraries() {
    // The pointers are cleared before the unload, so none is left pointing into an unloaded
    // library.
    m_pInitStream = nullptr;
    m_pEncodeChunk = nullptr;
    m_pDeinitStream = nullptr;
    m_pCloseStream = nullptr;
    m_pVersion = nullptr;
    m_pWriteVBRHeader = nullptr;
    m_pWriteInfoTag = nullptr;
    m_hLame.Unload();
}

bool CMp3Encoder::Ready() const {
    return m_pInitStream && m_pEncodeChunk && m_pDeinitStream && m_pCloseStream && m_pVersion && m_pWriteVBRHeader;
}

int CMp3Encoder::Fail(WStringView text, int result) {
    // Kept for LastFailure; the given result is passed back unchanged.
    m_failure = WString(text);
    win::MessageBox(0, text, u"Voxlore", win::MB_OK | win::MB_ICONERROR);
    return result;
}

int CMp3Encoder::EncodeMp3(WStringView source, WStringView destination, const ProgressFn& progress,
                           const std::atomic<bool>* cancel) {
    // Reset on every call, so they describe only this encoding.
    m_bCancelled = false;
    m_failure.clear();
    // Never call through a missing entry point.
    if (!Ready()) return Fail(u"Unable to get LAME interfaces", kFailed);

    File in = OpenFile(source, "rb");
    if (!in) return Fail(u"Error opening", kFailed);
    const std::optional<PcmWavLayout> wav = ReadPcmWavLayout(in.get());
    // ReadPcmWavLayout already guarantees 8 or 16 bits and a matching block size; only more than
    // two channels is refused here.
    if (!wav || wav->channels > 2) return Fail(u"Error opening", kFailed);

    File out = OpenFile(destination, "wb+");
    if (!out) return Fail(u"Error creating file", kFailed);

    BE_CONFIG config{};
    config.dwConfig = BE_CONFIG_LAME;
    config.LHV1.dwStructVersion = 1;
    config.LHV1.dwStructSize = sizeof(BE_CONFIG);
    config.LHV1.dwSampleRate = wav->sampleRate;
    config.LHV1.nMode = wav->channels == 2 ? BE_MP3_MODE_JSTEREO : BE_MP3_MODE_MONO;
    config.LHV1.dwBitrate = 128;
    config.LHV1.nPreset = LQP_R3MIX;
    config.LHV1.dwMpegVersion = 1;
    config.LHV1.bOriginal = 1;
    config.LHV1.bWriteVBRHeader = 1;
    config.LHV1.bNoRes = 1;

    std::uint32_t chunkSamples = 0;
    std::uint32_t bufferSize = 0;
    HBE_STREAM stream = 0;
    DebugLog("convert", "lmae dll Init");
    const BE_ERR init = m_pInitStream(&config, &chunkSamples, &bufferSize, &stream);
    DebugLog("convert", "lmae dll Init end");
    // A zero chunk size is refused, because the loop could then read nothing.
    if (init != BE_ERR_SUCCESSFUL || chunkSamples == 0) return Fail(u"Error opening encoding stream ", kFailed);

    std::vector<std::uint8_t> output(bufferSize);
    std::vector<std::int16_t> samples(chunkSamples);
    // Room for chunkSamples samples at the source's width.
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(chunkSamples) * (wav->bitsPerSample / 8));
    const std::size_t bytesPerSample = wav->bitsPerSample / 8;
    // Whole frames per chunk, so channels stay in their places.
    const std::size_t chunkBytes = (raw.size() / wav->blockAlign) * wav->blockAlign;

    std::fseek(in.get(), static_cast<long>(wav->dataOffset), SEEK_SET);
    std::uint64_t consumed = 0;
    while (consumed < wav->dataBytes) {
        // Checked before each chunk. The file is closed before it is removed, and the result is
        // kFailed with Cancelled() true.
        if (cancel && cancel->load()) {
            m_pCloseStream(stream);
            out.reset();
            std::error_code ec;
            std::filesystem::remove(std::filesystem::path(ToUtf8(destination)), ec);
            m_bCancelled = true;
            return kFailed;
        }
        // Never asks for more than the data chunk still holds.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunkBytes, wav->dataBytes - consumed));
        const std::size_t got = std::fread(raw.data(), 1, want, in.get());
        // A partial frame at the end of a read is dropped. For example, 2,303 bytes with 4-byte
        // frames keeps 2,300 bytes, which is 1,150 16-bit samples.
        const std::size_t count = (got - got % wav->blockAlign) / bytesPerSample;
        if (count == 0) break;
        if (bytesPerSample == 1) {
            Widen8(raw.data(), count, samples.data());
        } else {
            for (std::size_t i = 0; i < count; ++i)
                samples[i] = static_cast<std::int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
        }
        std::uint32_t written = 0;
        if (m_pEncodeChunk(stream, static_cast<std::uint32_t>(count), samples.data(), output.data(), &written) !=
            BE_ERR_SUCCESSFUL) {
            m_pCloseStream(stream);
            return Fail(u"beEncodeChunk() failed ", kFailed);
        }
        // A chunk may produce no output, and then nothing is written.
        if (written && std::fwrite(output.data(), 1, written, out.get()) != written) {
            m_pCloseStream(stream);
            return Fail(u"Output file write error", kFailed);
        }
        // Counts only the bytes that were encoded. The loop ran only because dataBytes is above
        // zero, and the percent is capped at 100.
        consumed += count * bytesPerSample;
        if (progress) progress(static_cast<int>(std::min<std::uint64_t>(consumed * 100 / wav->dataBytes, 100)));
        // The part already read has been encoded before the loop stops.
        if (got < want) break;  // the file ended early
    }

    std::uint32_t written = 0;
    // Flushes the frames still buffered. From here on failures return kFailedAfterEncoding.
    if (m_pDeinitStream(stream, output.data(), &written) != BE_ERR_SUCCESSFUL) {
        m_pCloseStream(stream);
        return Fail(u"beExitStream failed", kFailedAfterEncoding);
    }
    if (written && std::fwrite(output.data(), 1, written, out.get()) != written) {
        m_pCloseStream(stream);
        return Fail(u"Output file write error", kFailedAfterEncoding);
    }
    // The header frame goes in once the file holds everything and is closed;
    // the info-tag entry releases the stream itself.
    if (std::fclose(out.release()) != 0) {
        m_pCloseStream(stream);
        return Fail(u"Output file write error", kFailedAfterEncoding);
    }
    const std::string path = ToUtf8(destination);
    if (m_pWriteInfoTag) {
        // On this path the stream is not closed again, since the info-tag entry releases it.
        m_pWriteInfoTag(stream, path.c_str());
    } else {
        m_pWriteVBRHeader(path.c_str());
        m_pCloseStream(stream);
    }
    if (progress) progress(100);
    return kDone;
}
