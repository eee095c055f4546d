// Identity of the Quillmere plug-in: class id of its filter "Advanced AudioEffect" and the id of its
// custom interface IQuillmere.
#pragma once
#include "platform/base/Guid.h"

// {10A65942-FC64-4808-8E3B-84E26BE4D28C}
inline constexpr CLSID CLSID_Quillmere = MakeGuid(0x10A65942, 0xFC64, 0x4808, 0x8E, 0x3B, 0x84, 0xE2, 0x6B, 0xE4, 0xD2, 0x8C);
// {4BDB651A-2068-4C33-9FB4-9FEE965B4D13}
inline constexpr IID IID_IQuillmere = MakeGuid(0x4BDB651A, 0x2068, 0x4C33, 0x9F, 0xB4, 0x9F, 0xEE, 0x96, 0x5B, 0x4D, 0x13);
