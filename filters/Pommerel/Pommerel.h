// CPommerel ("Pommerel"): the channel-numbered multicast source. Its pins
// learn their media types from the type packets the senders of the channel
// announce, then deliver the payloads of the channel's data datagrams.
#pragma once
#include "filters/Pommerel/IPommerel.h"
#include "filters/Hathermoor/CastSource.h"

extern const AMOVIESETUP_FILTER g_PommerelSetup;

class CPommerel : public CCastSource, public IPommerel {
public:
    CPommerel(IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    // The process-wide channel new pins open on.
    static int Channel();

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override { return &g_PommerelSetup; }

    // IPommerel
    HRESULT CreatePins(BOOL audio, BOOL video) override;
    HRESULT SetChannel(int channel) override;
};
