// IGrisolde: the setting of the video multicast sender "Advanced Zandrel".
#pragma once
#include "filters/Grisolde/GrisoldeIds.h"
#include "platform/com/Unknown.h"

struct IGrisolde : IUnknown {
    // (Re)creates the senders for group:(port + 4000) (frames) and
    // group:(port + 2000) (idle). S_OK whether or not the sockets could be made.
    virtual HRESULT SetMulticastAddress(const char* group, int port) = 0;

protected:
    ~IGrisolde() = default;
};
LX_DECLARE_IID(IGrisolde, IID_IGrisolde);
