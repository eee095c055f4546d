// IOndrilla: the output of the envelope writer "Devezare Ridadove".
#pragma once
#include "filters/Ondrilla/OndrillaIds.h"
#include "platform/base/Event.h"
#include "platform/com/Unknown.h"

struct IOndrilla : IUnknown {
    // Creates (or truncates) the raw envelope file and keeps the event to set
    // at the end of the stream (null: none). S_OK, or a failure code when the
    // file cannot be created (nothing is kept then). The event must outlive
    // the filter's use of it (until it is set or the filter is released).
    virtual HRESULT OpenOutput(const char16_t* path, Event* done) = 0;
    // Takes two settings the filter does not use; S_OK.
    virtual HRESULT Reserved(int a, int b) = 0;

protected:
    ~IOndrilla() = default;
};
LX_DECLARE_IID(IOndrilla, IID_IOndrilla);
