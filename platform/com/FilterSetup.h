// Registration data of a filter class: merit, pins and their media types,
// in the shape a plug-in writes once as static tables beside its factory
// template (AMOVIESETUP_FILTER and friends).
#pragma once
#include "platform/base/Guid.h"
#include "platform/base/WinTypes.h"

// Filter merit: intelligent connection tries registered filters in falling
// merit and never one at MERIT_DO_NOT_USE or below.
inline constexpr DWORD MERIT_PREFERRED = 0x800000;
inline constexpr DWORD MERIT_NORMAL = 0x600000;
inline constexpr DWORD MERIT_UNLIKELY = 0x400000;
inline constexpr DWORD MERIT_DO_NOT_USE = 0x200000;
inline constexpr DWORD MERIT_SW_COMPRESSOR = 0x100000;
inline constexpr DWORD MERIT_HW_COMPRESSOR = 0x100050;

// Pin flags as stored in a filter record.
inline constexpr DWORD REG_PINFLAG_B_ZERO = 0x1;      // the filter may have no instance of the pin
inline constexpr DWORD REG_PINFLAG_B_RENDERER = 0x2;  // the pin renders its input
inline constexpr DWORD REG_PINFLAG_B_MANY = 0x4;      // the filter may create several instances
inline constexpr DWORD REG_PINFLAG_B_OUTPUT = 0x8;    // output pin

// One media type a pin handles; GUID_NULL (or a null pointer) in either
// field means any.
struct REGPINTYPES {
    const CLSID* clsMajorType;
    const CLSID* clsMinorType;
};
using AMOVIESETUP_MEDIATYPE = REGPINTYPES;

struct AMOVIESETUP_PIN {
    const char16_t* strName;
    BOOL bRendered;
    BOOL bOutput;
    BOOL bZero;
    BOOL bMany;
    const CLSID* clsConnectsToFilter;  // may be null
    const char16_t* strConnectsToPin;  // may be null
    UINT nMediaTypes;
    const AMOVIESETUP_MEDIATYPE* lpMediaType;
};
using REGFILTERPINS = AMOVIESETUP_PIN;

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const char16_t* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};
