/*
 * Implements the video and audio compressor filters on libavcodec. For video, Receive converts
 * each RGB frame to YUV420P with swscale and gives it a frame-numbered pts taken from the sample
 * time; Drain then feeds the frame to the encoder and delivers every packet that is ready. For
 * audio, Receive resamples PCM with swresample into an audio FIFO held in the output sample
 * format, and EncodeAvailable either passes PCM on in chunks or cuts codec-sized frames and
 * delivers the resulting packets, timed from the first input time plus a sample count.
 * StartStreaming must build the codec, converter and FIFO before Receive can run, and
 * StopStreaming frees them. EndOfStream drains under the receive lock before the base class passes
 * end of stream downstream, so the last packets go out first.
 */
#include "platform/media/AvEncoder.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include "platform/base/DebugLog.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/media/MediaTypeMap.h"

namespace media {

namespace {

// Only RGB24 or RGB32 video whose format block yields a bitmap header passes.
bool IsRgbInput(const CMediaType& mt) {
    return mt.majortype == MEDIATYPE_Video && (mt.subtype == MEDIASUBTYPE_RGB24 || mt.subtype == MEDIASUBTYPE_RGB32) &&
           BitmapHeaderFromBlock(mt.formattype, FormatBytes(mt)).has_value();
}

bool IsPcmInput(const CMediaType& mt) {
    // Besides the ranges, the block alignment must fit the shape: 16-bit stereo needs nBlockAlign
    // 4, 8-bit mono needs 1.
    auto wfx = WaveFormatOf(mt);
    return mt.majortype == MEDIATYPE_Audio && wfx && wfx->wFormatTag == WAVE_FORMAT_PCM &&
           (wfx->wBitsPerSample == 8 || wfx->wBitsPerSample == 16) && wfx->nChannels >= 1 && wfx->nChannels <= 2 &&
           wfx->nBlockAlign == wfx->nChannels * wfx->wBitsPerSample / 8 && wfx->nSamplesPerSec >= 1000 && wfx->nSamplesPerSec <= 192000;
}

// MPEG Layer-3 format: the WAVEFORMATEX and its 12-byte block (id 1, flags
// 2 = no padding, block size, 1 frame a block, codec delay 1393).
CMediaType Mp3Type(DWORD rate, WORD channels, DWORD bitRate) {
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = 0x0055;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = rate;
    // A 128000 bit/s preset gives 16000 bytes per second.
    wfx.nAvgBytesPerSec = bitRate / 8;
    wfx.nBlockAlign = 1;
    wfx.wBitsPerSample = 0;
    wfx.cbSize = 12;
    CMediaType mt;
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = MEDIASUBTYPE_MP3;
    mt.formattype = FORMAT_WaveFormatEx;
    mt.bFixedSizeSamples = FALSE;
    mt.lSampleSize = 1;
    ByteWriter w;
    WriteWaveFormat(w, wfx);
    w.U16(1);
    w.U32(2);
    // Block size is 144 * bit rate / rate at rates of 32000 and up, and half that below them (the
    // rate is doubled). 128000 at 44100 gives 417, and 32000 at 22050 gives 144*32000/44100 = 104.
    w.U16(static_cast<std::uint16_t>(144 * bitRate / (rate >= 32000 ? rate : rate * 2)));
    w.U16(1);
    w.U16(1393);
    mt.SetFormat(w.Data());
    return mt;
}

// Compares only the fields that tell the presets apart; nBlockAlign, cbSize and the bytes after
// the WAVEFORMATEX are not compared.
bool SameAudioFormat(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    auto wa = WaveFormatOf(a), wb = WaveFormatOf(b);
    return a.majortype == b.majortype && a.subtype == b.subtype && wa && wb && wa->wFormatTag == wb->wFormatTag &&
           wa->nChannels == wb->nChannels && wa->nSamplesPerSec == wb->nSamplesPerSec && wa->wBitsPerSample == wb->wBitsPerSample &&
           wa->nAvgBytesPerSec == wb->nAvgBytesPerSec;
}

// IsPcmInput lets through only 8 or 16 bits, so any other value is treated as 16-bit signed.
AVSampleFormat PcmFormat(WORD bits) { return bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16; }

}  // namespace

// ------------------------------------------------------------------ video

CAvVideoEncoder::CAvVideoEncoder(const VideoCompressorEntry& entry, IUnknown* outer, HRESULT* phr)
    : CTransformFilter("Video compressor", outer, CLSID_AvVideoEncoder), entry_(entry) {
    (void)phr;
    avm::InitFfmpegLogging();
}

HRESULT CAvVideoEncoder::CheckInputType(const CMediaType* mt) {
    if (!mt) return E_POINTER;
    if (!IsRgbInput(*mt)) return VFW_E_TYPE_NOT_ACCEPTED;
    auto bih = BitmapHeaderFromBlock(mt->formattype, FormatBytes(*mt));
    // The sign of biHeight only gives the row order, so the size checks use its magnitude.
    const long h = std::abs(bih->biHeight);
    // The encoder runs in YUV420P, whose chroma planes are half size in each direction, so only
    // even sizes from 2 up to 4096 pass.
    if (bih->biWidth <= 0 || h == 0 || bih->biWidth > 4096 || h > 4096 || (bih->biWidth & 1) || (h & 1)) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

REFERENCE_TIME CAvVideoEncoder::FrameTime() const {
    const REFERENCE_TIME t = avm::AvgTimePerFrameOf(m_pInput->CurrentMediaType());
    // UNITS / 25 is 400000, so a missing or zero AvgTimePerFrame counts as 25 frames a second.
    return t > 0 ? t : UNITS / 25;
}

// Offers a single type, built from the connected input: same width, the height made positive, the
// entry's FOURCC and bit rate.
HRESULT CAvVideoEncoder::GetMediaType(int position, CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    const CMediaType& in = m_pInput->CurrentMediaType();
    auto bih = BitmapHeaderFromBlock(in.formattype, FormatBytes(in));
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = FrameTime();
    vih.dwBitRate = static_cast<DWORD>(entry_.bitRate);
    vih.bmiHeader.biWidth = bih->biWidth;
    vih.bmiHeader.biHeight = std::abs(bih->biHeight);
    vih.rcSource = RECT{0, 0, vih.bmiHeader.biWidth, vih.bmiHeader.biHeight};
    vih.rcTarget = vih.rcSource;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = entry_.fourcc;
    // 24 bits per pixel are assumed whatever the input depth: 640x480 gives 921600.
    vih.bmiHeader.biSizeImage = static_cast<DWORD>(vih.bmiHeader.biWidth * vih.bmiHeader.biHeight * 3);
    pmt->InitMediaType();
    pmt->majortype = MEDIATYPE_Video;
    pmt->subtype = FourCCMap(entry_.fourcc);
    pmt->formattype = FORMAT_VideoInfo;
    pmt->bFixedSizeSamples = FALSE;
    pmt->bTemporalCompression = TRUE;
    ByteWriter w;
    WriteVideoInfoHeader(w, vih);
    pmt->SetFormat(w.Data());
    return S_OK;
}

HRESULT CAvVideoEncoder::CheckTransform(const CMediaType* in, const CMediaType* out) {
    if (!in || !out) return E_POINTER;
    // Bit depth, frame time and bit rate of the proposed output are not checked, only the subtype
    // and the picture size.
    if (out->majortype != MEDIATYPE_Video || out->subtype != FourCCMap(entry_.fourcc)) return VFW_E_TYPE_NOT_ACCEPTED;
    auto bin = BitmapHeaderFromBlock(in->formattype, FormatBytes(*in));
    auto bout = BitmapHeaderFromBlock(out->formattype, FormatBytes(*out));
    if (!bin || !bout || bin->biWidth != bout->biWidth || std::abs(bin->biHeight) != std::abs(bout->biHeight))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CAvVideoEncoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    const CMediaType& mt = m_pOutput->CurrentMediaType();
    auto bih = BitmapHeaderFromBlock(mt.formattype, FormatBytes(mt));
    if (!bih) return E_UNEXPECTED;
    // Room for one uncompressed 24-bit picture plus 64 KiB: 320x240 gives 230400 + 65536 = 295936
    // bytes.
    const long size = bih->biWidth * std::abs(bih->biHeight) * 3 + 65536;
    ALLOCATOR_PROPERTIES request = *props;
    request.cBuffers = std::max<long>(request.cBuffers, 4);
    request.cbBuffer = std::max<long>(request.cbBuffer, size);
    request.cbAlign = std::max<long>(request.cbAlign, 1);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    // The allocator may grant less than asked; a buffer smaller than size is refused, since Drain
    // copies whole packets.
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT CAvVideoEncoder::StartStreaming() {
    const AVCodec* enc = avcodec_find_encoder_by_name(entry_.encoder);
    const CMediaType& in = m_pInput->CurrentMediaType();
    auto bih = BitmapHeaderFromBlock(in.formattype, FormatBytes(in));
    if (!enc || !bih) return VFW_E_TYPE_NOT_ACCEPTED;
    codec_.reset(avcodec_alloc_context3(enc));
    frame_.reset(av_frame_alloc());
    if (!codec_ || !frame_) return E_OUTOFMEMORY;
    // Rounded frames per second, at least 1: a frame time of 333667 gives 29.97, which rounds to
    // 30.
    const int fps = std::max(1, static_cast<int>(std::lround(double(UNITS) / double(FrameTime()))));
    codec_->width = bih->biWidth;
    codec_->height = std::abs(bih->biHeight);
    // With a time base of 1/fps, each pts step is one frame.
    codec_->time_base = AVRational{1, fps};
    codec_->framerate = AVRational{fps, 1};
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    codec_->bit_rate = entry_.bitRate;
    // A key frame comes at least every ten seconds of frames.
    codec_->gop_size = fps * 10;
    int err = avcodec_open2(codec_.get(), enc, nullptr);
    if (err < 0) {
        DebugLogf("media", "video compressor: %s", avm::ErrorText(err).c_str());
        // Dropping the context makes Receive answer VFW_E_WRONG_STATE instead of encoding.
        codec_.reset();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    frame_->format = codec_->pix_fmt;
    frame_->width = codec_->width;
    frame_->height = codec_->height;
    // The frame buffer is allocated once here and reused for every input; Receive makes it
    // writable again before each conversion.
    if (av_frame_get_buffer(frame_.get(), 0) < 0) return E_OUTOFMEMORY;
    // -1 lets the first frame take pts 0.
    lastPts_ = -1;
    discontinuity_ = true;
    return S_OK;
}

HRESULT CAvVideoEncoder::StopStreaming() {
    codec_.reset();
    frame_.reset();
    sws_.reset();
    return S_OK;
}

// A null frame puts the encoder into draining, so the loop below collects every packet still held.
// Send errors other than AVERROR_EOF end the call with S_OK and deliver nothing.
HRESULT CAvVideoEncoder::Drain(const AVFrame* frame) {
    int err = avcodec_send_frame(codec_.get(), frame);
    if (err < 0 && err != AVERROR_EOF) return S_OK;
    avm::PacketPtr packet(av_packet_alloc());
    // Units per frame: at 30 fps, 10000000 / 30 = 333333.
    const REFERENCE_TIME step = UNITS * codec_->time_base.num / codec_->time_base.den;
    while (packet && avcodec_receive_packet(codec_.get(), packet.get()) == 0) {
        ComPtr<IMediaSample> out;
        HRESULT hr = m_pOutput->GetDeliveryBuffer(out.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
        if (FAILED(hr) || !out) return hr;
        // DecideBufferSize sized buffers for an uncompressed picture plus 64 KiB, so only a larger
        // packet ends up here.
        if (packet->size > out->GetSize()) return E_UNEXPECTED;
        BYTE* dst = nullptr;
        out->GetPointer(&dst);
        std::memcpy(dst, packet->data, static_cast<std::size_t>(packet->size));
        out->SetActualDataLength(packet->size);
        REFERENCE_TIME start = packet->pts * step, stop = start + step;
        out->SetTime(&start, &stop);
        out->SetSyncPoint((packet->flags & AV_PKT_FLAG_KEY) != 0);
        out->SetDiscontinuity(discontinuity_);
        // Only the first packet delivered after StartStreaming is marked as a discontinuity.
        discontinuity_ = false;
        av_packet_unref(packet.get());
        hr = m_pOutput->Deliver(out.Get());
        // Any result other than S_OK from downstream, including S_FALSE, stops delivery and is
        // passed back.
        if (hr != S_OK) return hr;
    }
    return S_OK;
}

HRESULT CAvVideoEncoder::Receive(IMediaSample* sample) {
    if (!codec_) return VFW_E_WRONG_STATE;
    const CMediaType& in = m_pInput->CurrentMediaType();
    auto bih = BitmapHeaderFromBlock(in.formattype, FormatBytes(in));
    const bool rgb32 = in.subtype == MEDIASUBTYPE_RGB32;
    const int width = bih->biWidth, height = std::abs(bih->biHeight);
    // DIB rows are padded to four bytes: 101 pixels of RGB24 give (2424 + 31) / 32 * 4 = 304
    // bytes.
    const int stride = ((width * (rgb32 ? 32 : 24) + 31) / 32) * 4;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (sample->GetActualDataLength() < static_cast<long>(stride) * height) return S_OK;  // a short frame is skipped
    // Ownership passes to swscale, which returns the same context while size and format stay the
    // same, or a new one otherwise.
    sws_.reset(sws_getCachedContext(sws_.release(), width, height, rgb32 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGR24, width, height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws_ || av_frame_make_writable(frame_.get()) < 0) return E_OUTOFMEMORY;
    // A bottom-up DIB (positive height) starts with the picture's last row.
    const std::uint8_t* src[1] = {bih->biHeight > 0 ? data + static_cast<std::size_t>(stride) * (height - 1) : data};
    // A negative stride makes sws_scale step backwards through the buffer, so a bottom-up DIB
    // comes out top-down.
    const int srcStride[1] = {bih->biHeight > 0 ? -stride : stride};
    sws_scale(sws_.get(), src, srcStride, 0, height, frame_->data, frame_->linesize);
    REFERENCE_TIME start = 0, stop = 0;
    const REFERENCE_TIME step = UNITS * codec_->time_base.num / codec_->time_base.den;
    // The start time is rounded to the nearest frame: 1000000 at a step of 333333 gives 1166666 /
    // 333333 = 3. A sample without a time takes the next frame number.
    std::int64_t pts = SUCCEEDED(sample->GetTime(&start, &stop)) ? (start + step / 2) / step : lastPts_ + 1;
    // The encoder needs strictly rising pts, so repeated or earlier times are moved one past the
    // last.
    if (pts <= lastPts_) pts = lastPts_ + 1;
    lastPts_ = pts;
    frame_->pts = pts;
    return Drain(frame_.get());
}

HRESULT CAvVideoEncoder::EndOfStream() {
    {
        // The receive lock keeps draining from overlapping a Receive on the streaming thread.
        CAutoLock lock(&m_csReceive);
        if (codec_) Drain(nullptr);
    }
    return CTransformFilter::EndOfStream();
}

// ------------------------------------------------------------------ audio

std::vector<CMediaType> AudioCompressorFormats(const AudioCompressorEntry& entry) {
    // An entry without an encoder name is PCM and gets 16 presets (four rates times four sizes and
    // channel counts). Any entry with an encoder gets the seven MPEG Layer-3 presets below.
    std::vector<CMediaType> out;
    if (!entry.encoder) {
        // The PCM presets, in preset order.
        for (DWORD rate : {8000u, 11025u, 22050u, 44100u})
            for (auto [bits, channels] : {std::pair<WORD, WORD>{8, 1}, {16, 1}, {8, 2}, {16, 2}})
                out.push_back(MakeAudioType(MakePcmWaveFormat(rate, channels, bits)));
        return out;
    }
    struct F {
        DWORD rate;
        WORD channels;
        DWORD bitRate;
    };
    for (F f : {F{44100, 2, 128000}, F{44100, 1, 64000}, F{48000, 2, 128000}, F{32000, 2, 128000}, F{22050, 2, 64000},
                F{22050, 1, 32000}, F{16000, 1, 32000}})
        out.push_back(Mp3Type(f.rate, f.channels, f.bitRate));
    return out;
}

// The pin keeps a plain pointer to the filter it belongs to.
CAudioEncoderOutputPin::CAudioEncoderOutputPin(CAvAudioEncoder* filter, HRESULT* phr)
    : CTransformOutputPin("Audio compressor output", filter, phr, u"XForm Out"), encoder_(filter) {}

HRESULT CAudioEncoderOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // IAMStreamConfig is added on top of the base pin's interfaces.
    if (riid == IID_IAMStreamConfig) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    return CTransformOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CAudioEncoderOutputPin::SetFormat(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    return encoder_->ChooseFormat(*pmt);
}

HRESULT CAudioEncoderOutputPin::GetFormat(AM_MEDIA_TYPE** pmt) {
    if (!pmt) return E_POINTER;
    CMediaType mt = encoder_->CurrentOutputFormat();
    // An invalid type comes back only when the input is unconnected and there are no presets.
    if (!mt.IsValid()) return VFW_E_NOT_CONNECTED;
    *pmt = CreateMediaType(&mt);
    return *pmt ? S_OK : E_OUTOFMEMORY;
}

HRESULT CAudioEncoderOutputPin::GetNumberOfCapabilities(int* count, int* size) {
    if (!count || !size) return E_POINTER;
    *count = static_cast<int>(encoder_->Formats().size());
    *size = sizeof(AUDIO_STREAM_CONFIG_CAPS);
    return S_OK;
}

HRESULT CAudioEncoderOutputPin::GetStreamCaps(int index, AM_MEDIA_TYPE** pmt, BYTE* caps) {
    if (!pmt || !caps) return E_POINTER;
    const auto& formats = encoder_->Formats();
    // An index past the end gives S_FALSE, with nothing written.
    if (index < 0 || index >= static_cast<int>(formats.size())) return S_FALSE;
    *pmt = CreateMediaType(&formats[static_cast<std::size_t>(index)]);
    if (!*pmt) return E_OUTOFMEMORY;
    // Every preset carries a WAVEFORMATEX, so the dereference holds for any index in range.
    const WAVEFORMATEX wfx = *WaveFormatOf(formats[static_cast<std::size_t>(index)]);
    AUDIO_STREAM_CONFIG_CAPS c;
    c.guid = FORMAT_WaveFormatEx;
    // Each capability is one fixed format, so each minimum equals its maximum; MP3 presets report
    // 0 bits per sample.
    c.MinimumChannels = c.MaximumChannels = wfx.nChannels;
    c.MinimumBitsPerSample = c.MaximumBitsPerSample = wfx.wBitsPerSample;
    c.MinimumSampleFrequency = c.MaximumSampleFrequency = wfx.nSamplesPerSec;
    std::memcpy(caps, &c, sizeof c);
    return S_OK;
}

CAvAudioEncoder::CAvAudioEncoder(const AudioCompressorEntry& entry, IUnknown* outer, HRESULT* phr)
    : CTransformFilter("Audio compressor", outer, CLSID_AvAudioEncoder), entry_(entry), formats_(AudioCompressorFormats(entry)) {
    (void)phr;
    avm::InitFfmpegLogging();
}

CAvAudioEncoder::~CAvAudioEncoder() {
    // The FIFO is a raw libavutil pointer and is freed by hand, here and in StopStreaming.
    if (fifo_) av_audio_fifo_free(fifo_);
}

// Replaces the base pins so the output pin is the IAMStreamConfig pin. Both pins share hr, so a
// failure from either constructor is returned.
HRESULT CAvAudioEncoder::CreatePins() {
    HRESULT hr = S_OK;
    m_pInput = new (std::nothrow) CTransformInputPin("Audio compressor input", this, &hr, u"XForm In");
    if (!m_pInput || FAILED(hr)) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    m_pOutput = new (std::nothrow) CAudioEncoderOutputPin(this, &hr);
    if (!m_pOutput || FAILED(hr)) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CAvAudioEncoder::CheckInputType(const CMediaType* mt) {
    if (!mt) return E_POINTER;
    return IsPcmInput(*mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Choice order: the format SetFormat stored; the first preset when the input is unconnected; for
// PCM, the input's own format; otherwise the first preset with the input's rate and channel count,
// such as {22050, 1, 32000} for 22050 Hz mono; and failing all of those, the first preset.
CMediaType CAvAudioEncoder::CurrentOutputFormat() {
    {
        // chosen_ is read and written only under formatMutex_.
        std::lock_guard lock(formatMutex_);
        if (chosen_.IsValid()) return chosen_;
    }
    if (!m_pInput->IsConnected()) return formats_.empty() ? CMediaType() : formats_.front();
    const CMediaType& in = m_pInput->CurrentMediaType();
    auto wfx = WaveFormatOf(in);
    if (!entry_.encoder) return MakeAudioType(*wfx);  // PCM keeps the input's format until told otherwise
    for (const CMediaType& f : formats_) {
        auto o = WaveFormatOf(f);
        if (o->nSamplesPerSec == wfx->nSamplesPerSec && o->nChannels == wfx->nChannels) return f;
    }
    return formats_.front();
}

HRESULT CAvAudioEncoder::ChooseFormat(const AM_MEDIA_TYPE& mt) {
    bool known = false;
    // Only an exact preset is accepted, so for a PCM entry the input's own format can be chosen
    // only if it is one of the presets.
    for (const CMediaType& f : formats_) known = known || SameAudioFormat(f, mt);
    if (!known) return VFW_E_INVALIDMEDIATYPE;
    {
        std::lock_guard lock(formatMutex_);
        // The choice is kept even when the reconnect below is refused with VFW_E_NOT_STOPPED, so
        // it still holds for the next connection.
        chosen_ = mt;
    }
    if (m_pOutput->IsConnected()) {
        if (!IsStopped()) return VFW_E_NOT_STOPPED;
        return ReconnectPin(m_pOutput, &mt);
    }
    return S_OK;
}

HRESULT CAvAudioEncoder::GetMediaType(int position, CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    return pmt->Set(CurrentOutputFormat());
}

HRESULT CAvAudioEncoder::CheckTransform(const CMediaType* in, const CMediaType* out) {
    if (!in || !out) return E_POINTER;
    if (!IsPcmInput(*in)) return VFW_E_TYPE_NOT_ACCEPTED;
    // A PCM entry may also pass the input format through unchanged.
    if (!entry_.encoder && SameAudioFormat(*in, *out)) return S_OK;
    for (const CMediaType& f : formats_)
        if (SameAudioFormat(f, *out)) return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CAvAudioEncoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    auto wfx = WaveFormatOf(m_pOutput->CurrentMediaType());
    if (!wfx) return E_UNEXPECTED;
    // Half a second of output and at least 64 KiB: 44100 Hz 16-bit stereo gives 176400 / 2 =
    // 88200, while 128 kbit/s MP3 gives 8000 and so 65536.
    const long size = std::max<long>(65536, static_cast<long>(wfx->nAvgBytesPerSec / 2));
    ALLOCATOR_PROPERTIES request = *props;
    request.cBuffers = std::max<long>(request.cBuffers, 8);
    request.cbBuffer = std::max<long>(request.cbBuffer, size);
    request.cbAlign = std::max<long>(request.cbAlign, 1);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT CAvAudioEncoder::StartStreaming() {
    auto in = WaveFormatOf(m_pInput->CurrentMediaType());
    auto out = WaveFormatOf(m_pOutput->CurrentMediaType());
    if (!in || !out) return E_UNEXPECTED;
    // out_ holds the output rate, channel count and block size used for timing and chunk sizes.
    out_ = *out;
    if (entry_.encoder) {
        const AVCodec* enc = avcodec_find_encoder_by_name(entry_.encoder);
        if (!enc) return VFW_E_TYPE_NOT_ACCEPTED;
        codec_.reset(avcodec_alloc_context3(enc));
        if (!codec_) return E_OUTOFMEMORY;
        codec_->sample_rate = static_cast<int>(out_.nSamplesPerSec);
        av_channel_layout_default(&codec_->ch_layout, out_.nChannels);
        // The encoder's first listed sample format is used, or S16 when it lists none.
        codec_->sample_fmt = enc->sample_fmts ? enc->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        codec_->bit_rate = static_cast<std::int64_t>(out_.nAvgBytesPerSec) * 8;
        // A time base of 1/rate makes codec pts count samples.
        codec_->time_base = AVRational{1, codec_->sample_rate};
        int err = avcodec_open2(codec_.get(), enc, nullptr);
        if (err < 0) {
            DebugLogf("media", "audio compressor: %s", avm::ErrorText(err).c_str());
            codec_.reset();
            return VFW_E_TYPE_NOT_ACCEPTED;
        }
        // The converter and FIFO produce this format, which may be planar.
        outFormat_ = codec_->sample_fmt;
    } else {
        outFormat_ = PcmFormat(out_.wBitsPerSample);
    }
    AVChannelLayout inLayout{}, outLayout{};
    av_channel_layout_default(&inLayout, in->nChannels);
    av_channel_layout_default(&outLayout, out_.nChannels);
    SwrContext* s = nullptr;
    // One converter changes channel count, rate and sample format together, using default layouts
    // for one or two channels.
    int err = swr_alloc_set_opts2(&s, &outLayout, outFormat_, static_cast<int>(out_.nSamplesPerSec), &inLayout,
                                  PcmFormat(in->wBitsPerSample), static_cast<int>(in->nSamplesPerSec), 0, nullptr);
    if (err < 0 || swr_init(s) < 0) {
        swr_free(&s);
        return E_FAIL;
    }
    swr_.reset(s);
    // The FIFO starts with room for 4096 samples and grows as it is written.
    fifo_ = av_audio_fifo_alloc(outFormat_, out_.nChannels, 4096);
    if (!fifo_) return E_OUTOFMEMORY;
    // The timeline starts again; Receive takes the anchor from the first timed sample.
    anchored_ = false;
    anchor_ = 0;
    samplesOut_ = 0;
    discontinuity_ = true;
    return S_OK;
}

HRESULT CAvAudioEncoder::StopStreaming() {
    codec_.reset();
    swr_.reset();
    if (fifo_) av_audio_fifo_free(fifo_);
    fifo_ = nullptr;
    return S_OK;
}

// Times are anchor_ + sample index * UNITS / rate: sample 1152 at 44100 lies 261224 units after
// the anchor. Negative indices, as codec pts before the first sample can be, are clamped to 0.
HRESULT CAvAudioEncoder::DeliverPacket(const std::uint8_t* data, long length, std::int64_t firstSample, std::int64_t samples) {
    ComPtr<IMediaSample> out;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(out.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
    if (FAILED(hr) || !out) return hr;
    if (length > out->GetSize()) return E_UNEXPECTED;
    BYTE* dst = nullptr;
    out->GetPointer(&dst);
    std::memcpy(dst, data, static_cast<std::size_t>(length));
    out->SetActualDataLength(length);
    REFERENCE_TIME start = anchor_ + std::max<std::int64_t>(0, firstSample) * UNITS / out_.nSamplesPerSec;
    REFERENCE_TIME stop = anchor_ + std::max<std::int64_t>(0, firstSample + samples) * UNITS / out_.nSamplesPerSec;
    out->SetTime(&start, &stop);
    // Every audio packet is marked as a sync point.
    out->SetSyncPoint(TRUE);
    out->SetDiscontinuity(discontinuity_);
    discontinuity_ = false;
    return m_pOutput->Deliver(out.Get());
}

HRESULT CAvAudioEncoder::EncodeAvailable(bool flush) {
    if (!codec_) {
        // PCM: hand on what the converter made, in pieces of at most 4096 samples.
        std::vector<std::uint8_t> buffer;
        while (av_audio_fifo_size(fifo_) > 0) {
            const int n = std::min(av_audio_fifo_size(fifo_), 4096);
            // PCM output is interleaved, so one plane of n * nBlockAlign bytes holds the chunk.
            buffer.resize(static_cast<std::size_t>(n) * out_.nBlockAlign);
            void* planes[1] = {buffer.data()};
            av_audio_fifo_read(fifo_, planes, n);
            HRESULT hr = DeliverPacket(buffer.data(), static_cast<long>(buffer.size()), samplesOut_, n);
            // The count advances before the result is checked, so a refused chunk still uses up
            // its time.
            samplesOut_ += n;
            if (hr != S_OK) return hr;
        }
        return S_OK;
    }
    // A codec that reports no fixed frame size is fed 1152-sample frames.
    const int frameSize = codec_->frame_size > 0 ? codec_->frame_size : 1152;
    avm::PacketPtr packet(av_packet_alloc());
    auto receive = [&]() -> HRESULT {
        while (avcodec_receive_packet(codec_.get(), packet.get()) == 0) {
            HRESULT hr = DeliverPacket(packet->data, packet->size, packet->pts, packet->duration);
            av_packet_unref(packet.get());
            if (hr != S_OK) return hr;
        }
        return S_OK;
    };
    // Only full frames are sent, except on flush, when the last partial frame is sent as well.
    while (av_audio_fifo_size(fifo_) >= frameSize || (flush && av_audio_fifo_size(fifo_) > 0)) {
        avm::FramePtr frame(av_frame_alloc());
        if (!frame) return E_OUTOFMEMORY;
        frame->nb_samples = frameSize;
        frame->format = codec_->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &codec_->ch_layout);
        frame->sample_rate = codec_->sample_rate;
        if (av_frame_get_buffer(frame.get(), 0) < 0) return E_OUTOFMEMORY;
        // Silence first, so a short final frame is padded out to frameSize.
        av_samples_set_silence(frame->data, 0, frameSize, out_.nChannels, codec_->sample_fmt);
        // n is below frameSize only for the final partial frame, and samplesOut_ counts only the
        // real samples.
        const int n = av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), frameSize);
        frame->pts = samplesOut_;
        samplesOut_ += n;
        if (avcodec_send_frame(codec_.get(), frame.get()) < 0) return E_FAIL;
        HRESULT hr = receive();
        if (hr != S_OK) return hr;
    }
    if (flush) {
        // A null frame starts draining; receive then collects the packets the encoder still holds.
        avcodec_send_frame(codec_.get(), nullptr);
        return receive();
    }
    return S_OK;
}

HRESULT CAvAudioEncoder::Receive(IMediaSample* sample) {
    if (!swr_ || !fifo_) return VFW_E_WRONG_STATE;
    auto in = WaveFormatOf(m_pInput->CurrentMediaType());
    REFERENCE_TIME start = 0, stop = 0;
    // The anchor comes from the first sample only. If that sample has no time, anchored_ is still
    // set and the anchor stays 0.
    if (!anchored_ && SUCCEEDED(sample->GetTime(&start, &stop))) anchor_ = start;
    anchored_ = true;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // A trailing partial block of bytes is ignored.
    const int inSamples = sample->GetActualDataLength() / in->nBlockAlign;
    if (inSamples <= 0) return S_OK;
    // Upper bound on output, including samples the converter already holds from earlier calls.
    const int maxOut = swr_get_out_samples(swr_.get(), inSamples);
    std::uint8_t** planes = nullptr;
    if (av_samples_alloc_array_and_samples(&planes, nullptr, out_.nChannels, std::max(maxOut, 1), outFormat_, 0) < 0)
        return E_OUTOFMEMORY;
    const std::uint8_t* src[1] = {data};
    // With rate conversion got can differ from inSamples; the converter keeps the rest for the
    // next call.
    const int got = swr_convert(swr_.get(), planes, maxOut, src, inSamples);
    if (got > 0) av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), got);
    // Frees the sample buffer first, then the pointer array.
    av_freep(&planes[0]);
    av_freep(&planes);
    return EncodeAvailable(false);
}

HRESULT CAvAudioEncoder::EndOfStream() {
    {
        CAutoLock lock(&m_csReceive);
        if (swr_ && fifo_) {
            // Asks how many samples the converter still holds; converting with a null input
            // flushes them.
            const int maxOut = swr_get_out_samples(swr_.get(), 0);
            std::uint8_t** planes = nullptr;
            if (maxOut > 0 && av_samples_alloc_array_and_samples(&planes, nullptr, out_.nChannels, maxOut, outFormat_, 0) >= 0) {
                const int got = swr_convert(swr_.get(), planes, maxOut, nullptr, 0);
                if (got > 0) av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), got);
                av_freep(&planes[0]);
                av_freep(&planes);
            }
            // The flush result is not checked; end of stream goes downstream either way.
            EncodeAvailable(true);
        }
    }
    // The base class sends end of stream only after the drained packets have been delivered.
    return CTransformFilter::EndOfStream();
}

}  // namespace media
