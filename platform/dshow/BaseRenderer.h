// CBaseRenderer: a filter with one input pin "In" that presents samples at
// their time on the graph clock. Paused, it holds the first sample (the cue)
// until the graph runs; running, it waits for each sample's start time. End
// of stream returns at once: EC_COMPLETE is sent by the renderer's own
// completion thread when the clock reaches the last stop time (an advise on
// the graph clock, renewed at every run). Every wait ends at once when the
// filter stops or flushes. Subclasses override CheckMediaType and
// DoRenderSample; ShouldDropLateSample lets a slow renderer catch up.
#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <thread>

#include "platform/base/Event.h"

#include "platform/dshow/BaseInputPin.h"
#include "platform/dshow/PosPassThru.h"

class CBaseRenderer;

class CRendererInputPin : public CBaseInputPin {
public:
    CRendererInputPin(CBaseRenderer* renderer, HRESULT* phr, LPCWSTR pinName);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

private:
    CBaseRenderer* m_pRenderer;
};

class CBaseRenderer : public CBaseFilter, public IAMFilterMiscFlags {
public:
    CBaseRenderer(REFCLSID clsid, const char* name, IUnknown* outer, HRESULT* phr);
    ~CBaseRenderer() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME tStart) override;
    // VFW_S_STATE_INTERMEDIATE while paused without a cue sample (after waiting msTimeout).
    HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) override;

    // Hooks.
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
    virtual HRESULT SetMediaType(const CMediaType*) { return S_OK; }
    virtual HRESULT CompleteConnect(IPin*) { return S_OK; }
    virtual HRESULT BreakConnect() { return S_OK; }
    virtual void OnReceiveFirstSample(IMediaSample*) {}
    virtual HRESULT OnStartStreaming() { return S_OK; }
    virtual HRESULT OnStopStreaming() { return S_OK; }
    // Quality control, on the streaming thread once a sample is due: true
    // drops it unrendered (counted in DroppedCount). lateness is how far the
    // stream time has passed the sample's start (0 without a clock or time
    // stamp). The default drops samples later than SetLateSampleLimit.
    virtual bool ShouldDropLateSample(IMediaSample* sample, REFERENCE_TIME lateness);

    // Pin side.
    virtual HRESULT Receive(IMediaSample* sample);
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();

    CRendererInputPin* InputPin() { return m_pInputPin.get(); }
    // Samples rendered since the filter last paused from stopped.
    long RenderedCount() const;
    // Samples dropped as late since the filter last paused from stopped.
    long DroppedCount() const;
    bool IsEndOfStream() const;
    // Samples later than limit are dropped by the default quality control;
    // negative (the default) never drops. A video renderer sets about one frame.
    void SetLateSampleLimit(REFERENCE_TIME limit) { m_rtLateLimit = limit; }

    CCritSec m_InterfaceLock;

protected:
    // Waits until the sample is due (running) or the graph runs (paused);
    // false when the wait was ended by stop or flush.
    // *lateness is how far past its start the sample is when the wait ends.
    bool WaitForRenderTime(IMediaSample* sample, REFERENCE_TIME* lateness);
    // Waits until the clock reaches the stream time t; false when interrupted.
    bool WaitForStreamTime(REFERENCE_TIME t, std::unique_lock<std::mutex>& lock, REFERENCE_TIME* lateness = nullptr);
    void SendEndOfStreamLocked();
    // Sends EC_COMPLETE now or arranges it for the last stop time (running only).
    void ScheduleEndOfStreamLocked();
    void CancelEndOfStreamLocked();

    std::unique_ptr<CRendererInputPin> m_pInputPin;
    std::unique_ptr<CPosPassThru> m_pPosition;

    mutable std::mutex m_RendererLock;
    std::condition_variable m_StateCv;
    bool m_bFlushing = false;
    bool m_bEOS = false;           // end of stream received
    bool m_bEOSDelivered = false;  // EC_COMPLETE sent
    bool m_bHaveCue = false;       // a sample arrived since pause
    std::atomic<bool> m_bStreaming{false};
    long m_nRendered = 0;
    long m_nDropped = 0;
    REFERENCE_TIME m_tLastStop = -1;
    std::atomic<REFERENCE_TIME> m_rtLateLimit{-1};
    std::atomic<FILTER_STATE> m_RenderState{State_Stopped};  // read by the streaming thread

private:
    void CompletionThread();

    // The pending end-of-stream advise (under m_RendererLock).
    ComPtr<IReferenceClock> m_EosClock;
    DWORD_PTR m_EosAdvise = 0;
    Event m_EosDue{false, false};
    Event m_EosQuit{true, false};
    std::thread m_EosThread;
};
