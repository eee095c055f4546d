/*
 * Generates test media in-process. TonePcm computes sine samples that both writers reuse.
 * WriteToneWav wraps them in a hand-built RIFF/WAVE header. WriteTestAvi sends them, along with
 * synthetic YUV frames, through FFmpeg encoders into the AVI muxer. It sets up the encoders and
 * streams before opening the file and writing the header, then encodes the video, then the audio.
 * Each encoder is drained after every frame and again after its flush. FFmpeg failures become
 * std::runtime_error, with the contexts freed before the exception propagates.
 */
#include "support/MediaFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace fixtures {
namespace {

// RIFF fields are little-endian, so the low byte goes first; Put32 writes the low 16-bit half,
// then the high half.
void Put16(std::string& s, unsigned v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// FFmpeg signals errors with negative codes; this turns them into an exception carrying the step
// name and FFmpeg's message text.
void Check(int result, const char* what) {
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

}  // namespace

// 8-bit samples are unsigned around 128; 16-bit samples are signed little-endian. Mono always
// carries the tone. In stereo, channel 0 follows left and every other channel follows right.
// Example: 8000 Hz, 2 channels, 16 bits and 0.25 s give 2000 frames and 8000 bytes.
std::vector<std::uint8_t> TonePcm(int rate, int channels, int bits, double seconds, const Tone& tone) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<std::uint8_t> out;
    out.reserve(frames * channels * (bits / 8));
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = tone.amplitude * std::sin(2 * std::numbers::pi * tone.frequency * double(i) / rate);
        for (int c = 0; c < channels; ++c) {
            const bool on = channels == 1 || (c == 0 ? tone.left : tone.right);
            const double x = on ? v : 0.0;
            if (bits == 8) {
                // Full-scale amplitude maps to 1..255, and silence maps to 128.
                out.push_back(static_cast<std::uint8_t>(std::lround(128 + x * 127)));
            } else {
                const auto s = static_cast<std::int16_t>(std::lround(x * 32767));
                out.push_back(static_cast<std::uint8_t>(s & 0xFF));
                out.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
            }
        }
    }
    return out;
}

std::string WriteToneWav(const std::string& path, int rate, int channels, int bits, double seconds, const Tone& tone,
                         int headerBytes) {
    const std::vector<std::uint8_t> pcm = TonePcm(rate, channels, bits, seconds, tone);
    // Bytes per frame. Example: 2 channels at 16 bits give 4, so the byte rate at 22050 Hz is
    // 88200.
    const unsigned block = channels * bits / 8;
    std::string fmt;
    // Format tag 1 is PCM. The fields follow the WAVEFORMAT order: tag, channels, rate, byte rate,
    // block align and bits.
    Put16(fmt, 1);
    Put16(fmt, channels);
    Put32(fmt, rate);
    Put32(fmt, rate * block);
    Put16(fmt, block);
    Put16(fmt, bits);
    std::string body = "WAVE";
    // The 58-byte header is 12 for RIFF, 26 for fmt (an 18-byte body with cbSize 0), 12 for fact
    // and 8 for the data header. Any other value gives 12 + 24 + 8 = 44.
    if (headerBytes == 58) {
        Put16(fmt, 0);  // cbSize
        body += "fmt ";
        Put32(body, fmt.size());
        body += fmt;
        body += "fact";
        Put32(body, 4);
        // fact holds the sample-frame count, which is the data bytes divided by the block size.
        Put32(body, static_cast<std::uint32_t>(pcm.size() / block));
    } else {
        body += "fmt ";
        Put32(body, fmt.size());
        body += fmt;
    }
    body += "data";
    Put32(body, static_cast<std::uint32_t>(pcm.size()));
    body.append(pcm.begin(), pcm.end());
    std::string file = "RIFF";
    // The RIFF size counts everything after this field, starting with WAVE.
    Put32(file, static_cast<std::uint32_t>(body.size()));
    file += body;
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    return path;
}

