/*
 * Joins several AVI inputs into one AVI file by copying their packets through libavformat, without
 * decoding. JoinFiles first opens every input to take, for video and for audio, the first stream
 * found in input order as the model for one output stream. Then for each readable piece it picks
 * the compatible streams and reads the piece once with ScanSpans to find each stream's time span.
 * From those spans it sets a cut limit so the two streams end together, reopens the piece and
 * copies its packets, shifting their times to where each output stream has reached. The Output
 * helper must be used in order: Create, AddStream, Open, writes, then Finish. It writes to a
 * ".joining" file beside the destination, which is renamed over the destination only at the end.
 */
#include "media/convert/CAviJoiner.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/base/DebugLog.h"

namespace {

// Index into every per-kind array; kKinds sizes them.
enum Kind { kVideo = 0, kAudio = 1, kKinds = 2 };

struct InputCloser {
    // avformat_close_input also frees the context, so an Input needs no other cleanup.
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// Each call opens the file afresh at its start, which is why JoinFiles reopens a piece for every
// pass. Null when the file cannot be opened or its streams cannot be probed; in the second case
// the Input going out of scope closes the context.
Input OpenInput(const std::string& path) {
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return nullptr;
    Input input(ctx);
    if (avformat_find_stream_info(ctx, nullptr) < 0) return nullptr;
    return input;
}

// Relies on libavcodec's codec ID order, where the PCM codecs lie from PCM_S16LE up to, but not
// including, the first ADPCM ID.
bool IsPcm(AVCodecID id) { return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT; }

// Streams of one piece whose packets can be copied into the output.
struct PieceStreams {
    // -1 means the piece has no usable stream of that kind.
    std::array<int, kKinds> index{-1, -1};
};

// Whether a piece's stream can continue the output stream made from the first piece.
bool Compatible(const AVCodecParameters* a, const AVCodecParameters* b) {
    // A different codec never continues a stream. Video must also keep its frame size; any other
    // type is compared as audio by rate, channel count and block size.
    if (a->codec_id != b->codec_id) return false;
    if (a->codec_type == AVMEDIA_TYPE_VIDEO) return a->width == b->width && a->height == b->height;
    return a->sample_rate == b->sample_rate && a->ch_layout.nb_channels == b->ch_layout.nb_channels &&
           a->block_align == b->block_align;
}

// Streams other than video and audio give nullopt, so they are never chosen or copied.
std::optional<Kind> KindOf(const AVStream* s) {
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return kVideo;
    if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return kAudio;
    return std::nullopt;
}

// Falls back to dts when pts is unset; the result can still be AV_NOPTS_VALUE, and callers skip
// such packets.
std::int64_t PacketTime(const AVPacket* p) { return p->pts != AV_NOPTS_VALUE ? p->pts : p->dts; }

// The span of each chosen stream of a piece: first time and end, in the stream's time base.
struct Span {
    std::int64_t start = AV_NOPTS_VALUE;
    std::int64_t end = AV_NOPTS_VALUE;
};

// Reads the whole piece, so the context is at its end afterwards. Start is the earliest packet
// time and end the latest time plus duration, with negative durations counted as 0. For example,
// packets at 0 and 40 with duration 40 give start 0 and end 80.
std::array<Span, kKinds> ScanSpans(AVFormatContext* in, const PieceStreams& chosen) {
    std::array<Span, kKinds> spans{};
    Packet pkt(av_packet_alloc());
    while (av_read_frame(in, pkt.get()) >= 0) {
        for (int k = 0; k < kKinds; ++k) {
            if (pkt->stream_index != chosen.index[k]) continue;
            const std::int64_t t = PacketTime(pkt.get());
            if (t == AV_NOPTS_VALUE) continue;
            Span& s = spans[k];
            if (s.start == AV_NOPTS_VALUE || t < s.start) s.start = t;
            const std::int64_t e = t + std::max<std::int64_t>(pkt->duration, 0);
            if (s.end == AV_NOPTS_VALUE || e > s.end) s.end = e;
        }
        // The one packet is reused, so each read's data must be released first.
        av_packet_unref(pkt.get());
    }
    return spans;
}

// Owns the output context. The destructor closes the file if Open got that far, but it never
// writes a trailer, so a file left unfinished stays incomplete.
class Output {
public:
    ~Output() {
        if (ctx_) {
            if (opened_) avio_closep(&ctx_->pb);
            avformat_free_context(ctx_);
        }
    }

