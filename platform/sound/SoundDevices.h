// Makes the sound filters known: the audio renderer (CLSID_DSoundRender,
// picked by intelligent connection for PCM) and the audio capture filter
// (CLSID_AudioRecord) as in-process classes, and the ALSA devices as members
// of the audio input and audio renderer categories of the device enumerator
// ("FriendlyName" the device's name, "DevicePath" its ALSA name; binding gives
// a filter on that device). Without a sound card both lists hold only what
// the ALSA configuration's "default" offers, which may be nothing.
#pragma once
#include "platform/com/Unknown.h"

namespace sound {

// Once per process; later calls do nothing.
void RegisterSoundDevices();

// Creates a C++ filter object and asks it for riid (the moniker's bind).
template <typename T, typename... Args>
HRESULT CreateFilterObject(REFIID riid, void** ppv, Args&&... args) {
    HRESULT hr = S_OK;
    auto* f = new (std::nothrow) T(std::forward<Args>(args)..., nullptr, &hr);
    if (!f) return E_OUTOFMEMORY;
    f->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = f->NonDelegatingQueryInterface(riid, ppv);
    f->NonDelegatingRelease();
    return hr;
}

}  // namespace sound
