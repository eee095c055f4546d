/*
 * Demultiplexes a container read through an upstream IAsyncReader with libavformat and delivers
 * each audio or video stream on its own output pin. Connecting the input pin calls Open, which
 * builds a custom AVIO context on the reader, opens the container and makes one pin per mapped
 * stream; Close tears this down again. Pausing from stopped starts one demultiplexing thread
 * (DemuxLoop), which pushes packets and segment or end markers into bounded per-pin queues. Each
 * connected pin drains its queue on its own delivery thread. Seek changes reach Restart, which
 * stops the demultiplexer, flushes every pin and starts it again from the new position.
 */
#include "platform/media/Splitter.h"

#include <cstring>

#include "platform/base/DebugLog.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/MediaSample.h"
#include "platform/media/MediaTypeMap.h"

namespace {

// Push blocks once a queue holds this many items; the delivery thread wakes a blocked producer
// when the queue falls to half of it (128).
constexpr std::size_t kQueueLimit = 256;  // packets per pin
// Size of the buffer handed to avio_alloc_context; libavformat reads the reader through it in
// chunks of up to this many bytes.
constexpr int kIoBufferSize = 64 * 1024;

const AMOVIESETUP_MEDIATYPE kStreamType{&MEDIATYPE_Stream, &GUID_NULL};
const AMOVIESETUP_MEDIATYPE kAudioType{&MEDIATYPE_Audio, &GUID_NULL};
const AMOVIESETUP_MEDIATYPE kVideoType{&MEDIATYPE_Video, &GUID_NULL};
const AMOVIESETUP_MEDIATYPE kOutTypes[] = {kAudioType, kVideoType};
// The input template takes MEDIATYPE_Stream of any subtype; the output template is marked as an
// output that may exist many times, matching one pin per stream.
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &kStreamType},
    {u"Output", FALSE, TRUE, FALSE, TRUE, nullptr, nullptr, 2, kOutTypes},
};

}  // namespace

const AMOVIESETUP_FILTER g_AvSplitterSetup{&CLSID_AvSplitter, u"Media Splitter", MERIT_NORMAL, 2, kPins};

// ---------------------------------------------------------------- input pin

CSplitterInputPin::CSplitterInputPin(CAvSplitter* filter, CCritSec* lock, HRESULT* phr)
    : CBasePin("Splitter input", filter, lock, phr, u"Input", PINDIR_INPUT), splitter_(filter) {}

// Any subtype is accepted here; whether the bytes are a known container is decided only when Open
// runs at CompleteConnect.
HRESULT CSplitterInputPin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    return pmt->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// A peer without IAsyncReader is refused before the connection is made, because every read goes
// through SyncRead.
HRESULT CSplitterInputPin::CheckConnect(IPin* pin) {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr)) return hr;
    ComPtr<IAsyncReader> reader;
    if (FAILED(pin->QueryInterface(IID_IAsyncReader, reader.ReleaseAndGetVoidAddress())) || !reader)
        return VFW_E_NO_TRANSPORT;
    return S_OK;
}

HRESULT CSplitterInputPin::CompleteConnect(IPin* receivePin) {
    ComPtr<IAsyncReader> reader;
    if (FAILED(receivePin->QueryInterface(IID_IAsyncReader, reader.ReleaseAndGetVoidAddress())) || !reader)
        return VFW_E_NO_TRANSPORT;
    // Open's result is returned unchanged, so a container that cannot be opened fails the
    // connection itself.
    return splitter_->Open(reader.Get());
}

HRESULT CSplitterInputPin::BreakConnect() {
    // Closing disconnects and retires every output pin, so a new input connection starts with an
    // empty pin list.
    splitter_->Close();
    return S_OK;
}

// --------------------------------------------------------------- output pin

CSplitterOutputPin::CSplitterOutputPin(CAvSplitter* filter, CCritSec* lock, HRESULT* phr, const WString& name, int stream,
                                       const CMediaType& mt)
    : CBaseOutputPin("Splitter output", filter, lock, phr, name.c_str()), splitter_(filter), stream_(stream), type_(mt) {}

