// CMarrowick ("Advanced Kestrune"): an in-place audio filter that lets PCM
// pass while it copies every sample into the program's ring buffer, while
// recording appends it to a WAV file written in the connected format, and
// while monitoring plays it through its own stream player (with or without
// letting it go on downstream).
#pragma once
#include <atomic>

#include "filters/Marrowick/IMarrowick.h"
#include "filters/common/CDSoundStreamPlayer.h"
#include "media/wave/CWaveFile.h"
#include "platform/dshow/TransInPlaceFilter.h"

extern const AMOVIESETUP_FILTER g_MarrowickSetup;

class CMarrowick : public CTransInPlaceFilter, public IMarrowick {
public:
    CMarrowick(IUnknown* outer, HRESULT* phr);
    ~CMarrowick() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override { return &g_MarrowickSetup; }

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT Transform(IMediaSample* sample) override;
    HRESULT Run(REFERENCE_TIME tStart) override;
    HRESULT Pause() override;
    HRESULT Stop() override;

    // IMarrowick
    HRESULT SetSink(CRingBuffer* sink) override;
    HRESULT StartRecord(const char16_t* path) override;
    HRESULT SeekRecord(int byteOffset) override;
    HRESULT SetRecording(BYTE recording) override;
    HRESULT CloseRecord() override;
    HRESULT SetPlayback(BOOL passThrough, BOOL play) override;
    HRESULT SetBufferMs(int ms) override;
    HRESULT SetVolume(long volume) override;
    HRESULT SetLowDelay(BOOL lowDelay) override;
    HRESULT SetTargetDelay(int ms) override;

    // PCM preset index of the connected type (0 until a type is set).
    int Preset() const { return m_nPreset; }

private:
    void CreateRecordLocked();
    void OpenPlayerLocked();

    CCritSec m_lock;      // settings, the format and the recording
    CCritSec m_csSink;    // the sink pointer while it is written to
    std::atomic<int> m_nPreset{0};
    WAVEFORMATEX m_wfx{};
    bool m_bKnownType = false;  // m_wfx holds the connected format (8000 Hz 8-bit mono too)
    BOOL m_bPassThrough = TRUE;
    BOOL m_bPlay = FALSE;
    int m_nBufferMs = 5000;
    std::atomic<bool> m_bFirstSample{true};
    CRingBuffer* m_pSink = nullptr;
    bool m_bRecordPath = false;
    WString m_recordPath;
    std::atomic<bool> m_bRecording{false};
    CWaveFile m_wavFile;
    CDSoundStreamPlayer m_player;
};
