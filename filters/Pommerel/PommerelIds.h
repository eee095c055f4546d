// Identity of the Pommerel plug-in: class id of its filter "Pommerel" and the id of its
// custom interface IPommerel.
#pragma once
#include "platform/base/Guid.h"

// {FD501041-8EBE-11CE-8183-00AA00577DA1}
inline constexpr CLSID CLSID_Pommerel = MakeGuid(0xFD501041, 0x8EBE, 0x11CE, 0x81, 0x83, 0x00, 0xAA, 0x00, 0x57, 0x7D, 0xA1);
// {C0AD5B63-DF9B-45F1-BC9F-E4CDD7070013}
inline constexpr IID IID_IPommerel = MakeGuid(0xC0AD5B63, 0xDF9B, 0x45F1, 0xBC, 0x9F, 0xE4, 0xCD, 0xD7, 0x07, 0x00, 0x13);
