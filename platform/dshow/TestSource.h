// Test sources for tests and tools. The tone source (CLSID_TestToneSource)
// pushes PCM sine audio of a given rate, channel count, sample width and
// frequency; the pattern source (CLSID_TestPatternSource) pushes RGB frames
// whose first four bytes hold the frame number (little-endian) over a picture
// that changes with it. Both time-stamp their samples from 0 at every start
// or seek, end after the set duration, and seek through IMediaSeeking on
// their output pin "Output".
#pragma once
#include <atomic>

#include "platform/dshow/Source.h"
#include "platform/dshow/SourceSeeking.h"

LX_IID(CLSID_TestToneSource, 0x5D3B1C20, 0x8E4A, 0x4F61, 0x9A, 0x27, 0x3C, 0x55, 0x0E, 0x71, 0xB2, 0x01);
LX_IID(CLSID_TestPatternSource, 0x5D3B1C21, 0x8E4A, 0x4F61, 0x9A, 0x27, 0x3C, 0x55, 0x0E, 0x71, 0xB2, 0x01);
LX_IID(IID_ITestSource, 0x5D3B1C2F, 0x8E4A, 0x4F61, 0x9A, 0x27, 0x3C, 0x55, 0x0E, 0x71, 0xB2, 0x01);

// Settings take effect at the next connection (formats) or start (the rest).
struct ITestSource : IUnknown {
    virtual HRESULT SetToneFormat(DWORD samplesPerSec, WORD channels, WORD bitsPerSample, double frequencyHz) = 0;
    virtual HRESULT SetPatternFormat(LONG width, LONG height, WORD bitCount, REFERENCE_TIME avgTimePerFrame) = 0;
    // Stream length; 0 streams without end.
    virtual HRESULT SetDuration(REFERENCE_TIME duration) = 0;
    // Audio time per sample (default 20 ms).
    virtual HRESULT SetSampleDuration(REFERENCE_TIME duration) = 0;
    virtual HRESULT GetSamplesDelivered(long* count) = 0;

protected:
    ~ITestSource() = default;
};
LX_DECLARE_IID(ITestSource, IID_ITestSource);

class CTestSource;

class CTestSourcePin : public CSourceStream, public CSourceSeeking {
public:
    CTestSourcePin(CTestSource* filter, HRESULT* phr);
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    ULONG AddRef() override { return NonDelegatingAddRef(); }
    ULONG Release() override { return NonDelegatingRelease(); }
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    using CSourceStream::GetMediaType;
    HRESULT GetMediaType(CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT FillBuffer(IMediaSample* sample) override;
    HRESULT OnThreadStartPlay() override;

    void ApplyDuration(REFERENCE_TIME duration);
    long Delivered() const { return delivered_; }

protected:
    HRESULT ChangeStart() override;
    HRESULT ChangeStop() override { return S_OK; }
    HRESULT ChangeRate() override { return ChangeStart(); }

private:
    void FillTone(BYTE* data, long frames, std::int64_t firstFrame);
    void FillPattern(BYTE* data, long size, std::int64_t frame);

    CTestSource* source_;
    CCritSec sharedState_;  // seeking fields; never held across a thread command
    std::int64_t unitsInSegment_ = 0;  // samples (tone frames or video frames) since the segment start
    bool discontinuity_ = true;
    std::atomic<long> delivered_{0};
};

class CTestSource : public CSource, public ITestSource {
public:
    enum class Kind { Tone, Pattern };
    CTestSource(Kind kind, IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateTone(IUnknown* outer, HRESULT* phr);
    static CUnknown* CreatePattern(IUnknown* outer, HRESULT* phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override;

    HRESULT SetToneFormat(DWORD samplesPerSec, WORD channels, WORD bitsPerSample, double frequencyHz) override;
    HRESULT SetPatternFormat(LONG width, LONG height, WORD bitCount, REFERENCE_TIME avgTimePerFrame) override;
    HRESULT SetDuration(REFERENCE_TIME duration) override;
    HRESULT SetSampleDuration(REFERENCE_TIME duration) override;
    HRESULT GetSamplesDelivered(long* count) override;

    Kind kind() const { return kind_; }
    CMediaType MediaType() const;
    REFERENCE_TIME sampleDuration() const { return sampleDuration_; }
    double frequency() const { return frequency_; }

private:
    Kind kind_;
    WAVEFORMATEX wfx_;
    double frequency_ = 440.0;
    LONG width_ = 160;
    LONG height_ = 120;
    WORD bitCount_ = 24;
    REFERENCE_TIME frameTime_ = UNITS / 25;
    std::atomic<REFERENCE_TIME> sampleDuration_{20 * MILLISECONDS};
    CTestSourcePin* pin_ = nullptr;  // owned by CSource
};
