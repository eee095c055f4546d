// Identity of the Zandrel plug-in: class id of its filter "Zandrel" and the id of its
// custom interface IZandrel.
#pragma once
#include "platform/base/Guid.h"

// {52B63860-DC93-11CE-A099-00AA00479A58}
inline constexpr CLSID CLSID_Zandrel = MakeGuid(0x52B63860, 0xDC93, 0x11CE, 0xA0, 0x99, 0x00, 0xAA, 0x00, 0x47, 0x9A, 0x58);
// {43D849C0-2FE8-11CF-BCB1-444553540000}
inline constexpr IID IID_IZandrel = MakeGuid(0x43D849C0, 0x2FE8, 0x11CF, 0xBC, 0xB1, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