    bool Create(const std::string& path) {
        // The AVI muxer is forced whatever the path's extension.
        if (avformat_alloc_output_context2(&ctx_, nullptr, "avi", path.c_str()) < 0 || !ctx_) return false;
        path_ = path;
        return true;
    }

    bool AddStream(Kind kind, const AVStream* from) {
        AVStream* s = avformat_new_stream(ctx_, nullptr);
        if (!s || avcodec_parameters_copy(s->codecpar, from->codecpar) < 0) return false;
        // A zero tag lets the AVI muxer pick its own tag for the codec instead of keeping the
        // input's.
        s->codecpar->codec_tag = 0;
        // The muxer may change time_base when the header is written, so callers read the stream's
        // time base after Open.
        s->time_base = from->time_base;
        s->avg_frame_rate = from->avg_frame_rate;
        s->r_frame_rate = from->r_frame_rate;
        streams_[kind] = s->index;
        return true;
    }

    bool Open() {
        // opened_ is set as soon as the file is open, so the destructor closes it even when
        // writing the header fails.
        if (avio_open(&ctx_->pb, path_.c_str(), AVIO_FLAG_WRITE) < 0) return false;
        opened_ = true;
        return avformat_write_header(ctx_, nullptr) >= 0;
    }

    bool Finish() {
        // The file is closed whether or not the trailer or an earlier write failed.
        const bool ok = av_write_trailer(ctx_) >= 0 && ctx_->pb->error == 0;
        avio_closep(&ctx_->pb);
        opened_ = false;
        return ok;
    }

