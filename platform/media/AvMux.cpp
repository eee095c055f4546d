/*
 * Implements DirectShow multiplexer filters on libavformat. Input pins pass samples to the filter,
 * which turns them into FFmpeg packets and writes them through a custom AVIO context whose
 * callbacks forward the bytes to the IByteSink found on the output pin's downstream peer. Pausing
 * from stopped builds the muxer and writes the header, each received sample becomes one packet,
 * and the trailer is written when every connected input has ended or when the filter stops.
 * muxMutex_ guards the muxer state that streaming threads and state changes share, while lock_
 * guards the pin list. CAviMux and CWavDest differ only in format name, output subtype, growing
 * inputs, audio-only input and the AVI interleave hook.
 */
#include "platform/media/AvMux.h"

#include <cstring>

#include "platform/base/DebugLog.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/media/MediaTypeMap.h"

namespace {

// Size of the AVIO buffer that libavformat fills before it calls WriteBytes.
constexpr int kIoBufferSize = 64 * 1024;

const AMOVIESETUP_MEDIATYPE kAnyType{&GUID_NULL, &GUID_NULL};
const AMOVIESETUP_MEDIATYPE kAudioType{&MEDIATYPE_Audio, &GUID_NULL};
const AMOVIESETUP_MEDIATYPE kAviOut{&MEDIATYPE_Stream, &MEDIASUBTYPE_Avi};
const AMOVIESETUP_MEDIATYPE kWavOut{&MEDIATYPE_Stream, &MEDIASUBTYPE_WAVE};
// The AVI input is registered with bMany set, which matches the input list that grows as pins are
// connected.
const AMOVIESETUP_PIN kAviPins[] = {
    {u"Input 01", FALSE, FALSE, FALSE, TRUE, nullptr, nullptr, 1, &kAnyType},
    {u"AVI Out", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, &kAviOut},
};
const AMOVIESETUP_PIN kWavPins[] = {
    {u"In", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &kAudioType},
    {u"Out", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, &kWavOut},
};

}  // namespace

// MERIT_DO_NOT_USE keeps intelligent connect from inserting either filter on its own; they must be
// added explicitly.
const AMOVIESETUP_FILTER g_AviMuxSetup{&CLSID_AviDest, u"AVI Mux", MERIT_DO_NOT_USE, 2, kAviPins};
const AMOVIESETUP_FILTER g_WavDestSetup{&CLSID_WavDest, u"WAV Dest", MERIT_DO_NOT_USE, 2, kWavPins};

// ------------------------------------------------------------------- pins

CMuxInputPin::CMuxInputPin(CAvMuxFilter* filter, CCritSec* lock, HRESULT* phr, const WString& name)
    : CBaseInputPin("Mux input", filter, lock, phr, name.c_str()), mux_(filter) {}

// Audio is always considered, and video only when the filter is not audio-only, so CWavDest
// rejects video. Either way the type must map to an FFmpeg codec id.
HRESULT CMuxInputPin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (pmt->majortype != MEDIATYPE_Audio && (mux_->AudioOnly() || pmt->majortype != MEDIATYPE_Video))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return avm::CodecIdOfMediaType(*pmt) != AV_CODEC_ID_NONE ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Only after the base connect succeeds does the filter get a chance to append a spare input pin.
HRESULT CMuxInputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
    if (SUCCEEDED(hr)) mux_->InputConnected();
    return hr;
}

HRESULT CMuxInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Any base result other than S_OK, including S_FALSE, is returned without writing the sample.
    if (hr != S_OK) return hr;
    return mux_->WritePacket(this, sample);
}

// The base EndOfStream is not called. The filter finishes the file once every connected input has
// reported its end.
HRESULT CMuxInputPin::EndOfStream() {
    mux_->InputEnded(this);
    return S_OK;
}

CMuxOutputPin::CMuxOutputPin(CAvMuxFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const GUID& subtype, IPin* seekingInput)
    : CBasePin("Mux output", filter, lock, phr, name, PINDIR_OUTPUT), subtype_(subtype) {
    // IMediaSeeking calls on the output pin are passed upstream through the pin given as
    // seekingInput, which is the filter's first input.
    position_ = std::make_unique<CPosPassThru>("Mux seeking", static_cast<IPin*>(this), phr, seekingInput);
}

CMuxOutputPin::~CMuxOutputPin() = default;

