// IPommerel: building the pins of the channel-numbered source "Pommerel".
#pragma once
#include "filters/Pommerel/PommerelIds.h"
#include "platform/com/Unknown.h"

struct IPommerel : IUnknown {
    // Creates an output pin "Video" (index 0) when video is set and an
    // output pin "Audio" (next index) when audio is set; each joins its
    // groups of the current channel at once. Nothing for (0, 0);
    // E_UNEXPECTED when the filter has pins already; E_OUTOFMEMORY.
    virtual HRESULT CreatePins(BOOL audio, BOOL video) = 0;
    // Sets the process-wide channel (clamped to 1..250) for pins created
    // afterwards; existing pins keep their groups.
    virtual HRESULT SetChannel(int channel) = 0;

protected:
    ~IPommerel() = default;
};
LX_DECLARE_IID(IPommerel, IID_IPommerel);