// Stops the delivery thread before the pin's members go away; running_ is set under the mutex so
// the thread's wait predicate sees it after the notify.
CSplitterOutputPin::~CSplitterOutputPin() {
    {
        std::lock_guard lock(queueMutex_);
        running_ = false;
    }
    queueCv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

HRESULT CSplitterOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // Every output pin exposes IMediaSeeking; the calls that change or read positions answer
    // E_NOTIMPL unless the pin is connected.
    if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSplitterOutputPin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    // Only the single type built from the stream is accepted, compared as a whole.
    return MediaTypesEqual(*pmt, type_) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CSplitterOutputPin::GetMediaType(int position, CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(type_);
}

// Buffers are at least 256 KiB, and for video at least four bytes per pixel; a 1920x1080 stream
// asks for 1920*1080*4 = 8,294,400 bytes. The allocator must grant that size or the connection
// fails, since DeliverPacket drops any packet larger than its buffer.
HRESULT CSplitterOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    ALLOCATOR_PROPERTIES request = *props;
    long size = 256 * 1024;
    if (type_.majortype == MEDIATYPE_Video) {
        if (auto bih = BitmapHeaderFromBlock(type_.formattype, FormatBytes(type_)))
            size = std::max<long>(size, static_cast<long>(std::abs(bih->biWidth) * std::abs(bih->biHeight) * 4));
    }
    request.cBuffers = std::max<long>(request.cBuffers, 8);
    request.cbBuffer = std::max<long>(request.cbBuffer, size);
    request.cbAlign = std::max<long>(request.cbAlign, 1);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT CSplitterOutputPin::Active() {
    // An unconnected pin gets no delivery thread, and Inactive and Flush skip it the same way.
    if (!IsConnected()) return S_OK;
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    {
        // Stale items and flags are reset before the thread starts, so it never delivers items
        // left over from an earlier run.
        std::lock_guard lock(queueMutex_);
        queue_.clear();
        running_ = true;
        flushing_ = false;
    }
    thread_ = std::thread([this] { DeliveryLoop(); });
    return S_OK;
}

// running_ goes false and the waiters are woken before the base Inactive, so both a blocked Push
// and the delivery loop leave their waits; the join follows only after the base call has freed a
// Deliver blocked on a buffer.
HRESULT CSplitterOutputPin::Inactive() {
    {
        std::lock_guard lock(queueMutex_);
        running_ = false;
        queue_.clear();
    }
    queueCv_.notify_all();
    HRESULT hr = IsConnected() ? CBaseOutputPin::Inactive() : S_OK;  // releases a thread waiting for a buffer
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard lock(queueMutex_);
        queue_.clear();
    }
    return hr;
}

// On a false return the item is destroyed with the parameter, releasing its packet. cancel is the
// demultiplexer's stop flag; it is not guarded by queueMutex_, which is why StopStreaming calls
// WakeProducer after setting it.
bool CSplitterOutputPin::Push(Item item, const std::atomic<bool>& cancel) {
    std::unique_lock lock(queueMutex_);
    queueCv_.wait(lock, [&] { return !running_ || flushing_ || cancel || queue_.size() < kQueueLimit; });
    if (!running_ || flushing_ || cancel) return false;
    // Only an empty queue can have the delivery thread waiting.
    const bool wasEmpty = queue_.empty();
    queue_.push_back(std::move(item));
    if (wasEmpty) queueCv_.notify_all();
    return true;
}

void CSplitterOutputPin::WakeProducer() {
    // The notify is made while holding the mutex, so a Push that has just seen cancel as false
    // cannot miss the wakeup that follows it.
    std::lock_guard lock(queueMutex_);
    queueCv_.notify_all();
}

// Runs with the demultiplexer stopped. Setting flushing_ makes Push refuse items and keeps the
// delivery loop from taking new ones; BeginFlush unblocks a Deliver in progress downstream;
// waiting for busy_ to clear ensures nothing is still being delivered before EndFlush; afterwards
// the queue is empty and open again.
void CSplitterOutputPin::Flush() {
    if (!IsConnected()) return;
    {
        std::lock_guard lock(queueMutex_);
        flushing_ = true;
        queue_.clear();
    }
    queueCv_.notify_all();
    DeliverBeginFlush();
    {
        std::unique_lock lock(queueMutex_);
        queueCv_.wait(lock, [&] { return !busy_; });
    }
    DeliverEndFlush();
    {
        std::lock_guard lock(queueMutex_);
        flushing_ = false;
        queue_.clear();
    }
    queueCv_.notify_all();
}

