/*
 * Implements the receiver "Advanced Pommerel". SetPinCount announces how many pins will come, then
 * AddAudioPin and AddVideoPin each validate a media-type block, create a pin that appends itself,
 * and join that pin to its group. Every step runs under the filter's state lock. A process-wide
 * receiving switch is read by the audio pins.
 */
#include "filters/Hathermoor/Hathermoor.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "filters/Hathermoor/HathermoorAudioPin.h"
#include "filters/Hathermoor/HathermoorVideoPin.h"
#include "platform/dshow/MediaGuids.h"

namespace {

// Shared by every Hathermoor filter in the process, so SetReceiving on one filter affects the
// audio pins of all of them.
std::atomic<bool> g_bReceiving{true};

}  // namespace

const AMOVIESETUP_FILTER g_HathermoorSetup = {&CLSID_Hathermoor, u"Advanced Pommerel", MERIT_DO_NOT_USE,
                                              std::size(g_CastSourcePins), g_CastSourcePins};

CHathermoor::CHathermoor(IUnknown* outer, HRESULT* phr) : CCastSource("Hathermoor", outer, CLSID_Hathermoor, phr) {
    // Creating any filter switches receiving back on for the whole process.
    g_bReceiving = true;
}

CUnknown* CHathermoor::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) CHathermoor(outer, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

bool CHathermoor::IsReceiving() { return g_bReceiving; }

HRESULT CHathermoor::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IHathermoor) return GetInterface(static_cast<IHathermoor*>(this), ppv);
    return CCastSource::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CHathermoor::SetPinCount(int count) {
    CAutoLock lock(&m_cStateLock);
    // A count of 0 changes nothing. Once a pin exists, the count is frozen.
    if (count == 0) return S_OK;
    if (count < 0) return E_INVALIDARG;
    // Pins are never taken away again: the graph and the program may hold them.
    if (!m_paStreams.empty()) return E_UNEXPECTED;
    m_nPinCount = count;
    // Restarts the added count, so the announced count caps how many pins AddPin accepts.
    m_nAdded = 0;
    return S_OK;
}

template <typename Pin>
HRESULT CHathermoor::AddPin(const BYTE* mediaTypeBlock, const char* group, int port) {
    if (!mediaTypeBlock || !group) return E_POINTER;
    CAutoLock lock(&m_cStateLock);
    if (m_nAdded >= m_nPinCount) return E_UNEXPECTED;
    // A block whose format does not fit the 200 bytes taken makes no pin.
    std::array<std::uint8_t, kMediaTypeBlockCopySize> copy;
    // The caller's block must hold at least kMediaTypeBlockCopySize bytes. The block is checked on
    // a copy before any pin is made.
    std::memcpy(copy.data(), mediaTypeBlock, copy.size());
    if (!ReadMediaTypeBlockCopy(copy)) return E_INVALIDARG;

    HRESULT hr = S_OK;
    std::unique_ptr<Pin> pin(new (std::nothrow) Pin(&hr, this));  // appends itself to the pin list
    if (!pin) return E_OUTOFMEMORY;
    if (FAILED(hr)) return hr;  // the pin removes itself again
    // If this fails, the unique_ptr deletes the new pin and it leaves the list again.
    hr = pin->SetMediaTypeBlock(mediaTypeBlock);
    if (FAILED(hr)) return hr;
    // A failed join is not reported: the pin is still added and simply receives nothing.
    pin->SetAddress(group, port);
    pin.release();  // owned by the pin list now
    ++m_nAdded;
    return S_OK;
}

HRESULT CHathermoor::AddAudioPin(const BYTE* mediaTypeBlock, const char* group, int port) {
    return AddPin<CHathermoorAudioPin>(mediaTypeBlock, group, port);
}

HRESULT CHathermoor::AddVideoPin(const BYTE* mediaTypeBlock, const char* group, int port) {
    return AddPin<CHathermoorVideoPin>(mediaTypeBlock, group, port);
}

HRESULT CHathermoor::SetReceiving(BOOL receiving) {
    CAutoLock lock(&m_cStateLock);
    // Written under the lock, but the audio pins read it without the lock on their streaming
    // threads.
    g_bReceiving = receiving != 0;
    return S_OK;
}
