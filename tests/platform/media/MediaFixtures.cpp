/*
 * Writes a generated test media file with FFmpeg. It opens a muxer for the named container, then
 * sets up a video encoder and an audio encoder, each only when the spec asks for it. The audio
 * side also gets a resampler that turns the interleaved 16-bit tone into the encoder's own sample
 * format. After the header it interleaves audio chunks and video frames by presentation time,
 * flushes both encoders and writes the trailer. Output owns every FFmpeg object, so any early
 * return through Fail frees them without further cleanup.
 */
#include "MediaFixtures.h"

#include <cmath>
#include <numbers>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// The destructor closes the I/O context only when the muxer writes through a file of its own, then
// frees the format context.
struct Output {
    AVFormatContext* format = nullptr;
    AVCodecContext* audio = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* audioStream = nullptr;
    AVStream* videoStream = nullptr;
    SwrContext* swr = nullptr;
    ~Output() {
        avcodec_free_context(&audio);
        avcodec_free_context(&video);
        swr_free(&swr);
        if (format) {
            if (format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Always returns false, so every failure site can return its result directly. An FFmpeg error
// code, when given, adds its text after the message.
bool Fail(std::string* error, const std::string& what, int err = 0) {
    if (error) {
        *error = what;
        if (err) {
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(err, text, sizeof text);
            *error += std::string(": ") + text;
        }
    }
    return false;
}

// A null frame flushes the encoder. Every packet ready is drained and rescaled from the codec's
// time base to the stream's, because the muxer may change the stream time base when it writes the
// header. EAGAIN and EOF end the drain as success (0). The packet is freed on every path.
int WritePackets(Output& o, AVCodecContext* c, AVStream* st, const AVFrame* frame) {
    int err = avcodec_send_frame(c, frame);
    if (err < 0) return err;
    AVPacket* pkt = av_packet_alloc();
    for (;;) {
        err = avcodec_receive_packet(c, pkt);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) {
            err = 0;
            break;
        }
        if (err < 0) break;
        av_packet_rescale_ts(pkt, c->time_base, st->time_base);
        pkt->stream_index = st->index;
        err = av_interleaved_write_frame(o.format, pkt);
        if (err < 0) break;
    }
    av_packet_free(&pkt);
    return err;
}

}  // namespace

bool WriteMediaFixture(const std::string& path, const FixtureSpec& spec, std::string* error) {
    Output o;
    int err = avformat_alloc_output_context2(&o.format, nullptr, spec.container, path.c_str());
    if (err < 0 || !o.format) return Fail(error, "no muxer", err);
    // Containers that keep codec headers globally need the encoders to produce them out of band,
    // so the flag is set before each avcodec_open2.
    const bool globalHeader = (o.format->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    if (spec.video != AV_CODEC_ID_NONE) {
        const AVCodec* enc = avcodec_find_encoder(spec.video);
        if (!enc) return Fail(error, "no video encoder");
        o.video = avcodec_alloc_context3(enc);
        o.video->width = spec.width;
        o.video->height = spec.height;
        // A time base of 1/fps lets the frame index serve directly as pts. gop_size = fps then
        // puts a keyframe every second.
        o.video->time_base = AVRational{1, spec.fps};
        o.video->framerate = AVRational{spec.fps, 1};
        // The encoder's first listed pixel format is taken, with YUV420P when it lists none.
        o.video->pix_fmt = enc->pix_fmts ? enc->pix_fmts[0] : AV_PIX_FMT_YUV420P;
        o.video->gop_size = spec.fps;
        o.video->bit_rate = 400000;
        if (globalHeader) o.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((err = avcodec_open2(o.video, enc, nullptr)) < 0) return Fail(error, "video encoder", err);
        o.videoStream = avformat_new_stream(o.format, nullptr);
        avcodec_parameters_from_context(o.videoStream->codecpar, o.video);
        o.videoStream->time_base = o.video->time_base;
    }
    if (spec.audio != AV_CODEC_ID_NONE) {
        const AVCodec* enc = avcodec_find_encoder(spec.audio);
        if (!enc) return Fail(error, "no audio encoder");
        o.audio = avcodec_alloc_context3(enc);
        o.audio->sample_rate = spec.sampleRate;
        av_channel_layout_default(&o.audio->ch_layout, spec.channels);
        o.audio->sample_fmt = enc->sample_fmts ? enc->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        o.audio->bit_rate = 128000;
        o.audio->time_base = AVRational{1, spec.sampleRate};
        if (globalHeader) o.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((err = avcodec_open2(o.audio, enc, nullptr)) < 0) return Fail(error, "audio encoder", err);
        o.audioStream = avformat_new_stream(o.format, nullptr);
        avcodec_parameters_from_context(o.audioStream->codecpar, o.audio);
        o.audioStream->time_base = o.audio->time_base;
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, spec.channels);
        // The converter turns interleaved S16 in the default layout into the encoder's layout and
        // sample format, at the same rate.
        swr_alloc_set_opts2(&o.swr, &o.audio->ch_layout, o.audio->sample_fmt, spec.sampleRate, &layout, AV_SAMPLE_FMT_S16,
                            spec.sampleRate, 0, nullptr);
        if (!o.swr || swr_init(o.swr) < 0) return Fail(error, "resampler");
    }
    // Muxers flagged AVFMT_NOFILE do their own I/O, so the file is opened only for the others.
    if (!(o.format->oformat->flags & AVFMT_NOFILE) && (err = avio_open(&o.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return Fail(error, "open output", err);
    if ((err = avformat_write_header(o.format, nullptr)) < 0) return Fail(error, "header", err);

    // The totals are truncated. With the defaults that gives 4.0 * 44100 = 176400 samples and 4.0
    // * 25 = 100 frames.
    const std::int64_t totalSamples = static_cast<std::int64_t>(spec.seconds * spec.sampleRate);
    const std::int64_t totalFrames = static_cast<std::int64_t>(spec.seconds * spec.fps);
    std::int64_t samplesDone = 0, framesDone = 0;
    AVFrame* af = av_frame_alloc();
    AVFrame* vf = av_frame_alloc();
    std::vector<std::int16_t> pcm;
    // Encoders with a frame size of 0, such as PCM, take any count, so 1024 samples per chunk is
    // used for them.
    const int chunk = o.audio ? (o.audio->frame_size > 0 ? o.audio->frame_size : 1024) : 0;
    for (;;) {
        const bool audioLeft = o.audio && samplesDone < totalSamples;
        const bool videoLeft = o.video && framesDone < totalFrames;
        if (!audioLeft && !videoLeft) break;
        // 1e30 keeps a finished stream from ever being chosen.
        const double audioTime = audioLeft ? double(samplesDone) / spec.sampleRate : 1e30;
        const double videoTime = videoLeft ? double(framesDone) / spec.fps : 1e30;
        // Ties go to audio, so at time 0 the first audio chunk is written before the first video
        // frame.
        if (audioTime <= videoTime) {
            const int n = static_cast<int>(std::min<std::int64_t>(chunk, totalSamples - samplesDone));
            pcm.resize(static_cast<std::size_t>(n * spec.channels));
            for (int i = 0; i < n; ++i) {
                // An amplitude of 0.5 gives peaks of lround(0.5 * 32767) = 16384, and every
                // channel gets the same sample.
                const double v = 0.5 * std::sin(2 * std::numbers::pi * spec.frequency * double(samplesDone + i) / spec.sampleRate);
                for (int c = 0; c < spec.channels; ++c) pcm[static_cast<std::size_t>(i * spec.channels + c)] = static_cast<std::int16_t>(std::lround(v * 32767));
            }
            av_frame_unref(af);
            // Fixed-size encoders get a full chunk even for the short last piece. swr fills only n
            // samples, so the silence written next pads the rest.
            af->nb_samples = (o.audio->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || o.audio->frame_size == 0 ? n : chunk;
            af->format = o.audio->sample_fmt;
            av_channel_layout_copy(&af->ch_layout, &o.audio->ch_layout);
            af->sample_rate = spec.sampleRate;
            av_frame_get_buffer(af, 0);
            av_samples_set_silence(af->data, 0, af->nb_samples, spec.channels, o.audio->sample_fmt);
            const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(pcm.data())};
            swr_convert(o.swr, af->data, n, in, n);
            // The pts counts samples, which matches the time base of 1/sampleRate.
            af->pts = samplesDone;
            if ((err = WritePackets(o, o.audio, o.audioStream, af)) < 0) return Fail(error, "audio packets", err);
            samplesDone += n;
        } else {
            av_frame_unref(vf);
            vf->format = o.video->pix_fmt;
            vf->width = spec.width;
            vf->height = spec.height;
            av_frame_get_buffer(vf, 0);
            for (int y = 0; y < spec.height; ++y)
                for (int x = 0; x < spec.width; ++x)
                    vf->data[0][y * vf->linesize[0] + x] = static_cast<std::uint8_t>(y < spec.height / 4 ? 120 : x < spec.width / 2 ? 40 : 200);
            // The chroma planes are set to neutral 128 at half size, rounded up. The loop stops at
            // the first plane that does not exist.
            for (int p = 1; p < 3 && vf->data[p]; ++p)
                for (int y = 0; y < (spec.height + 1) / 2; ++y)
                    for (int x = 0; x < (spec.width + 1) / 2; ++x) vf->data[p][y * vf->linesize[p] + x] = 128;
            vf->pts = framesDone;
            if ((err = WritePackets(o, o.video, o.videoStream, vf)) < 0) return Fail(error, "video packets", err);
            ++framesDone;
        }
    }
    // The null frames flush each encoder's delayed packets before the trailer.
    if (o.audio) WritePackets(o, o.audio, o.audioStream, nullptr);
    if (o.video) WritePackets(o, o.video, o.videoStream, nullptr);
    av_frame_free(&af);
    av_frame_free(&vf);
    if ((err = av_write_trailer(o.format)) < 0) return Fail(error, "trailer", err);
    return true;
}
