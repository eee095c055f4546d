// ITolvane: the setting of the channel-numbered audio sender "Tolvane".
#pragma once
#include "filters/Tolvane/TolvaneIds.h"
#include "platform/com/Unknown.h"

struct ITolvane : IUnknown {
    // Takes and releases the filter's lock; S_OK. Nothing else.
    virtual HRESULT Initial(UINT reserved, char* reserved2) = 0;
    // Sets the process-wide channel (1..250, clamped) and reopens this
    // filter's senders for it; other filters keep theirs until they reopen.
    virtual HRESULT put_Channel(int channel) = 0;

protected:
    ~ITolvane() = default;
};
LX_DECLARE_IID(ITolvane, IID_ITolvane);
