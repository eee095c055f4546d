/*
 * Wraps FFmpeg decoders as transform filters: one turns compressed audio into 16-bit PCM with at
 * most two channels, the other turns compressed video into bottom-up RGB24 or RGB32 frames. The
 * shared base opens the codec from the input media type when streaming starts. It copies each
 * input sample into a packet stamped in 100-ns units and drains every frame the codec yields into
 * the subclass's OnFrame. The subclasses convert frames with swresample or swscale, time them from
 * a running next_, and hand the bytes to DeliverBytes, which copies them into a downstream buffer.
 * Starts, new segments, flushes and discontinuities set needAnchor_, so the next packet that
 * carries a time is passed to OnAnchor.
 */
#include "platform/media/AvDecoder.h"

#include <cmath>
#include <cstring>

#include "platform/base/DebugLog.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/media/MediaTypeMap.h"

namespace {

// The audio input registers any audio subtype through GUID_NULL, and the output is advertised as
// PCM.
const AMOVIESETUP_MEDIATYPE kAudioIn{&MEDIATYPE_Audio, &GUID_NULL};
const AMOVIESETUP_MEDIATYPE kAudioOut{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_PIN kAudioPins[] = {
    {u"XForm In", FALSE, FALSE, FALSE, FALSE, nullptr, u"XForm Out", 1, &kAudioIn},
    {u"XForm Out", FALSE, TRUE, FALSE, FALSE, nullptr, u"XForm In", 1, &kAudioOut},
};
// The video pair mirrors the audio one, with the output advertised as RGB24.
const AMOVIESETUP_MEDIATYPE kVideoIn{&MEDIATYPE_Video, &GUID_NULL};
const AMOVIESETUP_MEDIATYPE kVideoOut{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
const AMOVIESETUP_PIN kVideoPins[] = {
    {u"XForm In", FALSE, FALSE, FALSE, FALSE, nullptr, u"XForm Out", 1, &kVideoIn},
    {u"XForm Out", FALSE, TRUE, FALSE, FALSE, nullptr, u"XForm In", 1, &kVideoOut},
};

// This is PCM that the audio decoder refuses: the PCM tag, 8 or 16 bits, mono or stereo. Wider or
// multichannel PCM still reaches the codec lookup.
bool IsPlainPcm(const CMediaType& mt) {
    auto wfx = WaveFormatOf(mt);
    return mt.subtype == MEDIASUBTYPE_PCM && wfx && wfx->wFormatTag == WAVE_FORMAT_PCM &&
           (wfx->wBitsPerSample == 8 || wfx->wBitsPerSample == 16) && wfx->nChannels <= 2;
}

// CheckInputType refuses these subtypes, so the video decoder only connects to compressed video.
bool IsUncompressedVideo(const GUID& subtype) {
    return subtype == MEDIASUBTYPE_RGB24 || subtype == MEDIASUBTYPE_RGB32 || subtype == MEDIASUBTYPE_RGB565 ||
           subtype == MEDIASUBTYPE_RGB555 || subtype == MEDIASUBTYPE_RGB8;
}

// True only when the media type maps to a codec id and the linked FFmpeg libraries have a decoder
// for that id.
bool HasDecoder(const CMediaType& mt) {
    const AVCodecID id = avm::CodecIdOfMediaType(mt);
    return id != AV_CODEC_ID_NONE && avcodec_find_decoder(id) != nullptr;
}

// The output keeps the input rate, caps channels at two and always uses 16 bits; for example,
// 48000 Hz with 6 channels gives 48000 Hz stereo. A type without a wave format yields a zero rate
// and zero channels.
WAVEFORMATEX OutputFormat(const CMediaType& in) {
    auto wfx = WaveFormatOf(in).value_or(WAVEFORMATEX{});
    return MakePcmWaveFormat(wfx.nSamplesPerSec, static_cast<WORD>(std::min<int>(wfx.nChannels, 2)), 16);
}

}  // namespace

const AMOVIESETUP_FILTER g_AvAudioDecoderSetup{&CLSID_AvAudioDecoder, u"Audio Decoder", MERIT_NORMAL, 2, kAudioPins};
const AMOVIESETUP_FILTER g_AvVideoDecoderSetup{&CLSID_AvVideoDecoder, u"Video Decoder", MERIT_NORMAL, 2, kVideoPins};

// ---------------------------------------------------------------- common

CAvDecoder::CAvDecoder(const char* name, IUnknown* outer, REFCLSID clsid) : CTransformFilter(name, outer, clsid) {
    // Every decoder's constructor calls this; the once-flag makes repeat calls cost only the
    // check.
    avm::InitFfmpegLogging();
}

// Builds codec parameters from the connected input type and opens the matching decoder. par is
// freed on every path. On any failure codec_ is left null, so Receive and SendAndReceive answer
// VFW_E_WRONG_STATE.
HRESULT CAvDecoder::StartStreaming() {
    const CMediaType& mt = m_pInput->CurrentMediaType();
    AVCodecParameters* par = avcodec_parameters_alloc();
    if (!par) return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    const AVCodec* decoder = nullptr;
    if (!avm::CodecParametersFromMediaType(mt, par) || !(decoder = avcodec_find_decoder(par->codec_id))) {
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    } else {
        codec_.reset(avcodec_alloc_context3(decoder));
        frame_.reset(av_frame_alloc());
        if (!codec_ || !frame_ || avcodec_parameters_to_context(codec_.get(), par) < 0) {
            hr = E_OUTOFMEMORY;
        } else {
            // Receive stamps packets with sample times in 100-ns units unchanged, so the packet
            // time base must be the same unit.
            codec_->pkt_timebase = avm::kRefTimeBase;
            // For video, zero lets FFmpeg choose the thread count; audio keeps the default.
            if (par->codec_type == AVMEDIA_TYPE_VIDEO) codec_->thread_count = 0;
            int err = avcodec_open2(codec_.get(), decoder, nullptr);
            if (err < 0) {
                DebugLogf("media", "decoder: cannot open %s: %s", decoder->name, avm::ErrorText(err).c_str());
                hr = VFW_E_TYPE_NOT_ACCEPTED;
            }
        }
    }
    avcodec_parameters_free(&par);
    // A context that was allocated but not opened is dropped, so later calls see the not-started
    // state.
    if (FAILED(hr)) codec_.reset();
    // Each start asks for a new anchor and marks the first delivered sample as a discontinuity
    // before OnRestart is called.
    needAnchor_ = discontinuity_ = true;
    OnRestart();
    return hr;
}

// The subclasses release their converters first and then call this.
HRESULT CAvDecoder::StopStreaming() {
    codec_.reset();
    frame_.reset();
    return S_OK;
}

HRESULT CAvDecoder::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    // A non-positive rate falls back to 1.0, which keeps the divisions by rate_ in both OnFrame
    // methods finite and positive.
    rate_ = rate > 0 ? rate : 1.0;
    needAnchor_ = discontinuity_ = true;
    return CTransformFilter::NewSegment(start, stop, rate);
}

HRESULT CAvDecoder::EndFlush() {
    {
        // The receive lock keeps this flush from running in the middle of a Receive on the
        // streaming thread. Frames held in the codec from before the flush are dropped, and timing
        // must re-anchor.
        CAutoLock lock(&m_csReceive);
        if (codec_) avcodec_flush_buffers(codec_.get());
        needAnchor_ = discontinuity_ = true;
    }
    return CTransformFilter::EndFlush();
}

// Sends one packet, or nullptr to drain at end of stream, then hands each frame produced to
// OnFrame. The frame is unreferenced after each call so that frame_ can be reused.
HRESULT CAvDecoder::SendAndReceive(const AVPacket* packet) {
    if (!codec_) return VFW_E_WRONG_STATE;
    int err = avcodec_send_packet(codec_.get(), packet);
    // EAGAIN and EOF still fall through to the receive loop; any other send error drops only this
    // packet and keeps streaming.
    if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_EOF) {
        DebugLogf("media", "decoder: bad packet: %s", avm::ErrorText(err).c_str());
        return S_OK;  // skip what cannot be decoded
    }
    for (;;) {
        err = avcodec_receive_frame(codec_.get(), frame_.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return S_OK;
        // A receive error ends the loop quietly. A non-S_OK result from OnFrame, such as a
        // downstream refusal, stops the loop and is returned.
        if (err < 0) return S_OK;
        HRESULT hr = OnFrame(frame_.get());
        av_frame_unref(frame_.get());
        if (hr != S_OK) return hr;
    }
}

// Copies the sample's bytes into a packet that FFmpeg owns, instead of pointing at the sample's
// buffer.
HRESULT CAvDecoder::Receive(IMediaSample* sample) {
    if (!codec_) return VFW_E_WRONG_STATE;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const long length = sample->GetActualDataLength();
    avm::PacketPtr packet(av_packet_alloc());
    // A zero-length sample makes an empty packet and skips the copy.
    if (!packet || av_new_packet(packet.get(), static_cast<int>(length)) < 0) return E_OUTOFMEMORY;
    if (length > 0) std::memcpy(packet->data, data, static_cast<std::size_t>(length));
    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT timed = sample->GetTime(&start, &stop);
    // A sample without a start time leaves pts as AV_NOPTS_VALUE, which av_packet_alloc sets.
    if (timed == S_OK || timed == VFW_S_NO_STOP_TIME) packet->pts = start;
    if (sample->IsSyncPoint() == S_OK) packet->flags |= AV_PKT_FLAG_KEY;
    // needAnchor_ is not cleared here; OnAnchor runs only for a packet that has a time, so untimed
    // packets leave the request pending.
    if (sample->IsDiscontinuity() == S_OK) needAnchor_ = true;
    if (needAnchor_ && packet->pts != AV_NOPTS_VALUE) OnAnchor(packet->pts);
    return SendAndReceive(packet.get());
}

// A null packet drains the codec, so its last buffered frames go downstream before end of stream
// is passed on. The flush then lets the codec take packets again.
HRESULT CAvDecoder::EndOfStream() {
    {
        CAutoLock lock(&m_csReceive);
        if (codec_) {
            SendAndReceive(nullptr);
            avcodec_flush_buffers(codec_.get());
        }
    }
    return CTransformFilter::EndOfStream();
}

// Copies one converted run into a new downstream sample, and fails with E_UNEXPECTED if the buffer
// is smaller than length. The pending discontinuity flag goes on this sample and is cleared even
// if Deliver fails.
HRESULT CAvDecoder::DeliverBytes(const std::uint8_t* data, long length, REFERENCE_TIME start, REFERENCE_TIME stop, bool sync) {
    ComPtr<IMediaSample> out;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(out.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
    // A failure, or S_OK with no sample, returns hr unchanged.
    if (FAILED(hr) || !out) return hr;
    BYTE* dst = nullptr;
    out->GetPointer(&dst);
    if (length > out->GetSize()) return E_UNEXPECTED;
    std::memcpy(dst, data, static_cast<std::size_t>(length));
    out->SetActualDataLength(length);
    out->SetTime(&start, &stop);
    out->SetSyncPoint(sync);
    out->SetDiscontinuity(discontinuity_);
    discontinuity_ = false;
    return m_pOutput->Deliver(out.Get());
}

// ----------------------------------------------------------------- audio

CAvAudioDecoder::CAvAudioDecoder(IUnknown* outer, HRESULT* phr) : CAvDecoder("Audio decoder", outer, CLSID_AvAudioDecoder) {
    (void)phr;
}

// Used as the class factory entry; nothrow new reports out-of-memory through phr.
CUnknown* CAvAudioDecoder::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CAvAudioDecoder(outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

const AMOVIESETUP_FILTER* CAvAudioDecoder::GetSetupData() { return &g_AvAudioDecoderSetup; }

// Accepts only wave-format audio that needs decoding. Plain PCM is refused, and a zero rate or
// channel count is refused before the codec lookup.
HRESULT CAvAudioDecoder::CheckInputType(const CMediaType* mt) {
    if (!mt) return E_POINTER;
    if (mt->majortype != MEDIATYPE_Audio || mt->formattype != FORMAT_WaveFormatEx) return VFW_E_TYPE_NOT_ACCEPTED;
    if (IsPlainPcm(*mt)) return VFW_E_TYPE_NOT_ACCEPTED;  // renderers take it as it is
    auto wfx = WaveFormatOf(*mt);
    if (!wfx || wfx->nSamplesPerSec == 0 || wfx->nChannels == 0) return VFW_E_TYPE_NOT_ACCEPTED;
    return HasDecoder(*mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Offers exactly one output type, the PCM from OutputFormat, and only once the input is connected,
// because that type is derived from the input.
HRESULT CAvAudioDecoder::GetMediaType(int position, CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    return pmt->Set(MakeAudioType(OutputFormat(m_pInput->CurrentMediaType())));
}

// Accepts only the PCM that OutputFormat would propose: the same rate, the same capped channel
// count and 16 bits. Block alignment and byte rate are not compared.
HRESULT CAvAudioDecoder::CheckTransform(const CMediaType* in, const CMediaType* out) {
    if (!in || !out) return E_POINTER;
    auto wfx = WaveFormatOf(*out);
    const WAVEFORMATEX want = OutputFormat(*in);
    if (out->majortype != MEDIATYPE_Audio || out->subtype != MEDIASUBTYPE_PCM || !wfx) return VFW_E_TYPE_NOT_ACCEPTED;
    if (wfx->wFormatTag != WAVE_FORMAT_PCM || wfx->nChannels != want.nChannels || wfx->nSamplesPerSec != want.nSamplesPerSec ||
        wfx->wBitsPerSample != 16)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// A buffer holds about a fifth of a second, rounded down to whole blocks and never under 32768
// bytes. For example, 44100 Hz 16-bit stereo (176400 bytes/s, block 4) gives 35280 / 4 * 4 = 35280
// bytes. At least eight buffers are requested.
HRESULT CAvAudioDecoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    auto wfx = WaveFormatOf(m_pOutput->CurrentMediaType());
    if (!wfx || wfx->nBlockAlign == 0) return E_UNEXPECTED;
    ALLOCATOR_PROPERTIES request = *props;
    const long size = std::max<long>(32768, static_cast<long>(wfx->nAvgBytesPerSec / 5 / wfx->nBlockAlign * wfx->nBlockAlign));
    request.cBuffers = std::max<long>(request.cBuffers, 8);
    request.cbBuffer = std::max<long>(request.cbBuffer, size);
    request.cbAlign = std::max<long>(request.cbAlign, 1);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    // The allocator may grant less than asked; buffers smaller than size fail with E_FAIL.
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT CAvAudioDecoder::StopStreaming() {
    swr_.reset();
    // A cached format of -1 matches no frame, so the next frame builds a new resampler.
    swrFormat_ = -1;
    return CAvDecoder::StopStreaming();
}

// Converts a frame to interleaved 16-bit PCM in the output layout. The resampler is rebuilt
// whenever the frame's format, rate or channel count differs from the cached values. Output is
// timed from next_, not from the frame's own stamp.
HRESULT CAvAudioDecoder::OnFrame(AVFrame* frame) {
    auto wfx = WaveFormatOf(m_pOutput->CurrentMediaType());
    if (!wfx || wfx->nBlockAlign == 0 || frame->nb_samples <= 0) return S_OK;
    const int inChannels = frame->ch_layout.nb_channels;
    if (!swr_ || swrFormat_ != frame->format || swrRate_ != frame->sample_rate || swrChannels_ != inChannels) {
        AVChannelLayout outLayout{}, inLayout{};
        av_channel_layout_default(&outLayout, wfx->nChannels);
        // A frame whose layout is invalid or unspecified gets the default layout for its channel
        // count.
        if (av_channel_layout_check(&frame->ch_layout) && frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_copy(&inLayout, &frame->ch_layout);
        else
            av_channel_layout_default(&inLayout, inChannels);
        SwrContext* s = nullptr;
        int err = swr_alloc_set_opts2(&s, &outLayout, AV_SAMPLE_FMT_S16, static_cast<int>(wfx->nSamplesPerSec), &inLayout,
                                      static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        // A setup failure drops only this frame and returns S_OK, so streaming goes on and the
        // next frame tries again.
        if (err < 0 || swr_init(s) < 0) {
            swr_free(&s);
            return S_OK;
        }
        swr_.reset(s);
        swrFormat_ = frame->format;
        swrRate_ = frame->sample_rate;
        swrChannels_ = inChannels;
    }
    // The bound includes samples buffered from earlier calls, so pcm_ is sized for that many whole
    // output blocks.
    const int maxOut = swr_get_out_samples(swr_.get(), frame->nb_samples);
    pcm_.resize(static_cast<std::size_t>(std::max(maxOut, 0)) * wfx->nBlockAlign);
    std::uint8_t* outPlanes[1] = {pcm_.data()};
    const int got = swr_convert(swr_.get(), outPlanes, maxOut, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got <= 0) return S_OK;

    // This is 100-ns units per output sample, shortened by the playback rate; for example, 48000
    // Hz at rate 1.0 gives 10000000 / 48000 ≈ 208.33.
    const double unitsPerSample = static_cast<double>(UNITS) / (wfx->nSamplesPerSec * rate_);
    long offset = 0;
    long samples = got;
    // For example, at 208.33 units per sample with next_ = -1000, ceil(4.8) = 5 samples are
    // dropped. next_ then becomes -1000 + llround(1041.67) = 42.
    if (next_ < 0) {
        // Decoded from before the segment start: cut to the sample at 0.
        const long drop = std::min<long>(samples, static_cast<long>(std::ceil(-static_cast<double>(next_) / unitsPerSample)));
        offset = drop;
        samples -= drop;
        next_ += static_cast<REFERENCE_TIME>(std::llround(drop * unitsPerSample));
        if (samples == 0) return S_OK;
    }
    // With an allocator, each sample carries at most 32768 bytes of whole blocks, matching the
    // minimum that DecideBufferSize requests. Without one, the whole run goes as one chunk. The
    // max keeps a block wider than 32768 bytes from giving zero.
    const long maxChunk = std::max<long>(1, m_pOutput->Allocator() ? 32768 / wfx->nBlockAlign : samples);
    while (samples > 0) {
        const long n = std::min(samples, maxChunk);
        const REFERENCE_TIME start = next_;
        // Each chunk's stop becomes the next start, so per-chunk rounding leaves no gaps or
        // overlaps between samples.
        const REFERENCE_TIME stop = start + static_cast<REFERENCE_TIME>(std::llround(n * unitsPerSample));
        HRESULT hr = DeliverBytes(pcm_.data() + offset * wfx->nBlockAlign, n * wfx->nBlockAlign, start, stop, true);
        // A downstream refusal or failure stops the loop. The rest of the frame is not sent, and
        // next_ stays at this chunk's start.
        if (hr != S_OK) return hr;
        next_ = stop;
        offset += n;
        samples -= n;
    }
    return S_OK;
}

// ----------------------------------------------------------------- video

CAvVideoDecoder::CAvVideoDecoder(IUnknown* outer, HRESULT* phr) : CAvDecoder("Video decoder", outer, CLSID_AvVideoDecoder) {
    (void)phr;
}

CUnknown* CAvVideoDecoder::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CAvVideoDecoder(outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

const AMOVIESETUP_FILTER* CAvVideoDecoder::GetSetupData() { return &g_AvVideoDecoderSetup; }

// Accepts compressed video only. The bitmap header needs a width of 1 to 16384 and a nonzero
// height of at most 16384 in magnitude, where a negative height means top-down.
HRESULT CAvVideoDecoder::CheckInputType(const CMediaType* mt) {
    if (!mt) return E_POINTER;
    if (mt->majortype != MEDIATYPE_Video || IsUncompressedVideo(mt->subtype)) return VFW_E_TYPE_NOT_ACCEPTED;
    auto bih = BitmapHeaderFromBlock(mt->formattype, FormatBytes(*mt));
    if (!bih || bih->biWidth <= 0 || bih->biHeight == 0 || bih->biWidth > 16384 || std::abs(bih->biHeight) > 16384)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return HasDecoder(*mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Offers RGB24 at position 0 and RGB32 at position 1. Both use the input's width, the magnitude of
// its height and its average frame time.
HRESULT CAvVideoDecoder::GetMediaType(int position, CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    if (position > 1) return VFW_S_NO_MORE_ITEMS;
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    const CMediaType& in = m_pInput->CurrentMediaType();
    auto bih = BitmapHeaderFromBlock(in.formattype, FormatBytes(in));
    if (!bih) return E_UNEXPECTED;
    return pmt->Set(MakeRgbVideoType(bih->biWidth, std::abs(bih->biHeight), position == 0 ? 24 : 32, avm::AvgTimePerFrameOf(in)));
}

// Requires RGB24 or RGB32 with the input's width and the same height magnitude; orientation is not
// compared.
HRESULT CAvVideoDecoder::CheckTransform(const CMediaType* in, const CMediaType* out) {
    if (!in || !out) return E_POINTER;
    if (out->majortype != MEDIATYPE_Video || (out->subtype != MEDIASUBTYPE_RGB24 && out->subtype != MEDIASUBTYPE_RGB32))
        return VFW_E_TYPE_NOT_ACCEPTED;
    auto bin = BitmapHeaderFromBlock(in->formattype, FormatBytes(*in));
    auto bout = BitmapHeaderFromBlock(out->formattype, FormatBytes(*out));
    if (!bin || !bout || bout->biWidth != bin->biWidth || std::abs(bout->biHeight) != std::abs(bin->biHeight))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// Asks for at least three buffers, each holding one whole image; if the allocator grants less than
// an image per buffer, this fails with E_FAIL.
HRESULT CAvVideoDecoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    const CMediaType& mt = m_pOutput->CurrentMediaType();
    auto bih = BitmapHeaderFromBlock(mt.formattype, FormatBytes(mt));
    if (!bih) return E_UNEXPECTED;
    const long size = static_cast<long>(DibImageSize(*bih));
    ALLOCATOR_PROPERTIES request = *props;
    request.cBuffers = std::max<long>(request.cBuffers, 3);
    request.cbBuffer = std::max<long>(request.cbBuffer, size);
    request.cbAlign = std::max<long>(request.cbAlign, 1);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT CAvVideoDecoder::StopStreaming() {
    sws_.reset();
    return CAvDecoder::StopStreaming();
}

// Converts each frame to the negotiated size and RGB layout. sws_getCachedContext reuses the
// context while the parameters match and rebuilds it otherwise, so a size change mid-stream is
// scaled to the connected size.
HRESULT CAvVideoDecoder::OnFrame(AVFrame* frame) {
    const CMediaType& mt = m_pOutput->CurrentMediaType();
    auto bih = BitmapHeaderFromBlock(mt.formattype, FormatBytes(mt));
    if (!bih) return E_UNEXPECTED;
    const int width = bih->biWidth, height = std::abs(bih->biHeight);
    const bool rgb32 = mt.subtype == MEDIASUBTYPE_RGB32;
    // RGB24 and RGB32 DIBs store bytes in BGR order; BGR0 leaves the fourth byte unused.
    const AVPixelFormat dstFormat = rgb32 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGR24;
    sws_.reset(sws_getCachedContext(sws_.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                    height, dstFormat, SWS_BILINEAR, nullptr, nullptr, nullptr));
    // If the converter cannot be set up, the frame is dropped without an error.
    if (!sws_) return S_OK;
    const long imageSize = static_cast<long>(DibImageSize(*bih));
    // DIB rows are padded to four bytes; for example, width 641 in RGB24 gives (641 * 24 + 31) /
    // 32 * 4 = 1924 bytes.
    const int stride = ((width * (rgb32 ? 32 : 24) + 31) / 32) * 4;
    picture_.resize(static_cast<std::size_t>(imageSize));
    // Bottom-up DIB: the first picture row goes to the last row of the buffer.
    std::uint8_t* dst[1] = {picture_.data() + static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1)};
    // The negative stride makes swscale write each following row one row higher in the buffer.
    const int dstStride[1] = {-stride};
    sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);

    // A frame lasts the input's average frame time, or a 25 fps frame if unknown, divided by
    // rate_; for example, 400000 at rate 2.0 gives 200000.
    const REFERENCE_TIME frameTime = avm::AvgTimePerFrameOf(m_pInput->CurrentMediaType());
    const REFERENCE_TIME step = static_cast<REFERENCE_TIME>((frameTime > 0 ? frameTime : UNITS / 25) / rate_);
    // The codec's best-effort stamp is already in 100 ns through pkt_timebase. Without a stamp,
    // the frame follows the previous one by one step.
    REFERENCE_TIME start = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : next_;
    needAnchor_ = false;
    // next_ advances even for frames skipped below, so an unstamped frame after them is still
    // placed in sequence.
    next_ = start + step;
    if (start < 0) return S_OK;  // decoded only to reach the seek position
    return DeliverBytes(picture_.data(), imageSize, start, start + step, true);
}
