// IAsyncReader: the byte interface of a file source's output pin. A parser
// connected to the pin reads the file through it at any offset, from any
// thread (reads are positioned, nothing is shared between calls).
#pragma once
#include "platform/dshow/StreamInterfaces.h"

LX_IID(IID_IAsyncReader, 0x56A868AA, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);

struct IAsyncReader : IUnknown {
    // Reads length bytes at position: S_OK when all were read, S_FALSE with
    // *read < length at the end of the file, a failure on a read error.
    virtual HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer, LONG* read) = 0;
    // The file's length in bytes (total and, for a growing file, available).
    virtual HRESULT Length(LONGLONG* total, LONGLONG* available) = 0;

protected:
    ~IAsyncReader() = default;
};
LX_DECLARE_IID(IAsyncReader, IID_IAsyncReader);