HRESULT CMuxOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaSeeking) return position_->NonDelegatingQueryInterface(riid, ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CMuxOutputPin::CheckConnect(IPin* pin) {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr)) return hr;
    // A connection needs a downstream pin that exposes IByteSink. ReleaseAndGetVoidAddress drops
    // any earlier sink first, and the pointer is held until BreakConnect, and StartMux reads it
    // through Sink().
    if (FAILED(pin->QueryInterface(IID_IByteSink, sink_.ReleaseAndGetVoidAddress())) || !sink_) return VFW_E_NO_TRANSPORT;
    return S_OK;
}

HRESULT CMuxOutputPin::BreakConnect() {
    sink_.Reset();
    return S_OK;
}

HRESULT CMuxOutputPin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    // Accepts a stream type with this filter's subtype or with a GUID_NULL wildcard subtype.
    return pmt->majortype == MEDIATYPE_Stream && (pmt->subtype == subtype_ || pmt->subtype == GUID_NULL) ? S_OK
                                                                                                          : VFW_E_TYPE_NOT_ACCEPTED;
}

// Exactly one type is offered, at position 0.
HRESULT CMuxOutputPin::GetMediaType(int position, CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->majortype = MEDIATYPE_Stream;
    pmt->subtype = subtype_;
    pmt->bFixedSizeSamples = TRUE;
    pmt->lSampleSize = 1;
    return S_OK;
}

// ------------------------------------------------------------------ filter

CAvMuxFilter::CAvMuxFilter(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr, const char* format, const GUID& subtype,
                           bool growInputs, bool audioOnly)
    : CBaseFilter(name, outer, &lock_, clsid, phr), format_(format), growInputs_(growInputs), audioOnly_(audioOnly) {
    // The inputs are created before the output pin, because the output pin's seeking pass-through
    // is built on inputs_[0].
    avm::InitFfmpegLogging();
    inputs_.push_back(std::make_unique<CMuxInputPin>(this, &lock_, phr, growInputs ? WString(u"Input 01") : WString(u"In")));
    output_ = std::make_unique<CMuxOutputPin>(this, &lock_, phr, growInputs ? u"AVI Out" : u"Out", subtype, inputs_[0].get());
}

CAvMuxFilter::~CAvMuxFilter() { FreeMux(); }

int CAvMuxFilter::GetPinCount() {
    CAutoLock lock(&lock_);
    return static_cast<int>(inputs_.size()) + 1;
}

// Input pins come first and the output pin follows, so index inputs_.size() is the output and
// GetPinCount is inputs plus one.
CBasePin* CAvMuxFilter::GetPin(int n) {
    CAutoLock lock(&lock_);
    if (n < 0) return nullptr;
    if (n < static_cast<int>(inputs_.size())) return inputs_[static_cast<std::size_t>(n)].get();
    if (n == static_cast<int>(inputs_.size())) return output_.get();
    return nullptr;
}

// This only applies to growing filters, and only once every existing input is connected. The new
// pin is numbered one past the count, so with two inputs connected "Input 03" is added, and
// IncrementPinVersion marks the pin set as changed.
void CAvMuxFilter::InputConnected() {
    CAutoLock lock(&lock_);
    if (!growInputs_) return;
    for (const auto& pin : inputs_)
        if (!pin->IsConnected()) return;
    HRESULT hr = S_OK;
    inputs_.push_back(std::make_unique<CMuxInputPin>(this, &lock_, &hr, FormatW("Input %02d", static_cast<int>(inputs_.size()) + 1)));
    IncrementPinVersion();
}

// AVIO write callback. It writes at the current offset and then advances it, and size_ keeps the
// furthest end reached. For example, writing 64 bytes at position 100 leaves position 164. A sink
// failure becomes AVERROR(EIO) so that libavformat sees an I/O error.
int CAvMuxFilter::WriteBytes(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<CAvMuxFilter*>(opaque);
    if (FAILED(self->sink_->WriteAt(self->position_, buffer, size))) return AVERROR(EIO);
    self->position_ += size;
    self->size_ = std::max(self->size_, self->position_);
    return size;
}

// AVIO seek callback. The AVSEEK_FORCE bit is ignored, AVSEEK_SIZE reports size_ without moving,
// and an unknown whence returns -1. It only moves position_, so a later write lands at that
// offset; for example, SEEK_END with offset -8 and size_ 1000 gives 992.
std::int64_t CAvMuxFilter::SeekBytes(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<CAvMuxFilter*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return self->size_;
        case SEEK_SET: self->position_ = offset; break;
        case SEEK_CUR: self->position_ += offset; break;
        case SEEK_END: self->position_ = self->size_ + offset; break;
        default: return -1;
    }
    return self->position_;
}