// busy_ is set under the same lock as the pop, so Flush either sees the item as in delivery or
// finds it already gone from the queue.
void CSplitterOutputPin::DeliveryLoop() {
    for (;;) {
        Item item;
        {
            std::unique_lock lock(queueMutex_);
            queueCv_.wait(lock, [&] { return !running_ || (!flushing_ && !queue_.empty()); });
            if (!running_) return;
            item = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            // A producer waits at a full queue; it is woken once half of it
            // is delivered, not for every packet.
            if (queue_.size() == kQueueLimit / 2) queueCv_.notify_all();
        }
        // Delivery happens outside the lock, so Push and Flush are not held up by a slow
        // downstream filter; its result is not checked and the loop goes on with the next item.
        switch (item.kind) {
            case Item::Kind::NewSegment: DeliverNewSegment(item.start, item.stop, item.rate); break;
            case Item::Kind::EndOfStream: DeliverEndOfStream(); break;
            case Item::Kind::Packet: DeliverPacket(item); break;
        }
        bool flushWaits = false;
        {
            std::lock_guard lock(queueMutex_);
            busy_ = false;
            flushWaits = flushing_;
        }
        // Only Flush waits for busy_ to clear, so the notify is sent only while a flush is
        // pending.
        if (flushWaits) queueCv_.notify_all();
    }
}

HRESULT CSplitterOutputPin::DeliverPacket(Item& item) {
    const AVPacket* packet = item.packet.get();
    ComPtr<IMediaSample> sample;
    // This may block until the allocator frees a buffer; Inactive's decommit is what releases it
    // when the pin stops.
    HRESULT hr = GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
    if (FAILED(hr) || !sample) return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (packet->size > sample->GetSize()) {
        DebugLogf("media", "splitter: packet of %d bytes dropped (buffer %ld)", packet->size, sample->GetSize());
        return S_FALSE;
    }
    std::memcpy(data, packet->data, static_cast<std::size_t>(packet->size));
    sample->SetActualDataLength(packet->size);
    if (item.start != AV_NOPTS_VALUE) {
        REFERENCE_TIME start = item.start, stop = item.stop;
        // A stop time is set only when it lies after the start; a packet with no duration has
        // start equal to stop and carries only a start time.
        sample->SetTime(&start, stop > start ? &stop : nullptr);
    } else {
        sample->SetTime(nullptr, nullptr);
    }
    // Audio packets are all marked as sync points; video packets only when the container flags
    // them as key frames.
    sample->SetSyncPoint((packet->flags & AV_PKT_FLAG_KEY) != 0 || type_.majortype == MEDIATYPE_Audio);
    // The first packet of each stream after a NewSegment is marked as a discontinuity by
    // DemuxLoop.
    sample->SetDiscontinuity(item.discontinuity);
    return Deliver(sample.Get());
}

bool CSplitterOutputPin::IsSeekingPin() const { return splitter_->IsSeekingPin(this); }

// Position and rate calls from a pin that is not connected return E_NOTIMPL; the format queries
// and ConvertTimeFormat below go to the shared seeking state from any pin.
#define LX_SEEK_FORWARD(call)                   \
    if (!IsSeekingPin()) return E_NOTIMPL;      \
    return splitter_->Seeking()->call

