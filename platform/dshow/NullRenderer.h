// The null renderer (CLSID_NullRenderer): accepts any media type and
// discards every sample at its presentation time.
#pragma once
#include "platform/dshow/BaseRenderer.h"

LX_IID(CLSID_NullRenderer, 0xC1F400A4, 0x3F08, 0x11D3, 0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37);

class CNullRenderer : public CBaseRenderer {
public:
    CNullRenderer(IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    const AMOVIESETUP_FILTER* GetSetupData() override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};
