// Small helpers around the FFmpeg libraries: owning pointers, error texts and
// the conversion between FFmpeg time stamps and REFERENCE_TIME (100 ns).
#pragma once
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
#include <libavutil/audio_fifo.h>
}

#include "platform/dshow/MediaFormats.h"

namespace avm {

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;

inline constexpr AVRational kRefTimeBase{1, 10000000};

std::string ErrorText(int averror);

// A time stamp of the time base in 100-ns units (AV_NOPTS_VALUE stays it).
inline REFERENCE_TIME ToRefTime(std::int64_t ts, AVRational tb) {
    if (ts == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
    return av_rescale_q(ts, tb, kRefTimeBase);
}
inline std::int64_t FromRefTime(REFERENCE_TIME t, AVRational tb) { return av_rescale_q(t, kRefTimeBase, tb); }

// Quiets FFmpeg's own logging unless LX_DEBUG asks for it (once per process).
void InitFfmpegLogging();

}  // namespace avm