HRESULT CSplitterOutputPin::GetCapabilities(DWORD* c) { LX_SEEK_FORWARD(GetCapabilities(c)); }
HRESULT CSplitterOutputPin::CheckCapabilities(DWORD* c) { LX_SEEK_FORWARD(CheckCapabilities(c)); }
HRESULT CSplitterOutputPin::IsFormatSupported(const GUID* f) { return splitter_->Seeking()->IsFormatSupported(f); }
HRESULT CSplitterOutputPin::QueryPreferredFormat(GUID* f) { return splitter_->Seeking()->QueryPreferredFormat(f); }
HRESULT CSplitterOutputPin::GetTimeFormat(GUID* f) { return splitter_->Seeking()->GetTimeFormat(f); }
HRESULT CSplitterOutputPin::IsUsingTimeFormat(const GUID* f) { return splitter_->Seeking()->IsUsingTimeFormat(f); }
HRESULT CSplitterOutputPin::SetTimeFormat(const GUID* f) { LX_SEEK_FORWARD(SetTimeFormat(f)); }
HRESULT CSplitterOutputPin::GetDuration(LONGLONG* d) { LX_SEEK_FORWARD(GetDuration(d)); }
HRESULT CSplitterOutputPin::GetStopPosition(LONGLONG* s) { LX_SEEK_FORWARD(GetStopPosition(s)); }
HRESULT CSplitterOutputPin::GetCurrentPosition(LONGLONG* c) { LX_SEEK_FORWARD(GetCurrentPosition(c)); }
HRESULT CSplitterOutputPin::ConvertTimeFormat(LONGLONG* t, const GUID* tf, LONGLONG s, const GUID* sf) {
    return splitter_->Seeking()->ConvertTimeFormat(t, tf, s, sf);
}
HRESULT CSplitterOutputPin::SetPositions(LONGLONG* c, DWORD cf, LONGLONG* s, DWORD sf) { LX_SEEK_FORWARD(SetPositions(c, cf, s, sf)); }
HRESULT CSplitterOutputPin::GetPositions(LONGLONG* c, LONGLONG* s) { LX_SEEK_FORWARD(GetPositions(c, s)); }
HRESULT CSplitterOutputPin::GetAvailable(LONGLONG* e, LONGLONG* l) { LX_SEEK_FORWARD(GetAvailable(e, l)); }
HRESULT CSplitterOutputPin::SetRate(double r) { LX_SEEK_FORWARD(SetRate(r)); }
HRESULT CSplitterOutputPin::GetRate(double* r) { LX_SEEK_FORWARD(GetRate(r)); }
HRESULT CSplitterOutputPin::GetPreroll(LONGLONG* p) { LX_SEEK_FORWARD(GetPreroll(p)); }

#undef LX_SEEK_FORWARD

// ------------------------------------------------------------------- filter

CAvSplitter::CAvSplitter(IUnknown* outer, HRESULT* phr)
    : CBaseFilter("Media splitter", outer, &lock_, CLSID_AvSplitter, phr), input_(this, &lock_, phr), seeking_(this, &seekLock_) {
    avm::InitFfmpegLogging();
}

CAvSplitter::~CAvSplitter() {
    // The demultiplexing thread reads format_ and the pins, so it is stopped before Close frees
    // them.
    StopStreaming();
    Close();
}

CUnknown* CAvSplitter::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CAvSplitter(outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

const AMOVIESETUP_FILTER* CAvSplitter::GetSetupData() { return &g_AvSplitterSetup; }

int CAvSplitter::GetPinCount() {
    CAutoLock lock(&lock_);
    // Pin 0 is always the input pin; output pins follow in creation order.
    return 1 + static_cast<int>(outputs_.size());
}

CBasePin* CAvSplitter::GetPin(int n) {
    CAutoLock lock(&lock_);
    if (n == 0) return &input_;
    if (n < 1 || n > static_cast<int>(outputs_.size())) return nullptr;
    return outputs_[static_cast<std::size_t>(n - 1)].get();
}

bool CAvSplitter::IsSeekingPin(const CSplitterOutputPin* pin) { return pin->IsConnected(); }

// AVIO read callback: reads synchronously at readPosition_ and advances it by the bytes actually
// read. A short read at the end is returned as is, zero bytes become AVERROR_EOF, and a failed
// read becomes AVERROR(EIO).
int CAvSplitter::ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<CAvSplitter*>(opaque);
    LONG read = 0;
    HRESULT hr = self->reader_->SyncRead(self->readPosition_, size, buffer, &read);
    if (FAILED(hr)) return AVERROR(EIO);
    self->readPosition_ += read;
    return read > 0 ? read : AVERROR_EOF;
}

// AVIO seek callback: AVSEEK_SIZE reports the reader's length without moving, and the AVSEEK_FORCE
// bit is ignored. With a 1000-byte source, SEEK_END with offset -100 sets the position to 900; a
// negative result is clamped to 0, while a position past the end is kept.
std::int64_t CAvSplitter::SeekPacket(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<CAvSplitter*>(opaque);
    LONGLONG total = 0;
    if (FAILED(self->reader_->Length(&total, nullptr))) return -1;
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return total;
        case SEEK_SET: self->readPosition_ = offset; break;
        case SEEK_CUR: self->readPosition_ += offset; break;
        case SEEK_END: self->readPosition_ = total + offset; break;
        default: return -1;
    }
    if (self->readPosition_ < 0) self->readPosition_ = 0;
    return self->readPosition_;
}

