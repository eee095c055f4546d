// Identity of the Grisolde plug-in: class id of its filter "Advanced Zandrel" and the id of its
// custom interface IGrisolde.
#pragma once
#include "platform/base/Guid.h"

// {3047E4AB-B916-481D-BBD2-F82EB8460369}
inline constexpr CLSID CLSID_Grisolde = MakeGuid(0x3047E4AB, 0xB916, 0x481D, 0xBB, 0xD2, 0xF8, 0x2E, 0xB8, 0x46, 0x03, 0x69);
// {765F48AF-EEFE-4A7C-9D0A-9C02C4A4DB41}
inline constexpr IID IID_IGrisolde = MakeGuid(0x765F48AF, 0xEEFE, 0x4A7C, 0x9D, 0x0A, 0x9C, 0x02, 0xC4, 0xA4, 0xDB, 0x41);
