// Small pin and filter queries the graph manager uses.
#pragma once
#include <vector>

#include "platform/dshow/GraphInterfaces.h"

namespace graphpins {

// Returns the pins in enumerator order and takes ownership of each reference Next hands out. A
// failed EnumPins or a null enumerator gives an empty list, and any result of Next other than S_OK
// ends the loop.
inline std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter) {
    std::vector<ComPtr<IPin>> pins;
    ComPtr<IEnumPins> e;
    if (FAILED(filter->EnumPins(e.ReleaseAndGetAddressOf())) || !e) return pins;
    IPin* pin = nullptr;
    while (e->Next(1, &pin, nullptr) == S_OK) pins.push_back(ComPtr<IPin>::Attach(pin));
    return pins;
}

inline PIN_DIRECTION DirectionOf(IPin* pin) {
    PIN_DIRECTION dir = PINDIR_INPUT;
    // If QueryDirection fails, dir keeps its initial PINDIR_INPUT.
    pin->QueryDirection(&dir);
    return dir;
}

inline ComPtr<IBaseFilter> OwnerOf(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
    // Attach adopts the filter reference that QueryPinInfo placed in the info, so no extra Release
    // is needed.
    return ComPtr<IBaseFilter>::Attach(info.pFilter);
}

inline bool IsConnected(IPin* pin) {
    ComPtr<IPin> peer;
    // True only when ConnectedTo succeeds and also yields a non-null peer.
    return SUCCEEDED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer;
}

// The pins of one direction that are not connected.
inline std::vector<ComPtr<IPin>> FreePins(IBaseFilter* filter, PIN_DIRECTION dir) {
    std::vector<ComPtr<IPin>> out;
    for (auto& p : PinsOf(filter))
        if (DirectionOf(p.Get()) == dir && !IsConnected(p.Get())) out.push_back(p);
    return out;
}

}  // namespace graphpins
