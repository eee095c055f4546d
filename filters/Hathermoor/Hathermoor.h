// CHathermoor ("Advanced Pommerel"): a source filter whose output pins read
// cast datagrams from multicast groups and deliver their payloads as
// samples. The program announces the pin count, then adds an audio and/or a
// video pin, each with the MediaTypeBlock of its stream and its group and
// base port, and renders the pins.
#pragma once
#include "filters/Hathermoor/IHathermoor.h"
#include "filters/Hathermoor/CastSource.h"

extern const AMOVIESETUP_FILTER g_HathermoorSetup;

class CHathermoor : public CCastSource, public IHathermoor {
public:
    CHathermoor(IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override { return &g_HathermoorSetup; }

    // IHathermoor
    HRESULT SetPinCount(int count) override;
    HRESULT AddAudioPin(const BYTE* mediaTypeBlock, const char* group, int port) override;
    HRESULT AddVideoPin(const BYTE* mediaTypeBlock, const char* group, int port) override;
    HRESULT SetReceiving(BOOL receiving) override;

    // The process-wide receiving switch of the audio pins: on when the
    // plug-in is loaded and whenever a filter is created.
    static bool IsReceiving();

private:
    template <typename Pin>
    HRESULT AddPin(const BYTE* mediaTypeBlock, const char* group, int port);

    int m_nPinCount = 0;  // announced by SetPinCount
    int m_nAdded = 0;     // added since
};