    int StreamOf(Kind k) const { return streams_[k]; }
    // Null when no output stream of that kind was added.
    AVStream* Stream(Kind k) const { return streams_[k] < 0 ? nullptr : ctx_->streams[streams_[k]]; }
    AVFormatContext* Context() const { return ctx_; }

private:
    AVFormatContext* ctx_ = nullptr;
    bool opened_ = false;
    std::string path_;
    std::array<int, kKinds> streams_{-1, -1};
};

}  // namespace

bool CAviJoiner::JoinFiles(const std::vector<WString>& inputs, WStringView output) {
    m_skipped.clear();
    // Checked before anything is opened, so these cases leave m_skipped empty.
    if (inputs.size() < 2 || output.empty()) return false;
    const std::string outPath = ToUtf8(output);
    const std::string tempPath = outPath + ".joining";
    // A destination marked read-only is not replaced.
    std::error_code statError;
    // A missing destination reports not-found without an error, so it passes. An existing
    // directory, or a file with no write bit for anyone, is refused.
    const auto status = std::filesystem::status(outPath, statError);
    using std::filesystem::perms;
    if (std::filesystem::exists(status) &&
        (std::filesystem::is_directory(status) ||
         (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none))
        return false;

    // The output streams come from the first piece that has each kind.
    std::vector<std::string> paths;
    // Each model keeps its own open context, so the copied AVStream stays valid after the loop's
    // per-file context is closed.
    std::array<Input, kKinds> models;
    std::array<int, kKinds> modelIndex{-1, -1};
    for (const WString& in : inputs) {
        const std::string path = ToUtf8(in);
        Input ctx = OpenInput(path);
        if (!ctx) {
            m_skipped.push_back(in);
            continue;
        }
        paths.push_back(path);
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const std::optional<Kind> k = KindOf(ctx->streams[i]);
            // Only the first stream of each kind, in input order, becomes a model.
            if (k && modelIndex[*k] < 0 && !models[*k]) {
                modelIndex[*k] = static_cast<int>(i);
                models[*k] = OpenInput(path);
            }
        }
    }
    // Fails when no input opened or none has a video or audio stream.
    if (paths.empty() || (modelIndex[kVideo] < 0 && modelIndex[kAudio] < 0)) return false;

    Output out;
    // Nothing exists on disk yet, so there is nothing to remove on failure.
    if (!out.Create(tempPath)) return false;
    for (int k = 0; k < kKinds; ++k) {
        if (modelIndex[k] >= 0 && !out.AddStream(static_cast<Kind>(k), models[k]->streams[modelIndex[k]])) return false;
    }
    // Used once the temporary file may exist; it removes the file and yields false.
    auto fail = [&] {
        std::error_code ec;
        std::filesystem::remove(tempPath, ec);
        return false;
    };
    if (!out.Open()) return fail();

    // Where each output stream has reached, in its own time base.
    std::array<std::int64_t, kKinds> reached{0, 0};
    bool wroteAny = false;
    std::size_t packets = 0;
    for (const std::string& path : paths) {
        Input in = OpenInput(path);
        // A piece that opened in the first pass but fails now is dropped without being added to
        // m_skipped.
        if (!in) continue;
        PieceStreams chosen;
        for (int k = 0; k < kKinds; ++k) {
            AVStream* o = out.Stream(static_cast<Kind>(k));
            if (!o) continue;
            // Takes the first compatible stream of each kind. An optional that holds nothing never
            // equals k.
            for (unsigned i = 0; i < in->nb_streams; ++i) {
                if (KindOf(in->streams[i]) == k && Compatible(in->streams[i]->codecpar, o->codecpar)) {
                    chosen.index[k] = static_cast<int>(i);
                    break;
                }
            }
        }
        // A piece with nothing compatible is recorded as skipped and adds no time.
        if (chosen.index[kVideo] < 0 && chosen.index[kAudio] < 0) {
            m_skipped.push_back(FromUtf8(path));
            continue;
        }
        const std::array<Span, kKinds> spans = ScanSpans(in.get(), chosen);

        // Lengths of the piece's streams in microseconds, and the limit each
        // stream is cut to so the two end together.
        std::array<std::int64_t, kKinds> lengthUs{-1, -1};
        for (int k = 0; k < kKinds; ++k) {
            if (chosen.index[k] < 0 || spans[k].start == AV_NOPTS_VALUE) continue;
            // For example, a video span of 0 to 250 in time base 1/25 gives 10,000,000 µs.
            lengthUs[k] = av_rescale_q(spans[k].end - spans[k].start, in->streams[chosen.index[k]]->time_base,
                                       AV_TIME_BASE_Q);
        }
        std::array<std::int64_t, kKinds> limitUs = lengthUs;
        // Only the longer stream is trimmed, and only when both streams have a measured length.
        if (lengthUs[kVideo] >= 0 && lengthUs[kAudio] >= 0 && lengthUs[kVideo] != lengthUs[kAudio]) {
            const Kind longer = lengthUs[kVideo] > lengthUs[kAudio] ? kVideo : kAudio;
            const AVStream* s = in->streams[chosen.index[longer]];
            const std::int64_t diff = std::abs(lengthUs[kVideo] - lengthUs[kAudio]);
            // One unit of the longer stream: a frame of video, a sample of audio.
            std::int64_t unitUs = 1;
            if (longer == kVideo) {
                const AVRational rate = s->avg_frame_rate.num ? s->avg_frame_rate : s->r_frame_rate;
                // A 25/1 frame rate gives 1/25 s, that is 40,000 µs a frame. With no rate the unit
                // stays 1 µs.
                unitUs = rate.num ? av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q) : 1;
            } else if (s->codecpar->sample_rate > 0) {
                // For example, 44,100 Hz gives 22 µs after the integer division.
                unitUs = std::max<std::int64_t>(1, AV_TIME_BASE / s->codecpar->sample_rate);
            }
            const std::int64_t units = diff / std::max<std::int64_t>(unitUs, 1);
            // Video is cut only when it is two or more frames longer, and audio when it is at
            // least one sample longer. For example, video of 10,080,000 µs against audio of
            // 10,000,000 µs differs by 80,000 µs, which is 2 frames, so the video limit becomes
            // 10,000,000. A 40,000 µs difference would leave it alone.
            if (units >= (longer == kVideo ? 2 : 1)) limitUs[longer] = lengthUs[longer == kVideo ? kAudio : kVideo];
        }

        // Second pass: copy the packets, moved to where each stream has reached.
        in = OpenInput(path);
        if (!in) continue;
        Packet pkt(av_packet_alloc());
        // Starting from reached means a stream that writes nothing in this piece keeps its
        // position.
        std::array<std::int64_t, kKinds> pieceEnd = reached;
        while (av_read_frame(in.get(), pkt.get()) >= 0) {
            int k = -1;
            // An unused kind holds -1, which no stream index matches.
            for (int j = 0; j < kKinds; ++j)
                if (pkt->stream_index == chosen.index[j]) k = j;
            const std::int64_t t = PacketTime(pkt.get());
            if (k < 0 || t == AV_NOPTS_VALUE) {
                av_packet_unref(pkt.get());
                continue;
            }
            AVStream* is = in->streams[chosen.index[k]];
            AVStream* os = out.Stream(static_cast<Kind>(k));
            // Time from the piece's first packet; packets at or past the stream's limit are
            // dropped.
            const std::int64_t relUs = av_rescale_q(t - spans[k].start, is->time_base, AV_TIME_BASE_Q);
            if (relUs >= limitUs[k]) {
                av_packet_unref(pkt.get());
                continue;
            }
            // Raw audio is cut inside its last packet, to the whole block.
            if (IsPcm(is->codecpar->codec_id) && is->codecpar->block_align > 0 && is->codecpar->sample_rate > 0) {
                // av_rescale rounds to nearest. For example, 5,000 µs left at 44,100 Hz is 220.5
                // samples, which becomes 221; with a 4-byte block that keeps 884 bytes.
                const std::int64_t keepSamples =
                    av_rescale(limitUs[k] - relUs, is->codecpar->sample_rate, AV_TIME_BASE);
                const std::int64_t keepBytes = keepSamples * is->codecpar->block_align;
                // Only shortens a packet; a packet already within the limit is left whole.
                if (keepBytes < pkt->size) {
                    pkt->size = static_cast<int>(keepBytes);
                    pkt->duration = av_rescale_q(keepSamples, AVRational{1, is->codecpar->sample_rate}, is->time_base);
                }
            }
            const std::int64_t base = reached[k];
            // Converts the duration into the output time base; the times are overwritten next.
            av_packet_rescale_ts(pkt.get(), is->time_base, os->time_base);
            const std::int64_t rel = av_rescale_q(t - spans[k].start, is->time_base, os->time_base);
            // The packet goes at its offset from the piece's start, added to where the output
            // stream had reached, with the same value for pts and dts.
            pkt->pts = pkt->dts = base + rel;
            pkt->stream_index = out.StreamOf(static_cast<Kind>(k));
            // At least one tick is counted, so the next piece never starts on this packet's time.
            pieceEnd[k] = std::max(pieceEnd[k], pkt->pts + std::max<std::int64_t>(pkt->duration, 1));
            // av_interleaved_write_frame takes over the packet's reference, so no unref is needed
            // here.
            if (av_interleaved_write_frame(out.Context(), pkt.get()) < 0) return fail();
            wroteAny = true;
            // The pump runs after every 64 written packets.
            if (m_pump && ++packets % 64 == 0) m_pump();
        }
        // A stream the piece lacks jumps to where the other ended (a gap).
        reached = pieceEnd;
        if (out.Stream(kVideo) && out.Stream(kAudio)) {
            for (int k = 0; k < kKinds; ++k) {
                if (chosen.index[k] >= 0) continue;
                const int other = 1 - k;
                // The missing kind is moved forward, never back, to the other stream's end
                // converted into its own time base.
                reached[k] = std::max(reached[k], av_rescale_q(reached[other], out.Stream(static_cast<Kind>(other))->time_base,
                                                               out.Stream(static_cast<Kind>(k))->time_base));
            }
        }
    }
    // A join that wrote no packet fails too. The Output destructor then closes the file before
    // fail removes it.
    if (!wroteAny || !out.Finish()) return fail();

    std::error_code ec;
    // Replaces an existing destination. On error the temporary file is removed and the destination
    // is left as it was.
    std::filesystem::rename(tempPath, outPath, ec);
    if (ec) {
        DebugLogf("convert", "join: cannot replace %s: %s", outPath.c_str(), ec.message().c_str());
        return fail();
    }
    return true;
}
