// Identity of the Marrowick plug-in: class id of its filter "Advanced Kestrune" and the id of its
// custom interface IMarrowick.
#pragma once
#include "platform/base/Guid.h"

// {AB7F9315-C0D2-4E3F-96CD-6FB61C50B465}
inline constexpr CLSID CLSID_Marrowick = MakeGuid(0xAB7F9315, 0xC0D2, 0x4E3F, 0x96, 0xCD, 0x6F, 0xB6, 0x1C, 0x50, 0xB4, 0x65);
// {1B4B78DC-6C4A-4655-9BF7-2A3D89F4DA27}
inline constexpr IID IID_IMarrowick = MakeGuid(0x1B4B78DC, 0x6C4A, 0x4655, 0x9B, 0xF7, 0x2A, 0x3D, 0x89, 0xF4, 0xDA, 0x27);
