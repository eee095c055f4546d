// Identity of the Feldspire plug-in: class id of its filter "Advanced Tolvane" and the id of its
// custom interface IFeldspire.
#pragma once
#include "platform/base/Guid.h"

// {9AB911EB-D90A-41DC-9E14-E91B6FE02725}
inline constexpr CLSID CLSID_Feldspire = MakeGuid(0x9AB911EB, 0xD90A, 0x41DC, 0x9E, 0x14, 0xE9, 0x1B, 0x6F, 0xE0, 0x27, 0x25);
// {272AC01A-2674-4570-8A45-13CF25390FBD}
inline constexpr IID IID_IFeldspire = MakeGuid(0x272AC01A, 0x2674, 0x4570, 0x8A, 0x45, 0x13, 0xCF, 0x25, 0x39, 0x0F, 0xBD);