HRESULT CAvMuxFilter::Pause() {
    const bool wasStopped = IsStopped();
    HRESULT hr = CBaseFilter::Pause();
    // Only the stopped-to-paused transition starts a mux; pausing from running keeps the current
    // file.
    if (FAILED(hr) || !wasStopped) return hr;
    hr = StartMux();
    if (FAILED(hr)) DebugLogf("media", "mux: cannot start (0x%08X)", static_cast<unsigned>(hr));
    return hr;
}

HRESULT CAvMuxFilter::Stop() {
    // The trailer is written before the base Stop without sending end-of-stream downstream, so an
    // early stop still closes the file.
    FinishMux(false);
    return CBaseFilter::Stop();
}

HRESULT CAvMuxFilter::StartMux() {
    std::lock_guard lock(muxMutex_);
    // Releases any context left over from an earlier run before building a new one.
    FreeMux();
    if (!output_->IsConnected() || !output_->Sink()) return VFW_E_NOT_CONNECTED;
    sink_ = ComPtr<IByteSink>(output_->Sink());
    // Offsets restart at zero because each run writes a new file from OpenSink.
    position_ = size_ = 0;
    finished_ = headerWritten_ = false;
    if (avformat_alloc_output_context2(&muxer_, nullptr, format_, nullptr) < 0 || !muxer_) return E_OUTOFMEMORY;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    // write_flag is 1 and the opaque is this filter. There is no read callback because the muxer
    // only writes and seeks.
    io_ = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &WriteBytes, &SeekBytes) : nullptr;
    if (!io_) {
        // The buffer is not owned by an AVIO context yet, so it is freed here.
        av_free(buffer);
        return E_OUTOFMEMORY;
    }
    muxer_->pb = io_;
    // With custom I/O, libavformat does not open or close pb itself. BITEXACT keeps the library
    // version strings out of the output.
    muxer_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    // The pin pointers are copied under lock_, which is then released before any libavformat
    // calls.
    std::vector<CMuxInputPin*> pins;
    {
        CAutoLock pinsLock(&lock_);
        for (auto& p : inputs_) pins.push_back(p.get());
    }
    for (CMuxInputPin* pin : pins) {
        // Per-run state is reset on every pin. An unconnected pin keeps stream -1, so WritePacket
        // rejects it.
        pin->stream = -1;
        pin->ended = false;
        pin->nextTime = 0;
        pin->lastDts = INT64_MIN;
        if (!pin->IsConnected()) continue;
        AVStream* st = avformat_new_stream(muxer_, nullptr);
        if (!st || !avm::CodecParametersFromMediaType(pin->CurrentMediaType(), st->codecpar)) return VFW_E_TYPE_NOT_ACCEPTED;
        // The container chooses its own tag when ours names another codec.
        if (av_codec_get_id(muxer_->oformat->codec_tag, st->codecpar->codec_tag) != st->codecpar->codec_id)
            st->codecpar->codec_tag = 0;
        // Audio streams use the reference-time base. Video uses the inverse frame rate:
        // AvgTimePerFrame 400000 gives 10000000/400000 = 25 fps and a time base of 1/25, and a
        // missing frame time falls back to 25 fps.
        st->time_base = avm::kRefTimeBase;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            const REFERENCE_TIME frame = avm::AvgTimePerFrameOf(pin->CurrentMediaType());
            st->avg_frame_rate = frame > 0 ? av_d2q(double(UNITS) / double(frame), 1000) : AVRational{25, 1};
            st->time_base = av_inv_q(st->avg_frame_rate);
        }
        pin->stream = st->index;
    }
    // No connected input means there is nothing to mux.
    if (muxer_->nb_streams == 0) return VFW_E_NOT_CONNECTED;
    ConfigureMuxer(muxer_);
    // The file is created only after every stream has been set up and the subclass hook has run.
    HRESULT hr = sink_->OpenSink();
    if (FAILED(hr)) return hr;
    int err = avformat_write_header(muxer_, nullptr);
    if (err < 0) {
        DebugLogf("media", "mux: header: %s", avm::ErrorText(err).c_str());
        return E_FAIL;
    }
    // This flag gates both WritePacket and FinishMux.
    headerWritten_ = true;
    return S_OK;
}

