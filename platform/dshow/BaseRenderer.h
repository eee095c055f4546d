// CBaseRenderer: a filter with one input pin "In" that presents samples at
// their time on the graph clock. Paused, it holds the first sample (the cue)
// until the graph runs; running, it waits for each sample's start time; at
// end of stream it waits for the last stop time and sends EC_COMPLETE. Every
// wait ends at once when the filter stops or flushes. Subclasses override
// CheckMediaType and DoRenderSample.
#pragma once
#include <condition_variable>
#include <memory>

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

    // Pin side.
    virtual HRESULT Receive(IMediaSample* sample);
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();

    CRendererInputPin* InputPin() { return m_pInputPin.get(); }
    // Samples rendered since the filter last paused from stopped.
    long RenderedCount() const;
    bool IsEndOfStream() const;

    CCritSec m_InterfaceLock;

protected:
    // Waits until the sample is due (running) or the graph runs (paused);
    // false when the wait was ended by stop or flush.
    bool WaitForRenderTime(IMediaSample* sample);
    // Waits until the clock reaches the stream time t; false when interrupted.
    bool WaitForStreamTime(REFERENCE_TIME t, std::unique_lock<std::mutex>& lock);
    void SendEndOfStreamLocked();

    std::unique_ptr<CRendererInputPin> m_pInputPin;
    std::unique_ptr<CPosPassThru> m_pPosition;

    mutable std::mutex m_RendererLock;
    std::condition_variable m_StateCv;
    bool m_bFlushing = false;
    bool m_bEOS = false;           // end of stream received
    bool m_bEOSDelivered = false;  // EC_COMPLETE sent
    bool m_bHaveCue = false;       // a sample arrived since pause
    bool m_bStreaming = false;
    long m_nRendered = 0;
    REFERENCE_TIME m_tLastStop = -1;
    std::atomic<FILTER_STATE> m_RenderState{State_Stopped};  // read by the streaming thread
};
