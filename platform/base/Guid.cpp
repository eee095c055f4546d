/*
 * Converts GUIDs between the 38-character braced text form, bare 36-character text and a 16-byte
 * binary form. Text carries Data1 to Data3 most significant byte first, while the byte form stores
 * them least significant first, the usual in-memory layout; Data4 is copied byte for byte in both.
 */
#include "Guid.h"

#include <cstdio>

namespace {

int HexValue(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

template <typename View>
std::optional<GUID> Parse(View text) {
    // Braces are optional: a 38-character input must carry both and is then checked as the 36
    // characters inside.
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return std::nullopt;
    std::uint8_t raw[16];
    int n = 0;
    for (std::size_t i = 0; i < 36;) {
        // Dashes must sit at 8, 13, 18 and 23; every other pair of positions is one hex byte,
        // upper or lower case, giving 16 bytes.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        raw[n++] = static_cast<std::uint8_t>(hi << 4 | lo);
        i += 2;
    }
    GUID g;
    // For example, text starting "01020304-0506-0708" gives Data1 0x01020304, Data2 0x0506 and
    // Data3 0x0708.
    g.Data1 = std::uint32_t(raw[0]) << 24 | raw[1] << 16 | raw[2] << 8 | raw[3];
    g.Data2 = static_cast<std::uint16_t>(raw[4] << 8 | raw[5]);
    g.Data3 = static_cast<std::uint16_t>(raw[6] << 8 | raw[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = raw[8 + i];
    return g;
}

}  // namespace

std::optional<GUID> GuidFromString(std::string_view text) { return Parse(text); }
std::optional<GUID> GuidFromString(std::u16string_view text) { return Parse(text); }

std::string GuidToString(const GUID& g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return buf;
}

std::u16string GuidToU16String(const GUID& g) {
    std::string s = GuidToString(g);
    // The text is pure ASCII, so widening each char gives the UTF-16 form.
    return std::u16string(s.begin(), s.end());
}

std::array<std::uint8_t, 16> GuidToBytes(const GUID& g) {
    std::array<std::uint8_t, 16> b{};
    // Data1 0x01020304 goes out as 04 03 02 01, the reverse of its text order.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(g.Data1 >> (8 * i));
    b[4] = static_cast<std::uint8_t>(g.Data2);
    b[5] = static_cast<std::uint8_t>(g.Data2 >> 8);
    b[6] = static_cast<std::uint8_t>(g.Data3);
    b[7] = static_cast<std::uint8_t>(g.Data3 >> 8);
    for (int i = 0; i < 8; ++i) b[8 + i] = g.Data4[i];
    return b;
}

GUID GuidFromBytes(std::span<const std::uint8_t, 16> b) {
    GUID g;
    g.Data1 = b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
    g.Data2 = static_cast<std::uint16_t>(b[4] | b[5] << 8);
    g.Data3 = static_cast<std::uint16_t>(b[6] | b[7] << 8);
    for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
    return g;
}
