/*
 * Reads a media file's stream list once with libavformat and then answers questions about one
 * chosen stream. put_Filename fills streams_ with a media type, a length and a frame rate for each
 * usable stream, then closes the file. The getters read the entry at current_, and mutex_ guards
 * all of this state.
 */
#include "platform/media/MediaDet.h"

#include "platform/dshow/DShowErrors.h"
#include "platform/media/AvCommon.h"
#include "platform/media/MediaPlatform.h"
#include "platform/media/MediaTypeMap.h"

CMediaDet::CMediaDet(IUnknown* outer, HRESULT* phr) : CUnknown("Media detector", outer, phr) { avm::InitFfmpegLogging(); }

CUnknown* CMediaDet::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* d = new (std::nothrow) CMediaDet(outer, phr);
    if (!d && phr) *phr = E_OUTOFMEMORY;
    return d;
}

HRESULT CMediaDet::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaDet) return GetInterface(static_cast<IMediaDet*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CMediaDet::put_Filename(LPCWSTR fileName) {
    if (!fileName) return E_POINTER;
    std::lock_guard lock(mutex_);
    // The list is cleared and the index reset before any check, so a failed load leaves zero
    // streams and every getter that needs a stream then returns E_INVALIDARG.
    streams_.clear();
    current_ = 0;
    HRESULT hr = media::CheckPlayableKind(fileName, nullptr);
    if (FAILED(hr)) return hr;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, ToUtf8(fileName).c_str(), nullptr, nullptr) < 0) return VFW_E_INVALID_FILE_FORMAT;
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return VFW_E_INVALID_FILE_FORMAT;
    }
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        // Cover art, and streams that MediaTypeForStream cannot describe, are skipped, so stream
        // numbers here need not match the container's.
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        // The average frame rate is preferred; the base rate is used when no average is known.
        const AVRational fps = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        auto mt = avm::MediaTypeForStream(*st->codecpar, fps);
        if (!mt) continue;
        StreamInfo info;
        info.type = *mt;
        // Stream duration counts time-base ticks, so 180000 ticks at 1/90000 is 2 s. Otherwise the
        // container duration, in AV_TIME_BASE units, is used, and with neither the length stays 0.
        if (st->duration != AV_NOPTS_VALUE) info.seconds = double(st->duration) * av_q2d(st->time_base);
        else if (fmt->duration != AV_NOPTS_VALUE) info.seconds = double(fmt->duration) / AV_TIME_BASE;
        // An unusable rate, as audio streams usually have, gives 0.
        info.fps = fps.num > 0 && fps.den > 0 ? av_q2d(fps) : 0;
        streams_.push_back(std::move(info));
    }
    avformat_close_input(&fmt);
    return S_OK;
}

HRESULT CMediaDet::get_OutputStreams(long* count) {
    if (!count) return E_POINTER;
    std::lock_guard lock(mutex_);
    *count = static_cast<long>(streams_.size());
    return S_OK;
}

HRESULT CMediaDet::put_CurrentStream(long stream) {
    std::lock_guard lock(mutex_);
    // Valid indices run from 0 to count - 1, so current_ names an existing entry whenever the list
    // is non-empty.
    if (stream < 0 || stream >= static_cast<long>(streams_.size())) return E_INVALIDARG;
    current_ = stream;
    return S_OK;
}

HRESULT CMediaDet::get_CurrentStream(long* stream) {
    if (!stream) return E_POINTER;
    std::lock_guard lock(mutex_);
    *stream = current_;
    return S_OK;
}

HRESULT CMediaDet::get_StreamType(GUID* type) {
    if (!type) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (streams_.empty()) return E_INVALIDARG;
    *type = streams_[static_cast<std::size_t>(current_)].type.majortype;
    return S_OK;
}

HRESULT CMediaDet::get_StreamMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (streams_.empty()) return E_INVALIDARG;
    // CopyMediaType gives the caller its own copy of the format block.
    return CopyMediaType(type, &streams_[static_cast<std::size_t>(current_)].type);
}

HRESULT CMediaDet::get_StreamLength(double* seconds) {
    if (!seconds) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (streams_.empty()) return E_INVALIDARG;
    *seconds = streams_[static_cast<std::size_t>(current_)].seconds;
    return S_OK;
}

HRESULT CMediaDet::get_FrameRate(double* fps) {
    if (!fps) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (streams_.empty()) return E_INVALIDARG;
    *fps = streams_[static_cast<std::size_t>(current_)].fps;
    return S_OK;
}
