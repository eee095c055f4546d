// CZandrel ("Zandrel"): the channel-numbered video sender. Passes every
// frame downstream unchanged and sends each frame that fits one datagram to
// the channel's video group; after a preroll frame that is no key frame it
// sends nothing until the next key frame.
#pragma once
#include "filters/Zandrel/IZandrel.h"
#include "filters/common/OldCastSender.h"

extern const AMOVIESETUP_FILTER g_ZandrelSetup;

class CZandrel : public COldCastSender, public IZandrel {
public:
    CZandrel(IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    // The process-wide video channel the next filter opens on.
    static int Channel();

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override { return &g_ZandrelSetup; }

    // Video of the FOURCCs 'MP42', 'MP43', 'div4' or 'DIV3' only.
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT Transform(IMediaSample* sample) override;

    // IZandrel
    HRESULT Initial(UINT reserved, char* reserved2) override;
    HRESULT SetChannel(int channel) override;

private:
    bool m_bWaitSync = false;  // streaming thread: waiting for a key frame after preroll
};