HRESULT CAvSplitter::Open(IAsyncReader* reader) {
    CAutoLock lock(&lock_);
    // An earlier container and its pins are closed first, so a re-opened connection starts clean.
    Close();
    reader_ = ComPtr<IAsyncReader>(reader);
    readPosition_ = 0;
    atStart_ = true;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    io_ = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, this, &ReadPacket, nullptr, &SeekPacket) : nullptr;
    if (!io_) {
        // When the context could not be made the buffer is still owned here; once
        // avio_alloc_context succeeds, Close frees it through io_->buffer.
        av_free(buffer);
        Close();
        return E_OUTOFMEMORY;
    }
    format_ = avformat_alloc_context();
    if (!format_) {
        Close();
        return E_OUTOFMEMORY;
    }
    format_->pb = io_;
    // The custom-I/O flag keeps avformat_close_input from closing io_, which Close frees on its
    // own.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    int err = avformat_open_input(&format_, nullptr, nullptr, nullptr);
    if (err < 0) {
        DebugLogf("media", "splitter: cannot open the stream: %s", avm::ErrorText(err).c_str());
        format_ = nullptr;  // freed by avformat_open_input
        Close();
        return VFW_E_UNKNOWN_FILE_TYPE;
    }
    err = avformat_find_stream_info(format_, nullptr);
    // Missing stream information is only logged; the streams are still mapped with whatever
    // parameters the header gave.
    if (err < 0) DebugLogf("media", "splitter: no stream information: %s", avm::ErrorText(err).c_str());
    // The container's start time, in AV_TIME_BASE units, becomes reference time; packet times are
    // taken relative to it, so that start is media time 0.
    fileStart_ = format_->start_time != AV_NOPTS_VALUE ? avm::ToRefTime(format_->start_time, AVRational{1, AV_TIME_BASE}) : 0;

    int videos = 0, audios = 0;
    HRESULT hr = S_OK;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        AVStream* st = format_->streams[i];
        // Every stream starts discarded; only those that get a pin are set back to
        // AVDISCARD_DEFAULT, so av_read_frame skips the rest. Attached pictures and streams with
        // no media type get no pin.
        st->discard = AVDISCARD_ALL;
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        AVRational fps = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        auto mt = avm::MediaTypeForStream(*st->codecpar, fps);
        if (!mt) continue;
        const bool video = mt->majortype == MEDIATYPE_Video;
        int& count = video ? videos : audios;
        ++count;
        WString name = video ? u"Video" : u"Audio";
        // The first stream of a kind is named without a number and later ones are numbered from 2:
        // "Video", "Video 2".
        if (count > 1) name += FormatW(" %d", count);
        auto pin = std::make_unique<CSplitterOutputPin>(this, &lock_, &hr, name, static_cast<int>(i), *mt);
        st->discard = AVDISCARD_DEFAULT;
        outputs_.push_back(std::move(pin));
    }
    if (outputs_.empty()) {
        Close();
        return VFW_E_UNKNOWN_FILE_TYPE;
    }
    REFERENCE_TIME duration = 0;
    if (format_->duration != AV_NOPTS_VALUE) duration = avm::ToRefTime(format_->duration, AVRational{1, AV_TIME_BASE});
    // An unknown or negative duration is stored as 0; SetDuration also resets start to 0 and stop
    // to the duration.
    seeking_.SetDuration(duration > 0 ? duration : 0);
    // The pin list changed, so pin enumerators taken earlier become out of date.
    IncrementPinVersion();
    return S_OK;
}

// Runs on the demultiplexing thread. The new context leaves every stream at its default discard,
// so packets of streams without a pin are read and then dropped in DemuxLoop because they have no
// entry in byStream.
bool CAvSplitter::Reopen() {
    if (format_) avformat_close_input(&format_);
    readPosition_ = 0;
    // Buffered bytes from the old position are dropped before the context is rewound to offset 0.
    avio_flush(io_);
    avio_seek(io_, 0, SEEK_SET);
    format_ = avformat_alloc_context();
    if (!format_) return false;
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&format_, nullptr, nullptr, nullptr) < 0) {
        format_ = nullptr;
        return false;
    }
    avformat_find_stream_info(format_, nullptr);
    return true;
}

