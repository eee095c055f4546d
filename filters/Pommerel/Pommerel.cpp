/*
 * Implements the channel-numbered source filter on the shared multicast source base. A
 * process-wide channel, written by SetChannel and read by Channel, decides which groups the pins
 * built by CreatePins join.
 */
#include "filters/Pommerel/Pommerel.h"

#include <atomic>
#include <memory>
#include <new>

#include "filters/Pommerel/PommerelPin.h"
#include "filters/common/CastAddress.h"
#include "platform/dshow/MediaGuids.h"

namespace {

// Shared by every Pommerel filter in the process; it is atomic because SetChannel writes it
// without any lock.
std::atomic<int> g_nChannel{kCastDefaultChannel};

}  // namespace

const AMOVIESETUP_FILTER g_PommerelSetup = {&CLSID_Pommerel, u"Pommerel", MERIT_DO_NOT_USE, std::size(g_CastSourcePins),
                                            g_CastSourcePins};

CPommerel::CPommerel(IUnknown* outer, HRESULT* phr) : CCastSource("Pommerel", outer, CLSID_Pommerel, phr) {}

CUnknown* CPommerel::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) CPommerel(outer, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

int CPommerel::Channel() { return g_nChannel; }

HRESULT CPommerel::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IPommerel) return GetInterface(static_cast<IPommerel*>(this), ppv);
    return CCastSource::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CPommerel::CreatePins(BOOL audio, BOOL video) {
    CAutoLock lock(&m_cStateLock);
    // The empty request succeeds even when pins already exist.
    if (!audio && !video) return S_OK;
    // Pins are never taken away again: the graph may hold them.
    if (!m_paStreams.empty()) return E_UNEXPECTED;
    // Read once so that both pins of one call join the same channel, even if SetChannel runs
    // meanwhile.
    const int channel = g_nChannel;
    // Video is built first, so it gets index 0 and audio the next index.
    for (auto kind : {CPommerelPin::Kind::Video, CPommerelPin::Kind::Audio}) {
        if (!(kind == CPommerelPin::Kind::Video ? video : audio)) continue;
        HRESULT hr = S_OK;
        std::unique_ptr<CPommerelPin> pin(new (std::nothrow) CPommerelPin(&hr, this, kind, channel));  // appends itself
        if (!pin) return E_OUTOFMEMORY;
        if (FAILED(hr)) return hr;  // the pin removes itself again
        pin.release();              // owned by the pin list now
    }
    return S_OK;
}

HRESULT CPommerel::SetChannel(int channel) {
    g_nChannel = ClampCastChannel(channel);
    return S_OK;
}