HRESULT CAvMuxFilter::WritePacket(CMuxInputPin* pin, IMediaSample* sample) {
    std::lock_guard lock(muxMutex_);
    // Samples are rejected before a successful start, after the trailer, and from pins without a
    // stream.
    if (!headerWritten_ || finished_ || pin->stream < 0) return VFW_E_WRONG_STATE;
    AVStream* st = muxer_->streams[pin->stream];
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const long length = sample->GetActualDataLength();
    // Empty samples are accepted and dropped.
    if (length <= 0) return S_OK;
    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT timed = sample->GetTime(&start, &stop);
    // A sample with no time continues from the previous sample's stop time.
    if (FAILED(timed)) start = pin->nextTime;
    // Without a full start and stop, the duration is estimated from the byte rate. For example,
    // 17640 bytes at 176400 bytes per second gives 0.1 s, or 1000000 units. Without a wave format,
    // stop equals start.
    if (timed != S_OK) {
        stop = start;
        auto wfx = WaveFormatOf(pin->CurrentMediaType());
        if (wfx && wfx->nAvgBytesPerSec) stop = start + static_cast<REFERENCE_TIME>(double(length) * UNITS / wfx->nAvgBytesPerSec);
    }
    pin->nextTime = stop;
    avm::PacketPtr packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), static_cast<int>(length)) < 0) return E_OUTOFMEMORY;
    std::memcpy(packet->data, data, static_cast<std::size_t>(length));
    packet->stream_index = pin->stream;
    // A negative start is clamped to 0 and rescaled into the stream time base, so a start of
    // 400000 in a 1/25 base gives pts 1.
    std::int64_t pts = av_rescale_q(std::max<REFERENCE_TIME>(start, 0), avm::kRefTimeBase, st->time_base);
    // Two samples that both map to pts 3 are written as 3 and 4.
    if (pts <= pin->lastDts) pts = pin->lastDts + 1;  // the container needs rising times
    pin->lastDts = pts;
    // pts always equals dts, so packets carry no reordering.
    packet->pts = packet->dts = pts;
    if (stop > start) packet->duration = av_rescale_q(stop - start, avm::kRefTimeBase, st->time_base);
    if (sample->IsSyncPoint() == S_OK) packet->flags |= AV_PKT_FLAG_KEY;
    // The interleaved write lets libavformat buffer and order packets across streams within the
    // configured interleave delta.
    int err = av_interleaved_write_frame(muxer_, packet.get());
    if (err < 0) {
        DebugLogf("media", "mux: packet: %s", avm::ErrorText(err).c_str());
        return E_FAIL;
    }
    return S_OK;
}

// The pin is marked while muxMutex_ is held, and then lock_ is taken inside it. Unconnected pins,
// such as the spare grown input, do not hold back the finish. FinishMux runs after both locks are
// released, because it takes muxMutex_ itself.
void CAvMuxFilter::InputEnded(CMuxInputPin* pin) {
    bool all = true;
    {
        std::lock_guard lock(muxMutex_);
        pin->ended = true;
        CAutoLock pinsLock(&lock_);
        for (auto& p : inputs_)
            if (p->IsConnected() && !p->ended) all = false;
    }
    if (all) FinishMux(true);
}

void CAvMuxFilter::FinishMux(bool deliverEnd) {
    ComPtr<IPin> peer;
    {
        std::lock_guard lock(muxMutex_);
        // finished_ makes the trailer run once per start, whether the finish comes from the last
        // end-of-stream or from Stop.
        if (!headerWritten_ || finished_) return;
        finished_ = true;
        int err = av_write_trailer(muxer_);
        if (err < 0) DebugLogf("media", "mux: trailer: %s", avm::ErrorText(err).c_str());
        // The flush pushes the buffered bytes through WriteBytes before the sink closes the file.
        avio_flush(io_);
        sink_->CloseSink();
        if (deliverEnd && output_->GetConnected()) peer = ComPtr<IPin>(output_->GetConnected());
    }
    // The peer is captured under the mutex, but EndOfStream is called after the mutex has been
    // released.
    if (peer) peer->EndOfStream();
}

