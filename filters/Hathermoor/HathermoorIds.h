// Identity of the Hathermoor plug-in: class id of its filter "Advanced Pommerel" and the id of its
// custom interface IHathermoor.
#pragma once
#include "platform/base/Guid.h"

// {B1410CC7-177F-49EC-871B-F7048E1DDE33}
inline constexpr CLSID CLSID_Hathermoor = MakeGuid(0xB1410CC7, 0x177F, 0x49EC, 0x87, 0x1B, 0xF7, 0x04, 0x8E, 0x1D, 0xDE, 0x33);
// {2A81655B-9BAA-4430-AD3A-6F767C2F2067}
inline constexpr IID IID_IHathermoor = MakeGuid(0x2A81655B, 0x9BAA, 0x4430, 0xAD, 0x3A, 0x6F, 0x76, 0x7C, 0x2F, 0x20, 0x67);
