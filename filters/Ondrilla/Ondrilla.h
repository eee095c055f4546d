// COndrilla ("Devezare Ridadove"): a renderer with one PCM input pin
// "Scope Input Pin" that writes the amplitude envelope of what it receives
// (Envelope.h), one byte per ten milliseconds, to a raw file, and sets the
// caller's event at the end of the stream. Samples are taken as fast as they
// come (no clock), paused or running; the graph is told of the end
// (EC_COMPLETE) once the filter runs.
#pragma once
#include <cstdio>
#include <memory>
#include <vector>

#include "filters/Ondrilla/Envelope.h"
#include "filters/Ondrilla/IOndrilla.h"
#include "platform/dshow/BaseInputPin.h"

extern const AMOVIESETUP_FILTER g_OndrillaSetup;

class COndrilla;

class COndrillaInputPin : public CBaseInputPin {
public:
    COndrillaInputPin(COndrilla* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    HRESULT BreakConnect() override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;

private:
    COndrilla* m_pOndrilla;
};

class COndrilla : public CBaseFilter, public IOndrilla {
public:
    COndrilla(IUnknown* outer, HRESULT* phr);
    ~COndrilla() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override { return &g_OndrillaSetup; }
    int GetPinCount() override { return 1; }
    HRESULT Run(REFERENCE_TIME tStart) override;
    HRESULT Stop() override;
    CBasePin* GetPin(int n) override;

    // IOndrilla
    HRESULT OpenOutput(const char16_t* path, Event* done) override;
    HRESULT Reserved(int a, int b) override;

    // Envelope bytes written since the type was set.
    int BytesWritten() const { return m_nBytesWritten; }

private:
    friend class COndrillaInputPin;
    void SetFormat(const WAVEFORMATEX& wfx);
    void Analyse(std::span<const std::uint8_t> data);
    void EndStream();
    void NotifyComplete();

    CCritSec m_lock;  // filter, pin and file
    std::unique_ptr<COndrillaInputPin> m_pPin;
    Envelope m_envelope;
    std::vector<std::uint8_t> m_bytes;  // one sample's envelope bytes
    int m_nBytesWritten = 0;
    std::FILE* m_pFile = nullptr;
    Event* m_pDone = nullptr;
    bool m_bEnded = false;
    // The end of the stream came while paused: the graph hears of it at Run.
    bool m_bCompletePending = false;
};
