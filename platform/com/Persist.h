// IPersist: an object that can tell its class. Base of the media filters'
// interfaces and of the property pages' objects.
#pragma once
#include "platform/com/Unknown.h"

// {0000010C-0000-0000-C000-000000000046}
inline constexpr IID IID_IPersist = MakeGuid(0x0000010C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;

protected:
    ~IPersist() = default;
};
LX_DECLARE_IID(IPersist, IID_IPersist);
