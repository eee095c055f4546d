/*
 * Forwards every IMediaSeeking call of a filter that cannot seek by itself to the pin upstream of
 * it. GetPeerSeeking asks the input pin for the output pin it is connected to and queries that pin
 * for IMediaSeeking. LX_FORWARD then makes the same call on that peer with the same arguments and
 * returns the peer's result unchanged. The object keeps no seeking state of its own, and the peer
 * is looked up again on each call, so a pin that was reconnected is used from the next call on. A
 * failed lookup is returned in place of the peer's result.
 */
#include "platform/dshow/PosPassThru.h"

CPosPassThru::CPosPassThru(const char* name, IUnknown* outer, HRESULT* phr, IPin* inputPin)
    : CUnknown(name, outer, phr), inputPin_(inputPin) {}

// Only IMediaSeeking is added here; every other interface id goes to CUnknown.
HRESULT CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// The out pointer is cleared first, so it is null on every failure path. No input pin gives
// E_NOTIMPL, and an unconnected pin gives VFW_E_NOT_CONNECTED.
HRESULT CPosPassThru::GetPeerSeeking(IMediaSeeking** seeking) {
    *seeking = nullptr;
    if (!inputPin_) return E_NOTIMPL;
    ComPtr<IPin> peer;
    // The ComPtr owns the reference that ConnectedTo returned and drops it at return, so the
    // caller holds only the IMediaSeeking reference.
    if (FAILED(inputPin_->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) return VFW_E_NOT_CONNECTED;
    HRESULT hr = peer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking));
    // Any QueryInterface failure becomes E_NOTIMPL, so a caller cannot tell it apart from a filter
    // that has no input pin.
    return FAILED(hr) ? E_NOTIMPL : S_OK;
}

// The macro declares peer and hr in the caller's body and ends with a return, so it must be the
// whole body of a method. The call text is pasted after peer->, and the ComPtr releases the peer
// once the call returns.
#define LX_FORWARD(call)                                   \
    ComPtr<IMediaSeeking> peer;                            \
    HRESULT hr = GetPeerSeeking(peer.ReleaseAndGetAddressOf()); \
    if (FAILED(hr)) return hr;                             \
    return peer->call

HRESULT CPosPassThru::GetCapabilities(DWORD* c) { LX_FORWARD(GetCapabilities(c)); }
HRESULT CPosPassThru::CheckCapabilities(DWORD* c) { LX_FORWARD(CheckCapabilities(c)); }
HRESULT CPosPassThru::IsFormatSupported(const GUID* f) { LX_FORWARD(IsFormatSupported(f)); }
HRESULT CPosPassThru::QueryPreferredFormat(GUID* f) { LX_FORWARD(QueryPreferredFormat(f)); }
HRESULT CPosPassThru::GetTimeFormat(GUID* f) { LX_FORWARD(GetTimeFormat(f)); }
HRESULT CPosPassThru::IsUsingTimeFormat(const GUID* f) { LX_FORWARD(IsUsingTimeFormat(f)); }
HRESULT CPosPassThru::SetTimeFormat(const GUID* f) { LX_FORWARD(SetTimeFormat(f)); }
HRESULT CPosPassThru::GetDuration(LONGLONG* d) { LX_FORWARD(GetDuration(d)); }
HRESULT CPosPassThru::GetStopPosition(LONGLONG* s) { LX_FORWARD(GetStopPosition(s)); }
HRESULT CPosPassThru::GetCurrentPosition(LONGLONG* c) { LX_FORWARD(GetCurrentPosition(c)); }
HRESULT CPosPassThru::ConvertTimeFormat(LONGLONG* t, const GUID* tf, LONGLONG s, const GUID* sf) {
    LX_FORWARD(ConvertTimeFormat(t, tf, s, sf));
}
HRESULT CPosPassThru::SetPositions(LONGLONG* c, DWORD cf, LONGLONG* s, DWORD sf) { LX_FORWARD(SetPositions(c, cf, s, sf)); }
HRESULT CPosPassThru::GetPositions(LONGLONG* c, LONGLONG* s) { LX_FORWARD(GetPositions(c, s)); }
HRESULT CPosPassThru::GetAvailable(LONGLONG* e, LONGLONG* l) { LX_FORWARD(GetAvailable(e, l)); }
HRESULT CPosPassThru::SetRate(double r) { LX_FORWARD(SetRate(r)); }
HRESULT CPosPassThru::GetRate(double* r) { LX_FORWARD(GetRate(r)); }
HRESULT CPosPassThru::GetPreroll(LONGLONG* p) { LX_FORWARD(GetPreroll(p)); }

#undef LX_FORWARD
