/*
 * Implements the null renderer as a CBaseRenderer whose sample rendering does nothing.
 * CheckMediaType accepts every type it is given, and the setup record comes from PlatformFilters.
 */
#include "platform/dshow/NullRenderer.h"

#include "platform/dshow/PlatformFilters.h"

CNullRenderer::CNullRenderer(IUnknown* outer, HRESULT* phr) : CBaseRenderer(CLSID_NullRenderer, "Null renderer", outer, phr) {}

CUnknown* CNullRenderer::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CNullRenderer(outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

const AMOVIESETUP_FILTER* CNullRenderer::GetSetupData() { return &g_NullRendererSetup; }

// Any non-null type is accepted; only a null pointer is refused.
HRESULT CNullRenderer::CheckMediaType(const CMediaType* pmt) { return pmt ? S_OK : E_POINTER; }