void CAvMuxFilter::FreeMux() {
    if (muxer_) {
        avformat_free_context(muxer_);
        muxer_ = nullptr;
    }
    if (io_) {
        // avio_context_free does not release the I/O buffer, so the buffer is freed first through
        // io_->buffer, the context's current buffer.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    sink_.Reset();
    headerWritten_ = false;
}

// -------------------------------------------------------------------- AVI

CAviMux::CAviMux(IUnknown* outer, HRESULT* phr)
    : CAvMuxFilter("AVI mux", outer, CLSID_AviDest, phr, "avi", MEDIASUBTYPE_Avi, true, false) {}

// Allocation failure yields null and E_OUTOFMEMORY; errors from construction arrive through phr.
CUnknown* CAviMux::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CAviMux(outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

HRESULT CAviMux::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IConfigAviMux) return GetInterface(static_cast<IConfigAviMux*>(this), ppv);
    if (riid == IID_IConfigInterleaving) return GetInterface(static_cast<IConfigInterleaving*>(this), ppv);
    return CAvMuxFilter::NonDelegatingQueryInterface(riid, ppv);
}

const AMOVIESETUP_FILTER* CAviMux::GetSetupData() { return &g_AviMuxSetup; }

HRESULT CAviMux::SetMasterStream(LONG stream) {
    // Accepts -1 and any non-negative stream number; GetMasterStream returns it.
    if (stream < -1) return E_INVALIDARG;
    std::lock_guard lock(configMutex_);
    master_ = stream;
    return S_OK;
}
HRESULT CAviMux::GetMasterStream(LONG* stream) {
    if (!stream) return E_POINTER;
    std::lock_guard lock(configMutex_);
    *stream = master_;
    return S_OK;
}
HRESULT CAviMux::SetOutputCompatibilityIndex(BOOL oldIndex) {
    std::lock_guard lock(configMutex_);
    // Any nonzero BOOL is stored as TRUE.
    oldIndex_ = oldIndex ? TRUE : FALSE;
    return S_OK;
}
HRESULT CAviMux::GetOutputCompatibilityIndex(BOOL* oldIndex) {
    if (!oldIndex) return E_POINTER;
    std::lock_guard lock(configMutex_);
    *oldIndex = oldIndex_;
    return S_OK;
}
HRESULT CAviMux::put_Mode(InterleavingMode mode) {
    if (mode < INTERLEAVE_NONE || mode > INTERLEAVE_NONE_BUFFERED) return E_INVALIDARG;
    std::lock_guard lock(configMutex_);
    mode_ = mode;
    return S_OK;
}
HRESULT CAviMux::get_Mode(InterleavingMode* mode) {
    if (!mode) return E_POINTER;
    std::lock_guard lock(configMutex_);
    *mode = mode_;
    return S_OK;
}
// Either pointer may be null to leave that value unchanged. The checks run in order, so a valid
// leaveTime is stored even when the preroll that follows is rejected.
HRESULT CAviMux::put_Interleaving(const REFERENCE_TIME* leaveTime, const REFERENCE_TIME* preroll) {
    std::lock_guard lock(configMutex_);
    if (leaveTime) {
        if (*leaveTime <= 0) return E_INVALIDARG;
        leaveTime_ = *leaveTime;
    }
    if (preroll) {
        if (*preroll < 0) return E_INVALIDARG;
        preroll_ = *preroll;
    }
    return S_OK;
}
HRESULT CAviMux::get_Interleaving(REFERENCE_TIME* leaveTime, REFERENCE_TIME* preroll) {
    std::lock_guard lock(configMutex_);
    if (leaveTime) *leaveTime = leaveTime_;
    if (preroll) *preroll = preroll_;
    return S_OK;
}

// max_interleave_delta is in microseconds while REFERENCE_TIME is in 100 ns units, so the sum is
// divided by 10; the defaults of 1 s plus 0 give 1000000. INTERLEAVE_NONE uses 1, the smallest
// delta.
void CAviMux::ConfigureMuxer(AVFormatContext* muxer) {
    std::lock_guard lock(configMutex_);
    // Streams are interleaved in pieces of the interleave time; without
    // interleaving they are written as they come.
    muxer->max_interleave_delta = mode_ == INTERLEAVE_NONE ? 1 : (leaveTime_ + preroll_) / 10;
}

// -------------------------------------------------------------------- WAV

CWavDest::CWavDest(IUnknown* outer, HRESULT* phr)
    : CAvMuxFilter("WAV dest", outer, CLSID_WavDest, phr, "wav", MEDIASUBTYPE_WAVE, false, true) {}

// Allocation failure yields null and E_OUTOFMEMORY.
CUnknown* CWavDest::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CWavDest(outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

const AMOVIESETUP_FILTER* CWavDest::GetSetupData() { return &g_WavDestSetup; }
