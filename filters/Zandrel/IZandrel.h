// IZandrel: the setting of the channel-numbered video sender "Zandrel".
#pragma once
#include "filters/Zandrel/ZandrelIds.h"
#include "platform/com/Unknown.h"

struct IZandrel : IUnknown {
    // Takes and releases the filter's lock; S_OK. Nothing else.
    virtual HRESULT Initial(UINT reserved, char* reserved2) = 0;
    // Sets the process-wide video channel (1..250, clamped) and reopens this
    // filter's senders for it; other filters keep theirs until they reopen.
    virtual HRESULT SetChannel(int channel) = 0;

protected:
    ~IZandrel() = default;
};
LX_DECLARE_IID(IZandrel, IID_IZandrel);
