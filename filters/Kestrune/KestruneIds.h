// Identity of the Kestrune plug-in: class id of its filter "Kestrune" and the id of its
// custom interface IKestrune.
#pragma once
#include "platform/base/Guid.h"

// {8B06DE60-1E49-4F28-825B-8C762F07AFDB}
inline constexpr CLSID CLSID_Kestrune = MakeGuid(0x8B06DE60, 0x1E49, 0x4F28, 0x82, 0x5B, 0x8C, 0x76, 0x2F, 0x07, 0xAF, 0xDB);
// {A1B37575-E5C2-4225-A59E-305B90BEC582}
inline constexpr IID IID_IKestrune = MakeGuid(0xA1B37575, 0xE5C2, 0x4225, 0xA5, 0x9E, 0x30, 0x5B, 0x90, 0xBE, 0xC5, 0x82);
