// CTolvane ("Tolvane"): the channel-numbered audio sender. Passes every
// sample downstream unchanged and sends it to the channel's audio group,
// a long sample in halves or eighths with short pauses between them.
#pragma once
#include <cstddef>

#include "filters/Tolvane/ITolvane.h"
#include "filters/common/OldCastSender.h"

extern const AMOVIESETUP_FILTER g_TolvaneSetup;

// How one audio sample is cut: pieces of piece bytes (the last one shorter),
// each followed by a pause of pauseMs.
struct TolvaneSplit {
    std::size_t piece = 0;
    int pauseMs = 0;
    friend bool operator==(const TolvaneSplit&, const TolvaneSplit&) = default;
};

class CTolvane : public COldCastSender, public ITolvane {
public:
    CTolvane(IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    // Up to 3072 bytes: whole, no pause; up to 12288: halves, 5 ms after
    // each; longer: eighths, 2 ms after each.
    static TolvaneSplit ChooseSplit(std::size_t length);
    // The process-wide channel the next filter opens on.
    static int Channel();

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override { return &g_TolvaneSetup; }

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT Transform(IMediaSample* sample) override;

    // ITolvane
    HRESULT Initial(UINT reserved, char* reserved2) override;
    HRESULT put_Channel(int channel) override;
};
