// IByteSink: how a multiplexer writes its file through the file writer. The
// multiplexer writes at any offset (headers are rewritten at the end), also
// after the file writer has stopped, and closes the file when its trailer is
// written; the file writer then reports the end of the stream.
#pragma once
#include "platform/dshow/StreamInterfaces.h"

LX_IID(IID_IByteSink, 0x8D2B6E20, 0x4C1F, 0x4E5A, 0xA9, 0x3B, 0x61, 0x0F, 0x2C, 0x7D, 0x55, 0x01);

struct IByteSink : IUnknown {
    // Creates (truncates) the file named by the file writer.
    virtual HRESULT OpenSink() = 0;
    virtual HRESULT WriteAt(LONGLONG offset, const BYTE* data, LONG length) = 0;
    // Closes the file; the next OpenSink starts a new one.
    virtual HRESULT CloseSink() = 0;

protected:
    ~IByteSink() = default;
};
LX_DECLARE_IID(IByteSink, IID_IByteSink);
