// The sample grabber (CLSID_SampleGrabber): an in-place filter that lets
// samples pass and hands each one to a callback, optionally keeps a copy of
// the last buffer, and can stop the stream after one sample.
#pragma once
#include <mutex>
#include <vector>

#include "platform/dshow/TransInPlaceFilter.h"

LX_IID(CLSID_SampleGrabber, 0xC1F400A0, 0x3F08, 0x11D3, 0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37);
LX_IID(IID_ISampleGrabber, 0x6B652FFF, 0x11FE, 0x4FCE, 0x92, 0xAD, 0x02, 0x66, 0xB5, 0xD7, 0xC7, 0x8F);
LX_IID(IID_ISampleGrabberCB, 0x0579154A, 0x2B53, 0x4994, 0xB0, 0xD0, 0xE7, 0x73, 0x14, 0x8E, 0xFF, 0x85);

// Called on the streaming thread for every sample; sampleTime in seconds.
struct ISampleGrabberCB : IUnknown {
    virtual HRESULT SampleCB(double sampleTime, IMediaSample* sample) = 0;
    virtual HRESULT BufferCB(double sampleTime, BYTE* buffer, long length) = 0;

protected:
    ~ISampleGrabberCB() = default;
};

struct ISampleGrabber : IUnknown {
    virtual HRESULT SetOneShot(BOOL oneShot) = 0;
    // The (partial) type the input accepts; null accepts any.
    virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT SetBufferSamples(BOOL buffer) = 0;
    // *size in: the buffer's size (or buffer null to ask for it); out: the bytes.
    virtual HRESULT GetCurrentBuffer(long* size, long* buffer) = 0;
    virtual HRESULT GetCurrentSample(IMediaSample** sample) = 0;
    // which 0: SampleCB, 1: BufferCB.
    virtual HRESULT SetCallback(ISampleGrabberCB* callback, long which) = 0;

protected:
    ~ISampleGrabber() = default;
};
LX_DECLARE_IID(ISampleGrabber, IID_ISampleGrabber);
LX_DECLARE_IID(ISampleGrabberCB, IID_ISampleGrabberCB);

class CSampleGrabber : public CTransInPlaceFilter, public ISampleGrabber {
public:
    CSampleGrabber(IUnknown* outer, HRESULT* phr);
    ~CSampleGrabber() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override;

    HRESULT CheckInputType(const CMediaType* pmt) override;
    HRESULT Transform(IMediaSample* sample) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT StartStreaming() override;

    HRESULT SetOneShot(BOOL oneShot) override;
    HRESULT SetMediaType(const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* pmt) override;
    HRESULT SetBufferSamples(BOOL buffer) override;
    HRESULT GetCurrentBuffer(long* size, long* buffer) override;
    HRESULT GetCurrentSample(IMediaSample** sample) override;
    HRESULT SetCallback(ISampleGrabberCB* callback, long which) override;

private:
    using CTransInPlaceFilter::SetMediaType;
    std::mutex mutex_;
    CMediaType accepted_;
    bool oneShot_ = false;
    bool oneShotDone_ = false;
    bool bufferSamples_ = false;
    std::vector<BYTE> lastBuffer_;
    bool haveBuffer_ = false;
    ISampleGrabberCB* callback_ = nullptr;  // counted
    long callbackKind_ = 0;
};
