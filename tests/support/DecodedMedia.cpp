/*
 * Opens a media file with libavformat and records the container name, the duration and a summary
 * of each stream. Optionally it then decodes the first audio stream with libavcodec. Each frame is
 * converted by libswresample to interleaved signed 16-bit samples, keeping the decoder's rate and
 * layout. ToneFrequency and ChannelRms analyse those samples per channel. A failed open or probe
 * returns ok false with nothing filled. A decoder that cannot open also returns ok false, but the
 * stream list stays filled.
 */
#include "support/DecodedMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

namespace fixtures {

int DecodedMedia::CountOf(const std::string& type) const {
    return static_cast<int>(std::count_if(streams.begin(), streams.end(), [&](const DecodedStream& s) { return s.type == type; }));
}

DecodedMedia DecodeMedia(const std::string& path, bool decodeAudio) {
    DecodedMedia media;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return media;
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return media;
    }
    media.container = fmt->iformat->name;
    // The container duration is in AV_TIME_BASE units; an unknown or non-positive duration stays
    // 0.
    media.seconds = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
    int audioIndex = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* s = fmt->streams[i];
        DecodedStream d;
        // av_get_media_type_string can return null for unknown types, hence the empty-string
        // fallback.
        d.type = av_get_media_type_string(s->codecpar->codec_type) ? av_get_media_type_string(s->codecpar->codec_type) : "";
        d.codec = avcodec_get_name(s->codecpar->codec_id);
        d.seconds = s->duration > 0 ? s->duration * av_q2d(s->time_base) : 0;
        d.sampleRate = s->codecpar->sample_rate;
        d.channels = s->codecpar->ch_layout.nb_channels;
        d.width = s->codecpar->width;
        d.height = s->codecpar->height;
        // Only the first audio stream is remembered; later audio streams are listed but not
        // decoded.
        if (d.type == "audio" && audioIndex < 0) audioIndex = static_cast<int>(i);
        media.streams.push_back(d);
    }
    // ok means the container and stream list were read; it is cleared again only when the audio
    // decoder cannot be set up.
    media.ok = true;
    if (!decodeAudio || audioIndex < 0) {
        avformat_close_input(&fmt);
        return media;
    }

    const AVStream* as = fmt->streams[audioIndex];
    const AVCodec* codec = avcodec_find_decoder(as->codecpar->codec_id);
    AVCodecContext* dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!dec || avcodec_parameters_to_context(dec, as->codecpar) < 0 || avcodec_open2(dec, codec, nullptr) < 0) {
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
        media.ok = false;
        return media;
    }
    media.sampleRate = dec->sample_rate;
    media.channels = dec->ch_layout.nb_channels;
    SwrContext* swr = nullptr;
    AVChannelLayout layout;
    // The output keeps the decoder's layout and rate, so only the sample format changes, to packed
    // S16.
    av_channel_layout_copy(&layout, &dec->ch_layout);
    swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, dec->sample_rate, &dec->ch_layout, dec->sample_fmt,
                        dec->sample_rate, 0, nullptr);
    swr_init(swr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            const std::size_t at = media.samples.size();
            // Room for the whole frame is added before converting, then trimmed to what
            // swr_convert produced. A negative result trims back to the previous size.
            media.samples.resize(at + std::size_t(frame->nb_samples) * media.channels);
            auto* out = reinterpret_cast<std::uint8_t*>(media.samples.data() + at);
            const int got = swr_convert(swr, &out, frame->nb_samples, const_cast<const std::uint8_t**>(frame->extended_data),
                                        frame->nb_samples);
            media.samples.resize(at + std::size_t(std::max(got, 0)) * media.channels);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == audioIndex && avcodec_send_packet(dec, pkt) >= 0) receive();
        av_packet_unref(pkt);
    }
    // A null packet switches the decoder to draining, so the frames it still holds come out in the
    // final receive.
    avcodec_send_packet(dec, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    swr_free(&swr);
    av_channel_layout_uninit(&layout);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return media;
}

double ToneFrequency(const DecodedMedia& media, int channel, double skipSeconds) {
    // No decoded audio, or a channel index past the decoded channels, gives 0.
    if (!media.channels || channel >= media.channels) return 0;
    const std::size_t frames = media.samples.size() / media.channels;
    // skipSeconds becomes a frame index clamped to the frame count, so a skip longer than the
    // audio finds no crossings.
    const std::size_t from = std::min<std::size_t>(frames, std::size_t(skipSeconds * media.sampleRate));
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = from + 1; i < frames; ++i) {
        const int a = media.samples[(i - 1) * media.channels + channel];
        const int b = media.samples[i * media.channels + channel];
        // A rising crossing is a negative sample followed by one at zero or above. Example at
        // 44100 Hz: 441 crossings from frame 100 to frame 44100 are 440 periods over 44000 frames,
        // giving 441 Hz.
        if (a < 0 && b >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return double(crossings - 1) * media.sampleRate / double(last - first);
}

double ChannelRms(const DecodedMedia& media, int channel, double fromSeconds, double toSeconds) {
    if (!media.channels || channel >= media.channels) return 0;
    const std::size_t frames = media.samples.size() / media.channels;
    const std::size_t from = std::min<std::size_t>(frames, std::size_t(std::max(0.0, fromSeconds) * media.sampleRate));
    // The product is capped at 1e15 before conversion, so the default of 1e9 seconds cannot
    // overflow size_t. The result is then clamped to the audio length.
    const std::size_t to = std::min<std::size_t>(frames, std::size_t(std::min(toSeconds * media.sampleRate, 1e15)));
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        // Dividing by 32768 maps full scale to 1, so a sine of amplitude 0.5 gives about 0.354.
        const double v = media.samples[i * media.channels + channel] / 32768.0;
        sum += v * v;
    }
    // An empty or reversed range gives 0 instead of dividing by zero.
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

}  // namespace fixtures
