// The splitter: a parser on libavformat behind the file source. Its input
// pin "Input" takes MEDIATYPE_Stream from a pin with IAsyncReader; when it is
// connected the splitter opens the container and makes one output pin per
// audio or video stream ("Video", "Audio", "Audio 2" ...), each offering the
// stream's compressed type (MediaTypeMap.h). While the filter is active one
// demultiplexing thread reads packets and queues them on their pins; every
// pin delivers its queue on a thread of its own, so a renderer that holds
// its first sample while paused never stops the other streams.
//
// Seeking (IMediaSeeking on the connected output pins, media time): every
// pin seeks the whole splitter, so a seek reaches it whichever stream a
// renderer or writer follows (the graph's seek through several renderers
// restarts the same segment once more). Sample times are (media time - start) / rate, every
// segment starts with NewSegment(start, stop, rate); a seek while active
// flushes every pin and starts a new segment. Packets before the start (from
// the key frame before it) carry negative times: decoders decode them and
// drop what ends before 0.
#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/BaseOutputPin.h"
#include "platform/dshow/SourceSeeking.h"
#include "platform/media/AsyncReader.h"
#include "platform/media/AvCommon.h"

LX_IID(CLSID_AvSplitter, 0x8D2B6E10, 0x4C1F, 0x4E5A, 0xA9, 0x3B, 0x61, 0x0F, 0x2C, 0x7D, 0x55, 0x01);

class CAvSplitter;

class CSplitterInputPin final : public CBasePin {
public:
    CSplitterInputPin(CAvSplitter* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }

private:
    CAvSplitter* splitter_;
};

class CSplitterOutputPin final : public CBaseOutputPin, public IMediaSeeking {
public:
    CSplitterOutputPin(CAvSplitter* filter, CCritSec* lock, HRESULT* phr, const WString& name, int stream, const CMediaType& mt);
    ~CSplitterOutputPin() override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    ULONG AddRef() override { return NonDelegatingAddRef(); }
    ULONG Release() override { return NonDelegatingRelease(); }
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // IMediaSeeking: to the filter when this is the seeking pin.
    HRESULT GetCapabilities(DWORD* capabilities) override;
    HRESULT CheckCapabilities(DWORD* capabilities) override;
    HRESULT IsFormatSupported(const GUID* format) override;
    HRESULT QueryPreferredFormat(GUID* format) override;
    HRESULT GetTimeFormat(GUID* format) override;
    HRESULT IsUsingTimeFormat(const GUID* format) override;
    HRESULT SetTimeFormat(const GUID* format) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetStopPosition(LONGLONG* stop) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;
    HRESULT GetPreroll(LONGLONG* preroll) override;

    int Stream() const { return stream_; }

    // Queue side (demultiplexing thread). Push waits while the queue is full;
    // false when the pin stopped or flushes.
    struct Item {
        enum class Kind { Packet, NewSegment, EndOfStream } kind = Kind::Packet;
        avm::PacketPtr packet;
        REFERENCE_TIME start = 0, stop = 0;  // packet: stream times (no time when start is AV_NOPTS_VALUE)
        double rate = 1.0;                   // new segment: start, stop, rate
        bool discontinuity = false;
    };
    bool Push(Item item, const std::atomic<bool>& cancel);
    // Wakes a Push waiting on this pin.
    void WakeProducer();
    // Flushes downstream and drops what is queued (application thread).
    void Flush();

private:
    void DeliveryLoop();
    HRESULT DeliverPacket(Item& item);
    bool IsSeekingPin() const;

    CAvSplitter* splitter_;
    int stream_;
    CMediaType type_;
    std::mutex queueMutex_;
    std::condition_variable queueCv_;
    std::deque<Item> queue_;
    bool running_ = false;
    bool flushing_ = false;
    bool busy_ = false;
    std::thread thread_;
};

class CAvSplitter final : public CBaseFilter {
public:
    CAvSplitter(IUnknown* outer, HRESULT* phr);
    ~CAvSplitter() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    const AMOVIESETUP_FILTER* GetSetupData() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    HRESULT Stop() override;
    HRESULT Pause() override;

    // Input pin side.
    HRESULT Open(IAsyncReader* reader);
    void Close();

    // Seeking, through any connected output pin.
    IMediaSeeking* Seeking() { return &seeking_; }
    bool IsSeekingPin(const CSplitterOutputPin* pin);

private:
    class SeekState final : public CSourceSeeking {
    public:
        SeekState(CAvSplitter* owner, CCritSec* lock) : CSourceSeeking(lock), owner_(owner) {
            m_dwSeekingCaps |= AM_SEEKING_Source;
        }
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
        void SetDuration(REFERENCE_TIME d) {
            CAutoLock lock(m_pLock);
            m_rtDuration = m_rtStop = d;
            m_rtStart = 0;
        }
        void Snapshot(REFERENCE_TIME* start, REFERENCE_TIME* stop, double* rate) {
            CAutoLock lock(m_pLock);
            *start = m_rtStart;
            *stop = m_rtStop;
            *rate = m_dRateSeeking;
        }
        void MoveStart(REFERENCE_TIME start) {
            CAutoLock lock(m_pLock);
            m_rtStart = std::min(start, m_rtStop);
        }

    protected:
        HRESULT ChangeStart() override { return owner_->Restart(false); }
        HRESULT ChangeStop() override { return owner_->Restart(false); }
        HRESULT ChangeRate() override { return owner_->Restart(true); }

    private:
        CAvSplitter* owner_;
    };

    static int ReadPacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t SeekPacket(void* opaque, std::int64_t offset, int whence);
    void StartStreaming();
    void StopStreaming();
    void DemuxLoop(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
    HRESULT Restart(bool rateChanged);
    // Opens the container again on the same reader (the streams stay the same).
    bool Reopen();

    CCritSec lock_;
    CCritSec seekLock_;
    CSplitterInputPin input_;
    std::vector<std::unique_ptr<CSplitterOutputPin>> outputs_;  // current pins
    std::vector<std::unique_ptr<CSplitterOutputPin>> retired_;  // pins of an earlier connection, kept until destruction
    SeekState seeking_;

    ComPtr<IAsyncReader> reader_;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    std::int64_t readPosition_ = 0;  // demultiplexing thread (or the opening thread)
    REFERENCE_TIME fileStart_ = 0;
    bool atStart_ = true;  // nothing read since the container was opened: no seek needed for 0
    std::atomic<REFERENCE_TIME> lastMediaTime_{0};  // media time of the last packet queued on the first connected pin

    std::mutex streamMutex_;  // start and stop of streaming
    std::thread demux_;
    std::atomic<bool> stopDemux_{false};
    bool streaming_ = false;

    friend class CSplitterOutputPin;
};

extern const AMOVIESETUP_FILTER g_AvSplitterSetup;
