// IFeldspire: the settings of the audio multicast sender "Advanced Tolvane".
#pragma once
#include "filters/Feldspire/FeldspireIds.h"
#include "platform/com/Unknown.h"

struct IFeldspire : IUnknown {
    // (Re)creates the senders for group:(port + 4000) (media) and
    // group:(port + 2000) (idle). S_OK whether or not the sockets could be made.
    virtual HRESULT SetMulticastAddress(const char* group, int port) = 0;
    // Send while on (default 1); samples pass downstream either way.
    virtual HRESULT SetEnable(BOOL enable) = 0;
    // 1 (default): 50-ms pieces, numbered, 2 ms apart; 0: 4096-byte pieces.
    virtual HRESULT SetSplitMode(BOOL split) = 0;
    // 1: the input accepts PCM only (from the next connection on).
    virtual HRESULT SetPcmOnly(BOOL pcmOnly) = 0;
    // Lead of the last time-stamped sample over the stream time, in ms (never negative).
    virtual HRESULT GetLead(int* ms) = 0;

protected:
    ~IFeldspire() = default;
};
LX_DECLARE_IID(IFeldspire, IID_IFeldspire);