void WriteTestAvi(const std::string& path, const AviSpec& spec) {
    AVFormatContext* fmt = nullptr;
    Check(avformat_alloc_output_context2(&fmt, nullptr, "avi", path.c_str()), "avi output");
    AVCodecContext* venc = nullptr;
    AVCodecContext* aenc = nullptr;
    AVStream* vs = nullptr;
    AVStream* as = nullptr;
    // Every pointer starts null, so one cleanup serves both the normal end and every throw.
    // avio_closep runs only once the file is open.
    auto cleanup = [&] {
        avcodec_free_context(&venc);
        avcodec_free_context(&aenc);
        if (fmt && fmt->pb) avio_closep(&fmt->pb);
        avformat_free_context(fmt);
    };
    try {
        if (spec.video) {
            const AVCodec* codec = avcodec_find_encoder_by_name(spec.videoCodec);
            if (!codec) throw std::runtime_error("no video encoder");
            venc = avcodec_alloc_context3(codec);
            venc->width = spec.width;
            venc->height = spec.height;
            venc->pix_fmt = AV_PIX_FMT_YUV420P;
            venc->time_base = AVRational{1, spec.fps};
            venc->framerate = AVRational{spec.fps, 1};
            venc->gop_size = spec.fps;
            venc->bit_rate = 200000;
            // Containers that want codec headers up front get them in extradata instead of
            // in-band.
            if (fmt->oformat->flags & AVFMT_GLOBALHEADER) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            Check(avcodec_open2(venc, codec, nullptr), "video encoder");
            vs = avformat_new_stream(fmt, nullptr);
            Check(avcodec_parameters_from_context(vs->codecpar, venc), "video parameters");
            // The encoder's extradata is replaced by a zeroed block of the requested size.
            // FFmpeg's required padding is allocated but not counted in extradata_size.
            if (spec.videoExtraBytes > 0) {
                // Codec-private bytes behind the bitmap header (zeros: only their size matters).
                av_freep(&vs->codecpar->extradata);
                vs->codecpar->extradata =
                    static_cast<std::uint8_t*>(av_mallocz(spec.videoExtraBytes + AV_INPUT_BUFFER_PADDING_SIZE));
                if (!vs->codecpar->extradata) throw std::runtime_error("out of memory");
                vs->codecpar->extradata_size = spec.videoExtraBytes;
            }
            // The muxer may change the stream time base in write_header, which is why drain
            // rescales each packet.
            vs->time_base = venc->time_base;
        }
        if (spec.audio) {
            const AVCodec* codec = spec.pcmAudio ? avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE)
                                                 : avcodec_find_encoder_by_name("libmp3lame");
            if (!codec) throw std::runtime_error("no audio encoder");
            aenc = avcodec_alloc_context3(codec);
            aenc->sample_rate = spec.sampleRate;
            av_channel_layout_default(&aenc->ch_layout, spec.channels);
            aenc->sample_fmt = spec.pcmAudio ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S16P;
            // For MP3, the encoder's first advertised sample format overrides S16P. The copy loop
            // below handles only S16, S16P and FLTP.
            if (!spec.pcmAudio) {
                aenc->bit_rate = 128000;
                // libmp3lame takes planar 16-bit or float; choose what it offers.
                aenc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16P;
            }
            aenc->time_base = AVRational{1, spec.sampleRate};
            Check(avcodec_open2(aenc, codec, nullptr), "audio encoder");
            as = avformat_new_stream(fmt, nullptr);
            Check(avcodec_parameters_from_context(as->codecpar, aenc), "audio parameters");
            as->time_base = aenc->time_base;
        }
        // The file is opened only after all streams exist, because write_header needs their
        // parameters.
        Check(avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE), "open output");
        Check(avformat_write_header(fmt, nullptr), "header");

        AVPacket* pkt = av_packet_alloc();
        // Takes every ready packet, rescales its timestamps from the encoder to the stream time
        // base, and hands it to the interleaving writer.
        auto drain = [&](AVCodecContext* enc, AVStream* st) {
            while (avcodec_receive_packet(enc, pkt) == 0) {
                av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
                pkt->stream_index = st->index;
                Check(av_interleaved_write_frame(fmt, pkt), "write");
            }
        };
        if (venc) {
            AVFrame* frame = av_frame_alloc();
            frame->format = venc->pix_fmt;
            frame->width = venc->width;
            frame->height = venc->height;
            Check(av_frame_get_buffer(frame, 0), "frame");
            // Example: 1 s at 10 fps gives 10 frames, with pts 0..9 in 1/fps units.
            const int frames = static_cast<int>(std::lround(spec.seconds * spec.fps));
            for (int i = 0; i < frames; ++i) {
                // The encoder may still hold the previous buffer, so the frame is made writable
                // before it is overwritten.
                Check(av_frame_make_writable(frame), "writable");
                // Luma is a horizontal gradient that shifts by 8 each frame, so successive frames
                // differ. Chroma is a neutral U plane and a vertical V ramp, both at half size for
                // 4:2:0.
                for (int y = 0; y < venc->height; ++y)
                    for (int x = 0; x < venc->width; ++x)
                        frame->data[0][y * frame->linesize[0] + x] = static_cast<std::uint8_t>(x * 4 + i * 8);
                for (int y = 0; y < venc->height / 2; ++y)
                    for (int x = 0; x < venc->width / 2; ++x) {
                        frame->data[1][y * frame->linesize[1] + x] = 128;
                        frame->data[2][y * frame->linesize[2] + x] = static_cast<std::uint8_t>(64 + y * 2);
                    }
                frame->pts = i;
                Check(avcodec_send_frame(venc, frame), "send video");
                drain(venc, vs);
            }
            Check(avcodec_send_frame(venc, nullptr), "flush video");
            drain(venc, vs);
            av_frame_free(&frame);
        }
        if (aenc) {
            // A negative audioSeconds makes the audio as long as the video.
            const double secs = spec.audioSeconds >= 0 ? spec.audioSeconds : spec.seconds;
            Tone tone;
            tone.frequency = spec.toneHz;
            const std::vector<std::uint8_t> pcm = TonePcm(spec.sampleRate, spec.channels, 16, secs, tone);
            const int total = static_cast<int>(pcm.size() / (2 * spec.channels));
            // An encoder with a fixed frame size gets frames of that size, and the last frame
            // takes the remainder. Example: 22050 samples in 1152-sample chunks give 19 full
            // frames and one of 162. PCM reports 0, so 1024 is used.
            const int chunk = aenc->frame_size > 0 ? aenc->frame_size : 1024;
            AVFrame* frame = av_frame_alloc();
            for (int at = 0; at < total; at += chunk) {
                const int n = std::min(chunk, total - at);
                frame->nb_samples = n;
                frame->format = aenc->sample_fmt;
                av_channel_layout_copy(&frame->ch_layout, &aenc->ch_layout);
                frame->sample_rate = aenc->sample_rate;
                // Buffers are allocated for each frame and released by av_frame_unref, because the
                // last frame may be shorter.
                Check(av_frame_get_buffer(frame, 0), "audio frame");
                const auto* in = reinterpret_cast<const std::int16_t*>(pcm.data()) + std::size_t(at) * spec.channels;
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < spec.channels; ++c) {
                        const std::int16_t v = in[i * spec.channels + c];
                        // The source is interleaved. Planar formats put each channel in its own
                        // data plane, and float planar is scaled to -1..1.
                        switch (aenc->sample_fmt) {
                        case AV_SAMPLE_FMT_S16: reinterpret_cast<std::int16_t*>(frame->data[0])[i * spec.channels + c] = v; break;
                        case AV_SAMPLE_FMT_S16P: reinterpret_cast<std::int16_t*>(frame->data[c])[i] = v; break;
                        case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->data[c])[i] = v / 32768.0f; break;
                        default: throw std::runtime_error("audio sample format");
                        }
                    }
                // Audio pts counts samples, matching the 1/sampleRate time base.
                frame->pts = at;
                Check(avcodec_send_frame(aenc, frame), "send audio");
                drain(aenc, as);
                av_frame_unref(frame);
            }
            Check(avcodec_send_frame(aenc, nullptr), "flush audio");
            drain(aenc, as);
            av_frame_free(&frame);
        }
        av_packet_free(&pkt);
        Check(av_write_trailer(fmt), "trailer");
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

}  // namespace fixtures
