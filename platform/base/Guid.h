// GUID: 16-byte identifier with the usual text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend bool operator==(const GUID& a, const GUID& b) {
        return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
               std::memcmp(a.Data4, b.Data4, 8) == 0;
    }
    // Orders by Data1, then Data2, then Data3, then the Data4 bytes in order, a strict weak
    // ordering that agrees with ==, so GUID can key a std::map or std::set.
    friend bool operator<(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
        return std::memcmp(a.Data4, b.Data4, 8) < 0;
    }
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const GUID&;
using REFCLSID = const GUID&;

constexpr GUID GUID_NULL{};

constexpr GUID MakeGuid(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::uint8_t b0,
                        std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4,
                        std::uint8_t b5, std::uint8_t b6, std::uint8_t b7) {
    // The eight trailing bytes fill Data4 in the order given; being constexpr, GUID constants can
    // be built at compile time.
    return GUID{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}};
}

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces, any case.
std::optional<GUID> GuidFromString(std::string_view text);
std::optional<GUID> GuidFromString(std::u16string_view text);
// Upper-case text with braces.
std::string GuidToString(const GUID& g);
std::u16string GuidToU16String(const GUID& g);

// The 16-byte little-endian image used in files and on the wire.
std::array<std::uint8_t, 16> GuidToBytes(const GUID& g);
GUID GuidFromBytes(std::span<const std::uint8_t, 16> bytes);

// IsEqualGUID with its usual name.
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }

template <>
struct std::hash<GUID> {
    std::size_t operator()(const GUID& g) const noexcept {
        std::uint64_t lo = 0;
        // Data4's eight bytes are read as one 64-bit integer in host byte order; memcpy avoids an
        // unaligned or type-punned load.
        std::memcpy(&lo, g.Data4, 8);
        // Data1 fills the upper 32 bits, Data2 bits 16 to 31 and Data3 the low 16, so the three
        // fields never overlap before the XOR with the Data4 bits.
        return std::hash<std::uint64_t>{}(lo ^ (std::uint64_t(g.Data1) << 32 | std::uint64_t(g.Data2) << 16 | g.Data3));
    }
};
