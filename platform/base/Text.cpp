/*
 * Converts between UTF-8 and UTF-16, moves NUL-terminated text in and out of fixed byte and
 * char16_t fields, folds case and formats wide text. The converters replace each bad unit with
 * U+FFFD instead of failing. Field readers stop at the first NUL or the length limit; writers keep
 * room for a terminator and zero the rest. FormatW handles %s itself, since its argument is
 * UTF-16, and hands each numeric conversion to snprintf.
 */
#include "Text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Encodes by range in 1 to 4 bytes: U+00E9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29). Its
// caller passes only scalar values up to 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf16(WString& out, char32_t cp) {
    // Above the BMP a surrogate pair is made: U+1F600 less 0x10000 is 0xF600, giving 0xD83D and
    // 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

}  // namespace

std::string ToUtf8(WStringView text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate pairs only with a low one right after it, which i then skips; otherwise
        // it becomes U+FFFD and the next unit is decoded alone.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                c = kReplacement;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A low surrogate with no high one before it is replaced as well.
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

WString FromUtf8(std::string_view text) {
    WString out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4; a
        // continuation byte or 0xF8 and above gives 0.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // A bad lead byte or a sequence cut by the end of the text replaces just that byte and
        // resumes at the next.
        if (len == 0 || i + len > text.size()) {
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        // 0x7F >> len keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for
        // 4.
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        bool valid = true;
        for (int k = 1; k < len; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) { valid = false; break; }
            cp = (cp << 6) | (c & 0x3F);
        }
        // kMin rejects overlong forms: 0xC0 0x80 decodes to 0, under the 0x80 a 2-byte form needs,
        // so it becomes U+FFFD.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            AppendUtf16(out, kReplacement);
            // Stepping one byte rescans the rest of a rejected sequence, so each stray
            // continuation byte becomes its own U+FFFD.
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += len;
    }
    return out;
}

WString ReadU16Field(std::span<const std::uint8_t> bytes, std::size_t maxChars) {
    WString out;
    // Only whole 2-byte units are read, so an odd trailing byte is ignored.
    std::size_t n = std::min(maxChars, bytes.size() / 2);
    for (std::size_t i = 0; i < n; ++i) {
        char16_t c = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (c == 0) break;
        out.push_back(c);
    }
    return out;
}

void WriteU16Field(std::span<std::uint8_t> out, WStringView text) {
    std::size_t chars = out.size() / 2;
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    if (chars == 0) return;
    // One unit is kept back for the terminator that the zero fill supplies: a 10-byte field holds
    // 5 units, at most 4 of text.
    std::size_t n = std::min(text.size(), chars - 1);
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(text[i]);
        out[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
}

void CopyU16(std::span<char16_t> out, WStringView text) {
    if (out.empty()) return;
    std::size_t n = std::min(text.size(), out.size() - 1);
    std::copy_n(text.begin(), n, out.begin());
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), char16_t{0});
}

WString U16FromArray(std::span<const char16_t> in) {
    std::size_t n = 0;
    while (n < in.size() && in[n] != 0) ++n;
    return WString(in.data(), n);
}

std::string ReadAnsiField(std::span<const std::uint8_t> bytes, std::size_t maxChars) {
    std::string out;
    std::size_t n = std::min(maxChars, bytes.size());
    for (std::size_t i = 0; i < n && bytes[i] != 0; ++i) out.push_back(static_cast<char>(bytes[i]));
    return out;
}

void WriteAnsiField(std::span<std::uint8_t> out, std::string_view text) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    if (out.empty()) return;
    std::size_t n = std::min(text.size(), out.size() - 1);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(text[i]);
}

char16_t FoldCase(char16_t c) {
    // Adding 32 maps each capital to its small letter, here and for the Latin-1 range below.
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    // Latin-1 capitals except the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
}

WString FoldCase(WStringView text) {
    WString out(text);
    for (auto& c : out) c = FoldCase(c);
    return out;
}

bool EqualsNoCase(WStringView a, WStringView b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

// Only ASCII letters fold here; the UTF-8 bytes of other letters compare exactly, unlike the
// UTF-16 overload.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

WString FormatW(const char* format, ...) {
    // Walks the format; %s takes a const char16_t*, everything else goes
    // through vsnprintf one conversion at a time.
    va_list ap;
    va_start(ap, format);
    WString out;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            // Format strings are ASCII.
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
            ++p;
            continue;
        }
        // start keeps the '%', so spec below is the whole conversion, flags through letter, which
        // snprintf formats on its own.
        const char* start = p++;
        if (*p == '%') { out.push_back(u'%'); ++p; continue; }
        while (*p && std::string_view("-+ #0").find(*p) != std::string_view::npos) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') { ++p; while (*p >= '0' && *p <= '9') ++p; }
        std::string length;
        while (*p == 'l' || *p == 'h' || *p == 'z' || *p == 'j') length.push_back(*p++);
        // A '%' ending the format gives '\0', which the default case drops.
        char conv = *p ? *p++ : '\0';
        std::string spec(start, p);
        char buf[128];
        switch (conv) {
        case 's': {
            const char16_t* s = va_arg(ap, const char16_t*);
            WString text = s ? WString(s) : WString();
            // Width/precision: precision cuts, width pads on the left (or right with '-').
            std::string flags(start + 1, p - 1);
            bool left = flags.find('-') != std::string::npos;
            int width = 0, precision = -1;
            std::size_t dot = flags.find('.');
            std::string w = flags.substr(0, dot);
            for (char ch : w) if (ch >= '0' && ch <= '9') width = width * 10 + (ch - '0');
            if (dot != std::string::npos) precision = std::atoi(flags.c_str() + dot + 1);
            if (precision >= 0 && text.size() > static_cast<std::size_t>(precision)) text.resize(precision);
            WString pad(width > static_cast<int>(text.size()) ? width - text.size() : 0, u' ');
            out += left ? text + pad : pad + text;
            break;
        }
        case 'c':
            // The int that varargs promotion delivers is kept as one UTF-16 unit.
            out.push_back(static_cast<char16_t>(va_arg(ap, int)));
            break;
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
            // The length modifier picks the va_arg type the caller passed; h falls to int, as
            // varargs promote shorts. buf cuts the output at 127 characters.
            if (length == "ll" || length == "j") std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, long long));
            else if (length == "l" || length == "z") std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, long));
            else std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, int));
            for (const char* q = buf; *q; ++q) out.push_back(static_cast<char16_t>(*q));
            break;
        case 'f': case 'g': case 'e': case 'G': case 'E':
            std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, double));
            for (const char* q = buf; *q; ++q) out.push_back(static_cast<char16_t>(*q));
            break;
        // Other conversions take no argument and write nothing.
        default:
            break;
        }
    }
    va_end(ap);
    return out;
}
