// CQuillmere ("Advanced AudioEffect"): a transform with pins "Input" and
// "Output" that changes the tempo and the pitch of 16-bit PCM (TempoPitch.h),
// copies the incoming audio into the program's ring buffer, can monitor the
// result through its own stream player, and measures how far each sample is
// ahead of the stream time. 8-bit audio, and audio at
// tempo and pitch 1.0, pass unchanged. Output buffers are at least 122,880
// bytes and at least as large as the input's; with tempo and pitch, what does
// not fit stays in the pipeline for the next sample. At the end of the
// stream the pipeline's last frames are delivered; a flush or a stop drops them.
#pragma once
#include <atomic>

#include "filters/Quillmere/IQuillmere.h"
#include "filters/common/CDSoundStreamPlayer.h"
#include "filters/Quillmere/TempoPitch.h"
#include "platform/dshow/TransformFilter.h"

extern const AMOVIESETUP_FILTER g_QuillmereSetup;

class CQuillmere : public CTransformFilter, public IQuillmere {
public:
    static constexpr long kOutputBufferBytes = 0x1E000;

    CQuillmere(IUnknown* outer, HRESULT* phr);
    ~CQuillmere() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override { return &g_QuillmereSetup; }

    HRESULT CreatePins() override;
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT StopStreaming() override;
    HRESULT Run(REFERENCE_TIME tStart) override;
    HRESULT Pause() override;
    HRESULT Stop() override;

    // IQuillmere
    HRESULT SetSink(CRingBuffer* sink) override;
    HRESULT SetPlayback(BOOL passThrough, BOOL play) override;
    HRESULT SetBufferMs(int ms) override;
    HRESULT SetVolume(long volume) override;
    HRESULT SetLowDelay(BOOL lowDelay) override;
    HRESULT SetTargetDelay(int ms) override;
    HRESULT GetDelay(int* ms) override;
    HRESULT SetTempo(float tempo) override;
    HRESULT SetPitch(float pitch) override;

private:
    bool Stretching() const;
    void OpenPlayerLocked();

    CCritSec m_lock;      // the settings below
    CCritSec m_csSink;    // the sink pointer while it is written to
    TempoPitch m_tempoPitch;
    std::atomic<int> m_nLeadMs{0};
    BOOL m_bPassThrough = TRUE;
    BOOL m_bPlay = FALSE;
    int m_nBufferMs = 5000;
    std::atomic<bool> m_bFirstSample{true};
    CRingBuffer* m_pSink = nullptr;
    std::atomic<int> m_nSampleRate{0};
    std::atomic<int> m_nBytesPerSample{0};
    std::atomic<int> m_nBlockAlign{0};
    std::atomic<int> m_nChannels{0};
    WAVEFORMATEX m_wfx{};  // the connected format, under m_lock
    bool m_bKnownType = false;
    CDSoundStreamPlayer m_player;
};
