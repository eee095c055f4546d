// Identity of the Tolvane plug-in: class id of its filter "Tolvane" and the id of its
// custom interface ITolvane.
#pragma once
#include "platform/base/Guid.h"

// {182630B2-6625-47AC-84CA-FBE224702CEF}
inline constexpr CLSID CLSID_Tolvane = MakeGuid(0x182630B2, 0x6625, 0x47AC, 0x84, 0xCA, 0xFB, 0xE2, 0x24, 0x70, 0x2C, 0xEF);
// {BF78AEC8-6B87-4F8B-BF06-7AC5391951F6}
inline constexpr IID IID_ITolvane = MakeGuid(0xBF78AEC8, 0x6B87, 0x4F8B, 0xBF, 0x06, 0x7A, 0xC5, 0x39, 0x19, 0x51, 0xF6);
