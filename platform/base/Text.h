// UTF-16 text: the system's wide strings in records, files and datagrams.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

using WString = std::u16string;
using WStringView = std::u16string_view;

// UTF-8 <-> UTF-16. Invalid input sequences become U+FFFD; never throws.
std::string ToUtf8(WStringView text);
WString FromUtf8(std::string_view text);

// Reads a NUL-terminated UTF-16LE field of at most maxChars characters from
// untrusted bytes. Stops at the first NUL, at maxChars or at the end of the
// bytes, whichever comes first; an odd trailing byte is ignored.
WString ReadU16Field(std::span<const std::uint8_t> bytes, std::size_t maxChars);

// Writes text as a UTF-16LE field of out.size()/2 characters: cut to leave
// room for the terminator, terminated, the rest zero-filled.
void WriteU16Field(std::span<std::uint8_t> out, WStringView text);

// Copies text into a fixed char16_t array of capacity characters: cut to
// capacity-1, terminated, rest zero-filled. capacity 0 writes nothing.
void CopyU16(std::span<char16_t> out, WStringView text);

// The text of a fixed char16_t array up to its first NUL (or its end).
WString U16FromArray(std::span<const char16_t> in);

// 8-bit fields (the plug-ins' strings): same rules as the UTF-16 ones.
std::string ReadAnsiField(std::span<const std::uint8_t> bytes, std::size_t maxChars);
void WriteAnsiField(std::span<std::uint8_t> out, std::string_view text);

// Case folding for comparisons (ASCII and Latin-1 letters fold; the names
// compared this way are control, section and key names).
char16_t FoldCase(char16_t c);
WString FoldCase(WStringView text);
bool EqualsNoCase(WStringView a, WStringView b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// printf-style formatting for wide texts: the format and %s arguments are UTF-16.
// Supports %s (WStringView as const char16_t*), %d %u %x %X %ld %lld %f %c %% with width/precision.
WString FormatW(const char* format, ...);

// u"..." literal convenience when a std::u16string is wanted.
inline WString W(const char16_t* s) { return WString(s); }
