/*
 * A DirectShow sink filter that encodes PCM audio and RGB video with FFmpeg into an ASF file. The
 * profile decides the pins: always an audio pin, plus a video pin for a video profile. Pause from
 * stopped calls Start, which opens an encoder per connected pin and writes the header. Receive
 * passes each sample to Write, which converts and encodes it, and EndOfStream flushes the pin.
 * Once every connected pin has ended, Finish writes the trailer and raises EC_COMPLETE; Stop
 * finishes without the event. muxMutex_ guards the FFmpeg state and lock_ the pins and path, and
 * wherever both are held muxMutex_ is taken first.
 */
#include "platform/media/AsfWriter.h"

#include <cmath>
#include <cstring>

#include "platform/base/DebugLog.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/MediaGuids.h"

namespace media {

namespace {

const AMOVIESETUP_MEDIATYPE kAudioIn{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_MEDIATYPE kVideoIn{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
// Registration data only: CheckMediaType also accepts RGB32 video.
const AMOVIESETUP_PIN kPins[] = {
    {u"Audio Input 01", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &kAudioIn},
    {u"Video Input 01", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &kVideoIn},
};
// Profile 10 has video, so a new filter has both an audio and a video pin.
constexpr DWORD kDefaultProfile = 10;

}  // namespace

// MERIT_DO_NOT_USE keeps automatic graph building from picking this filter.
const AMOVIESETUP_FILTER g_AsfWriterSetup{&CLSID_WMAsfWriter, u"WM ASF Writer", MERIT_DO_NOT_USE, 2, kPins};

// ------------------------------------------------------------------- pins

CAsfInputPin::CAsfInputPin(CAsfWriter* filter, CCritSec* lock, HRESULT* phr, bool video)
    : CBaseInputPin("ASF writer input", filter, lock, phr, video ? u"Video Input 01" : u"Audio Input 01"), writer_(filter), video_(video) {}

// Video needs RGB24 or RGB32 with a bitmap header of positive width and nonzero height; the
// height's sign gives the row order that Write uses. Audio needs 8- or 16-bit PCM, one or two
// channels, a rate from 1 to 192000 Hz and a matching nBlockAlign (16-bit stereo needs 4), since
// Write counts samples by it.
HRESULT CAsfInputPin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (video_) {
        if (pmt->majortype != MEDIATYPE_Video || (pmt->subtype != MEDIASUBTYPE_RGB24 && pmt->subtype != MEDIASUBTYPE_RGB32))
            return VFW_E_TYPE_NOT_ACCEPTED;
        auto bih = BitmapHeaderFromBlock(pmt->formattype, FormatBytes(*pmt));
        return bih && bih->biWidth > 0 && bih->biHeight != 0 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    auto wfx = WaveFormatOf(*pmt);
    if (pmt->majortype != MEDIATYPE_Audio || !wfx || wfx->wFormatTag != WAVE_FORMAT_PCM ||
        (wfx->wBitsPerSample != 8 && wfx->wBitsPerSample != 16) || wfx->nChannels < 1 || wfx->nChannels > 2 || wfx->nSamplesPerSec == 0 ||
        wfx->nSamplesPerSec > 192000 || wfx->nBlockAlign != wfx->nChannels * wfx->wBitsPerSample / 8)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CAsfInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Any result from the base class other than S_OK is returned without writing the sample.
    if (hr != S_OK) return hr;
    return writer_->Write(this, sample);
}

HRESULT CAsfInputPin::EndOfStream() {
    // The end is recorded by the writer; the pin always reports success.
    writer_->InputEnded(this);
    return S_OK;
}

// ----------------------------------------------------------------- filter

CAsfWriter::CAsfWriter(IUnknown* outer, HRESULT* phr) : CBaseFilter("ASF writer", outer, &lock_, CLSID_WMAsfWriter, phr) {
    avm::InitFfmpegLogging();
    // The default profile is always in the table, and a new filter is stopped with no pins, so
    // MakePins succeeds.
    MakePins(*FindAsfProfile(kDefaultProfile));
}

CAsfWriter::~CAsfWriter() {
    // Frees the encoders and output still open under the lock that Write uses.
    std::lock_guard lock(muxMutex_);
    FreeOutput();
}

CUnknown* CAsfWriter::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CAsfWriter(outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

HRESULT CAsfWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IFileSinkFilter) return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    if (riid == IID_IConfigAsfWriter) return GetInterface(static_cast<IConfigAsfWriter*>(this), ppv);
    if (riid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    // Seeking exists only after MakePins has made the pass-through, which forwards to the audio
    // pin.
    if (riid == IID_IMediaSeeking && position_) return position_->NonDelegatingQueryInterface(riid, ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

const AMOVIESETUP_FILTER* CAsfWriter::GetSetupData() { return &g_AsfWriterSetup; }

int CAsfWriter::GetPinCount() {
    CAutoLock lock(&lock_);
    return static_cast<int>(pins_.size());
}

CBasePin* CAsfWriter::GetPin(int n) {
    CAutoLock lock(&lock_);
    return n >= 0 && n < static_cast<int>(pins_.size()) ? pins_[static_cast<std::size_t>(n)].get() : nullptr;
}

HRESULT CAsfWriter::MakePins(const AsfProfile& profile) {
    CAutoLock lock(&lock_);
    // The profile can change only while the filter is stopped and no pin is connected.
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    for (auto& pin : pins_)
        if (pin->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    // Old pins move to retired_ instead of being destroyed, so pointers handed out by GetPin stay
    // valid.
    for (auto& pin : pins_) retired_.push_back(std::move(pin));
    pins_.clear();
    HRESULT hr = S_OK;
    pins_.push_back(std::make_unique<CAsfInputPin>(this, &lock_, &hr, false));
    if (profile.video) pins_.push_back(std::make_unique<CAsfInputPin>(this, &lock_, &hr, true));
    position_ = std::make_unique<CPosPassThru>("ASF writer seeking", static_cast<IBaseFilter*>(this), &hr, pins_[0].get());
    profile_ = profile;
    // Tells the graph that the set of pins has changed.
    IncrementPinVersion();
    return hr;
}

HRESULT CAsfWriter::ConfigureFilterUsingProfileId(DWORD profileId) {
    auto profile = FindAsfProfile(profileId);
    // An unknown id leaves the pins and profile unchanged.
    if (!profile) return E_INVALIDARG;
    return MakePins(*profile);
}

HRESULT CAsfWriter::GetCurrentProfileId(DWORD* profileId) {
    if (!profileId) return E_POINTER;
    CAutoLock lock(&lock_);
    *profileId = profile_.id;
    return S_OK;
}

HRESULT CAsfWriter::ConfigureFilterUsingProfile(IWMProfile* profile) {
    if (!profile) return E_POINTER;
    DWORD id = 0;
    HRESULT hr = profile->GetProfileId(&id);
    // Only the profile's id is read; the writer configures from its own table.
    return FAILED(hr) ? hr : ConfigureFilterUsingProfileId(id);
}

HRESULT CAsfWriter::SetFileName(LPCWSTR fileName, const AM_MEDIA_TYPE*) {
    if (!fileName) return E_POINTER;
    if (!*fileName) return E_INVALIDARG;
    CAutoLock lock(&lock_);
    // The media type argument is ignored; the name changes only while stopped, so Start sees one
    // stable path.
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    path_ = fileName;
    return S_OK;
}

HRESULT CAsfWriter::GetCurFile(LPWSTR* fileName, AM_MEDIA_TYPE* pmt) {
    if (!fileName) return E_POINTER;
    CAutoLock lock(&lock_);
    *fileName = nullptr;
    // No media type is reported; an empty path yields S_OK with a null name.
    if (pmt) *pmt = AM_MEDIA_TYPE{};
    if (path_.empty()) return S_OK;
    // The copy includes the terminator and is allocated with CoTaskMemAlloc, so the caller frees
    // it with CoTaskMemFree.
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((path_.size() + 1) * sizeof(char16_t)));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, path_.c_str(), (path_.size() + 1) * sizeof(char16_t));
    *fileName = copy;
    return S_OK;
}

HRESULT CAsfWriter::Pause() {
    const bool wasStopped = IsStopped();
    HRESULT hr = CBaseFilter::Pause();
    // Only the move from stopped to paused starts output; pausing a running filter does not reopen
    // the file. A failed Start is logged and returned after the base state has already changed.
    if (FAILED(hr) || !wasStopped) return hr;
    hr = Start();
    if (FAILED(hr)) DebugLogf("media", "asf writer: cannot start (0x%08X)", static_cast<unsigned>(hr));
    return hr;
}

HRESULT CAsfWriter::Stop() {
    // Finish(false) writes the trailer without EC_COMPLETE, and does nothing when output never
    // started or already finished.
    Finish(false);
    return CBaseFilter::Stop();
}

HRESULT CAsfWriter::OpenEncoder(CAsfInputPin* pin) {
    const AVCodec* enc = avcodec_find_encoder(pin->IsVideo() ? AV_CODEC_ID_WMV2 : AV_CODEC_ID_WMAV2);
    if (!enc) return VFW_E_TYPE_NOT_ACCEPTED;
    pin->codec.reset(avcodec_alloc_context3(enc));
    pin->frame.reset(av_frame_alloc());
    if (!pin->codec || !pin->frame) return E_OUTOFMEMORY;
    AVCodecContext* c = pin->codec.get();
    // Muxers that want global headers get the codec extradata this way.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (pin->IsVideo()) {
        c->width = profile_.width;
        c->height = profile_.height;
        c->time_base = AVRational{1, profile_.fps};
        c->framerate = AVRational{profile_.fps, 1};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->bit_rate = profile_.videoBitRate;
        // For profile 10: 15 frames a second times 5 seconds gives a key frame every 75 frames.
        c->gop_size = profile_.fps * profile_.keyFrameSeconds;
    } else {
        c->sample_rate = profile_.sampleRate;
        av_channel_layout_default(&c->ch_layout, profile_.channels);
        // The encoder's first listed sample format, else planar float.
        c->sample_fmt = enc->sample_fmts ? enc->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        c->bit_rate = profile_.audioBitRate;
        // A time base of one sample makes audio pts a sample count.
        c->time_base = AVRational{1, profile_.sampleRate};
    }
    int err = avcodec_open2(c, enc, nullptr);
    if (err < 0) {
        DebugLogf("media", "asf writer: encoder: %s", avm::ErrorText(err).c_str());
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    pin->stream = avformat_new_stream(output_, nullptr);
    if (!pin->stream || avcodec_parameters_from_context(pin->stream->codecpar, c) < 0) return E_OUTOFMEMORY;
    // The muxer may change the stream time base when the header is written, hence the rescale in
    // SendFrame.
    pin->stream->time_base = c->time_base;
    if (pin->IsVideo()) {
        pin->frame->format = c->pix_fmt;
        pin->frame->width = c->width;
        pin->frame->height = c->height;
        if (av_frame_get_buffer(pin->frame.get(), 0) < 0) return E_OUTOFMEMORY;
        // -1 lets frame number 0 pass the check in Write, which drops numbers not above nextPts.
        pin->nextPts = -1;
    } else {
        auto wfx = WaveFormatOf(pin->CurrentMediaType());
        AVChannelLayout inLayout{};
        av_channel_layout_default(&inLayout, wfx->nChannels);
        SwrContext* s = nullptr;
        // Converts interleaved u8 or s16 input at its own rate and channel count to the encoder's
        // layout, format and rate.
        err = swr_alloc_set_opts2(&s, &c->ch_layout, c->sample_fmt, c->sample_rate, &inLayout,
                                  wfx->wBitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16, static_cast<int>(wfx->nSamplesPerSec),
                                  0, nullptr);
        if (err < 0 || swr_init(s) < 0) {
            swr_free(&s);
            return E_FAIL;
        }
        pin->swr.reset(s);
        // The FIFO starts with room for 4096 samples and grows as av_audio_fifo_write needs.
        pin->fifo = av_audio_fifo_alloc(c->sample_fmt, profile_.channels, 4096);
        if (!pin->fifo) return E_OUTOFMEMORY;
        pin->nextPts = 0;
    }
    return S_OK;
}

HRESULT CAsfWriter::Start() {
    std::lock_guard lock(muxMutex_);
    FreeOutput();
    WString path;
    std::vector<CAsfInputPin*> pins;
    {
        // The path and pin list are copied under lock_, and the rest runs under muxMutex_ alone.
        CAutoLock filterLock(&lock_);
        path = path_;
        for (auto& p : pins_) pins.push_back(p.get());
    }
    if (path.empty()) return VFW_E_WRONG_STATE;
    const std::string file = ToUtf8(path);
    if (avformat_alloc_output_context2(&output_, nullptr, "asf", file.c_str()) < 0 || !output_) return E_OUTOFMEMORY;
    for (CAsfInputPin* pin : pins) {
        // Every pin's end flag is reset, but an unconnected pin gets no encoder, so Write,
        // InputEnded and Finish skip it.
        pin->ended = false;
        if (!pin->IsConnected()) continue;
        HRESULT hr = OpenEncoder(pin);
        if (FAILED(hr)) return hr;
    }
    // With no connected pin there is no stream to write.
    if (output_->nb_streams == 0) return VFW_E_NOT_CONNECTED;
    int err = avio_open(&output_->pb, file.c_str(), AVIO_FLAG_WRITE);
    // On a failure from here on, output_ stays allocated with headerWritten_ false, so Write
    // refuses samples until the next Start or FreeOutput.
    if (err < 0) return E_ACCESSDENIED;
    err = avformat_write_header(output_, nullptr);
    if (err < 0) {
        DebugLogf("media", "asf writer: header: %s", avm::ErrorText(err).c_str());
        return E_FAIL;
    }
    headerWritten_ = true;
    finished_ = false;
    return S_OK;
}

HRESULT CAsfWriter::SendFrame(CAsfInputPin* pin, const AVFrame* frame) {
    int err = avcodec_send_frame(pin->codec.get(), frame);
    // AVERROR_EOF, an encoder already flushed, still lets the loop below drain packets.
    if (err < 0 && err != AVERROR_EOF) return S_OK;
    avm::PacketPtr packet(av_packet_alloc());
    // Writes every packet the encoder has ready; EAGAIN or end of stream ends the loop.
    while (packet && avcodec_receive_packet(pin->codec.get(), packet.get()) == 0) {
        av_packet_rescale_ts(packet.get(), pin->codec->time_base, pin->stream->time_base);
        packet->stream_index = pin->stream->index;
        err = av_interleaved_write_frame(output_, packet.get());
        if (err < 0) {
            DebugLogf("media", "asf writer: packet: %s", avm::ErrorText(err).c_str());
            return E_FAIL;
        }
    }
    return S_OK;
}

HRESULT CAsfWriter::EncodeAudio(CAsfInputPin* pin, bool flush) {
    AVCodecContext* c = pin->codec.get();
    // 2048 is used when the encoder accepts any frame size.
    const int frameSize = c->frame_size > 0 ? c->frame_size : 2048;
    // Only full frames are sent unless flushing. A flushed partial frame keeps the full size,
    // padded with silence, while pts advances by the samples actually read: 5000 buffered samples
    // at 2048 give two frames, and the flush a third carrying 904.
    while (av_audio_fifo_size(pin->fifo) >= frameSize || (flush && av_audio_fifo_size(pin->fifo) > 0)) {
        avm::FramePtr frame(av_frame_alloc());
        if (!frame) return E_OUTOFMEMORY;
        frame->nb_samples = frameSize;
        frame->format = c->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        frame->sample_rate = c->sample_rate;
        if (av_frame_get_buffer(frame.get(), 0) < 0) return E_OUTOFMEMORY;
        av_samples_set_silence(frame->data, 0, frameSize, profile_.channels, c->sample_fmt);
        const int n = av_audio_fifo_read(pin->fifo, reinterpret_cast<void**>(frame->data), frameSize);
        frame->pts = pin->nextPts;
        pin->nextPts += n;
        HRESULT hr = SendFrame(pin, frame.get());
        if (hr != S_OK) return hr;
    }
    // The flush ends with a null frame, which drains the encoder.
    return flush ? SendFrame(pin, nullptr) : S_OK;
}

HRESULT CAsfWriter::Write(CAsfInputPin* pin, IMediaSample* sample) {
    std::lock_guard lock(muxMutex_);
    // Refuses samples before a successful Start, after Finish, on a pin without encoder, or after
    // the pin's end.
    if (!headerWritten_ || finished_ || !pin->codec || pin->ended) return VFW_E_WRONG_STATE;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const long length = sample->GetActualDataLength();
    if (!pin->IsVideo()) {
        auto wfx = WaveFormatOf(pin->CurrentMediaType());
        // For example, 4096 bytes of 16-bit stereo with nBlockAlign 4 are 1024 samples.
        const int inSamples = static_cast<int>(length / wfx->nBlockAlign);
        if (inSamples <= 0) return S_OK;
        // An upper bound that counts samples buffered in the resampler too.
        const int maxOut = swr_get_out_samples(pin->swr.get(), inSamples);
        std::uint8_t** planes = nullptr;
        if (av_samples_alloc_array_and_samples(&planes, nullptr, profile_.channels, std::max(maxOut, 1), pin->codec->sample_fmt, 0) < 0)
            return E_OUTOFMEMORY;
        const std::uint8_t* src[1] = {data};
        const int got = swr_convert(pin->swr.get(), planes, maxOut, src, inSamples);
        if (got > 0) av_audio_fifo_write(pin->fifo, reinterpret_cast<void**>(planes), got);
        av_freep(&planes[0]);
        av_freep(&planes);
        return EncodeAudio(pin, false);
    }
    const CMediaType& mt = pin->CurrentMediaType();
    auto bih = BitmapHeaderFromBlock(mt.formattype, FormatBytes(mt));
    const bool rgb32 = mt.subtype == MEDIASUBTYPE_RGB32;
    const int width = bih->biWidth, height = std::abs(bih->biHeight);
    // Bitmap rows are padded to 4 bytes: width 321 in RGB24 gives (7704 + 31) / 32 * 4 = 964
    // bytes.
    const int stride = ((width * (rgb32 ? 32 : 24) + 31) / 32) * 4;
    // A sample too short for the whole image is skipped without error.
    if (length < static_cast<long>(stride) * height) return S_OK;
    REFERENCE_TIME start = 0, stop = 0;
    // The frame number is the start time at the profile rate: at 15 fps, a start of 2,000,000 (0.2
    // s in 100 ns units) gives frame 3. Without a time the next number is used.
    const std::int64_t frameNo = SUCCEEDED(sample->GetTime(&start, &stop))
                                     ? static_cast<std::int64_t>(std::llround(double(start) * profile_.fps / UNITS))
                                     : pin->nextPts + 1;
    if (frameNo <= pin->nextPts) return S_OK;  // more frames than the profile's rate: this one is dropped
    pin->nextPts = frameNo;
    // The cached context is reused while the input size stays the same and scales to the profile
    // size; BGR formats match the byte order of RGB bitmaps.
    pin->sws.reset(sws_getCachedContext(pin->sws.release(), width, height, rgb32 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGR24,
                                        profile_.width, profile_.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!pin->sws || av_frame_make_writable(pin->frame.get()) < 0) return E_OUTOFMEMORY;
    // A positive height means bottom-up rows, so scaling starts at the last row with a negative
    // stride to keep the image upright.
    const std::uint8_t* src[1] = {bih->biHeight > 0 ? data + static_cast<std::size_t>(stride) * (height - 1) : data};
    const int srcStride[1] = {bih->biHeight > 0 ? -stride : stride};
    sws_scale(pin->sws.get(), src, srcStride, 0, height, pin->frame->data, pin->frame->linesize);
    pin->frame->pts = frameNo;
    return SendFrame(pin, pin->frame.get());
}

void CAsfWriter::InputEnded(CAsfInputPin* pin) {
    bool all = true;
    {
        std::lock_guard lock(muxMutex_);
        if (!pin->ended && headerWritten_ && !finished_ && pin->codec) {
            // Each pin is flushed at most once; it is marked ended even when it has no encoder.
            if (pin->IsVideo()) SendFrame(pin, nullptr);
            else EncodeAudio(pin, true);
        }
        pin->ended = true;
        CAutoLock filterLock(&lock_);
        // Only connected pins are waited for.
        for (auto& p : pins_)
            if (p->IsConnected() && !p->ended) all = false;
    }
    // Finish takes muxMutex_ itself, so it is called after the lock above is released.
    if (all) Finish(true);
}

void CAsfWriter::Finish(bool notify) {
    {
        std::lock_guard lock(muxMutex_);
        // Runs once per Start; finished_ stays true until the next successful Start.
        if (!headerWritten_ || finished_) return;
        finished_ = true;
        std::vector<CAsfInputPin*> pins;
        {
            CAutoLock filterLock(&lock_);
            for (auto& p : pins_) pins.push_back(p.get());
        }
        // Pins that have not ended, as on Stop before end of stream, are flushed here.
        for (CAsfInputPin* pin : pins) {
            if (!pin->codec || pin->ended) continue;
            if (pin->IsVideo()) SendFrame(pin, nullptr);
            else EncodeAudio(pin, true);
            pin->ended = true;
        }
        int err = av_write_trailer(output_);
        if (err < 0) DebugLogf("media", "asf writer: trailer: %s", avm::ErrorText(err).c_str());
        FreeOutput();
    }
    // The event is raised after muxMutex_ is released.
    if (notify) NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

void CAsfWriter::FreeOutput() {
    // Retired pins are included so no encoder state outlives the output.
    for (auto* list : {&pins_, &retired_}) {
        for (auto& pin : *list) {
            pin->codec.reset();
            pin->swr.reset();
            pin->sws.reset();
            pin->frame.reset();
            if (pin->fifo) av_audio_fifo_free(pin->fifo);
            pin->fifo = nullptr;
            pin->stream = nullptr;
        }
    }
    if (output_) {
        if (output_->pb) avio_closep(&output_->pb);
        avformat_free_context(output_);
        output_ = nullptr;
    }
    // finished_ is left unchanged; only Start clears it.
    headerWritten_ = false;
}

}  // namespace media