// Peers are disconnected from both sides. The pin objects are moved to retired_ rather than
// destroyed, so they stay alive until the filter is.
void CAvSplitter::Close() {
    CAutoLock lock(&lock_);
    for (auto& pin : outputs_) {
        if (IPin* peer = pin->GetConnected()) {
            peer->Disconnect();
            pin->DisconnectInternal();
        }
        retired_.push_back(std::move(pin));
    }
    if (!outputs_.empty()) IncrementPinVersion();
    outputs_.clear();
    if (format_) avformat_close_input(&format_);
    if (io_) {
        // The buffer is freed through io_->buffer because libavformat may have replaced the one
        // passed to avio_alloc_context.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    reader_.Reset();
}

HRESULT CAvSplitter::Pause() {
    const bool wasStopped = IsStopped();
    HRESULT hr = CBaseFilter::Pause();
    // The demultiplexer starts only on the step from stopped to paused; going from running to
    // paused keeps the thread and the queues as they are.
    if (SUCCEEDED(hr) && wasStopped) StartStreaming();
    return hr;
}

HRESULT CAvSplitter::Stop() {
    // The demultiplexer stops before the base Stop makes the pins inactive, so no Push is waiting
    // on a pin while it shuts down.
    StopStreaming();
    return CBaseFilter::Stop();
}

void CAvSplitter::StartStreaming() {
    std::lock_guard lock(streamMutex_);
    if (streaming_ || !format_) return;
    REFERENCE_TIME start, stop;
    double rate;
    // Start, stop and rate are copied under the seek lock, so the thread runs a whole segment with
    // fixed values.
    seeking_.Snapshot(&start, &stop, &rate);
    stopDemux_ = false;
    streaming_ = true;
    demux_ = std::thread([this, start, stop, rate] { DemuxLoop(start, stop, rate); });
}

void CAvSplitter::StopStreaming() {
    std::lock_guard lock(streamMutex_);
    if (!streaming_) return;
    // The flag alone does not wake a Push blocked on a full queue; WakeProducer does, and the
    // thread is joined afterwards.
    stopDemux_ = true;
    {
        CAutoLock pins(&lock_);
        for (auto& pin : outputs_) pin->WakeProducer();
    }
    if (demux_.joinable()) demux_.join();
    streaming_ = false;
}

// Called from the seek state whenever start, stop or rate changes. When nothing is streaming it
// does nothing, and StartStreaming picks up the new values later through Snapshot.
HRESULT CAvSplitter::Restart(bool rateChanged) {
    std::vector<CSplitterOutputPin*> pins;
    {
        std::lock_guard lock(streamMutex_);
        if (!streaming_) return S_OK;
    }
    // On a rate change playback resumes from the last media time queued on the seeking pin rather
    // than from the segment's start; MoveStart clamps it to the stop.
    if (rateChanged) seeking_.MoveStart(lastMediaTime_);
    StopStreaming();
    {
        CAutoLock lock(&lock_);
        for (auto& pin : outputs_) pins.push_back(pin.get());
    }
    // The pins are gathered under lock_ and flushed after it is released; Flush waits for each
    // delivery thread to finish its current item.
    for (CSplitterOutputPin* pin : pins) pin->Flush();
    StartStreaming();
    return S_OK;
}

// Maps each stream index to its connected pin. The first connected pin in outputs_ order is the
// one whose packet times feed lastMediaTime_.
void CAvSplitter::DemuxLoop(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    std::vector<CSplitterOutputPin*> byStream(format_->nb_streams, nullptr);
    std::vector<bool> ended(format_->nb_streams, false);
    std::vector<bool> first(format_->nb_streams, true);
    CSplitterOutputPin* seekingPin = nullptr;
    int active = 0;
    {
        CAutoLock lock(&lock_);
        for (auto& pin : outputs_) {
            if (!pin->IsConnected()) continue;
            byStream[static_cast<std::size_t>(pin->Stream())] = pin.get();
            if (!seekingPin) seekingPin = pin.get();
            ++active;
        }
    }
    // With no connected pin the thread ends at once, sending neither segments nor end of stream.
    if (active == 0) return;
    for (CSplitterOutputPin* pin : byStream) {
        if (!pin) continue;
        CSplitterOutputPin::Item item;
        item.kind = CSplitterOutputPin::Item::Kind::NewSegment;
        item.start = start;
        item.stop = stop;
        item.rate = rate;
        if (!pin->Push(std::move(item), stopDemux_)) return;
    }
    // Reset to the segment start, so a rate change before any packet resumes from there.
    lastMediaTime_ = start;
    int err = 0;
    // A start of 0 right after opening needs no seek. Otherwise start plus fileStart_, in 100 ns
    // units, is rescaled to microseconds: 5 s is 50,000,000 units, so the target is 5,000,000. The
    // seek goes backward to a key frame at or before the target.
    if (start > 0 || !atStart_) {
        const std::int64_t target = av_rescale_q(start + fileStart_, avm::kRefTimeBase, AVRational{1, AV_TIME_BASE});
        err = avformat_seek_file(format_, -1, INT64_MIN, target, target, AVSEEK_FLAG_BACKWARD);
        if (err < 0) err = av_seek_frame(format_, -1, target, AVSEEK_FLAG_BACKWARD);
        if (err < 0) DebugLogf("media", "splitter: seek to %lld failed: %s", static_cast<long long>(start), avm::ErrorText(err).c_str());
        // A file without a usable index still plays from its start: open it again.
        if (err < 0 && start == 0 && Reopen()) err = 0;
    }
    atStart_ = false;

    REFERENCE_TIME duration = 0;
    seeking_.GetDuration(&duration);
    // A stop counts only when it lies before a known duration: with a duration of 600 s and a stop
    // of 600 s nothing is cut, and the stream plays to the end of the file.
    const bool stopSet = stop > 0 && (duration <= 0 || stop < duration);
    avm::PacketPtr packet(av_packet_alloc());
    while (!stopDemux_ && active > 0 && packet) {
        err = av_read_frame(format_, packet.get());
        if (err < 0) {
            if (err != AVERROR_EOF) DebugLogf("media", "splitter: read failed: %s", avm::ErrorText(err).c_str());
            break;
        }
        const auto index = static_cast<std::size_t>(packet->stream_index);
        CSplitterOutputPin* pin = index < byStream.size() ? byStream[index] : nullptr;
        if (!pin || ended[index]) {
            av_packet_unref(packet.get());
            continue;
        }
        const AVStream* st = format_->streams[index];
        CSplitterOutputPin::Item item;
        item.discontinuity = first[index];
        first[index] = false;
        // The pts is used when present, otherwise the dts; a packet with neither is delivered with
        // no time at all.
        const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        item.start = AV_NOPTS_VALUE;
        if (ts != AV_NOPTS_VALUE) {
            const REFERENCE_TIME media = avm::ToRefTime(ts, st->time_base) - fileStart_;
            // A stop before the end ends the stream there; the container's own
            // duration may be an estimate, so without one the file plays out.
            if (stopSet && media >= stop) {
                ended[index] = true;
                // When every connected stream has reached the stop, active drops to 0 and the loop
                // ends.
                --active;
                CSplitterOutputPin::Item eos;
                eos.kind = CSplitterOutputPin::Item::Kind::EndOfStream;
                pin->Push(std::move(eos), stopDemux_);
                av_packet_unref(packet.get());
                continue;
            }
            const REFERENCE_TIME length = packet->duration > 0 ? avm::ToRefTime(packet->duration, st->time_base) : 0;
            // Times are scaled by the rate: with start 5 s, rate 2 and a 40 ms packet at media 6
            // s, the sample runs from 0.5 s to 0.52 s.
            item.start = static_cast<REFERENCE_TIME>(static_cast<double>(media - start) / rate);
            item.stop = static_cast<REFERENCE_TIME>(static_cast<double>(media + length - start) / rate);
            // The container's start (an encoder delay included) is media time 0;
            // earlier samples carry negative times and are cut by the decoder.
            if (pin == seekingPin) lastMediaTime_ = media;
        }
        item.packet.reset(av_packet_alloc());
        if (!item.packet) break;
        // The data moves into a fresh packet, so the reusable packet is left empty for the next
        // av_read_frame.
        av_packet_move_ref(item.packet.get(), packet.get());
        if (!pin->Push(std::move(item), stopDemux_)) break;
    }
    // When stopping, no end of stream is sent; after a flush or a new start the pins go on with a
    // new segment.
    if (stopDemux_) return;
    // At end of file or after a read error, every stream that has not already ended is given an
    // end of stream.
    for (std::size_t i = 0; i < byStream.size(); ++i) {
        if (!byStream[i] || ended[i]) continue;
        CSplitterOutputPin::Item eos;
        eos.kind = CSplitterOutputPin::Item::Kind::EndOfStream;
        byStream[i]->Push(std::move(eos), stopDemux_);
    }
}
