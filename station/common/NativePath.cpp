/*
 * Bridges the station's wide paths and Linux byte paths. MapWindowsPath turns drive paths into
 * home-folder paths, and ToNativePath then makes every separator '/' and encodes with NativeBytes.
 * FromNativeBytes decodes OS bytes so that NativeBytes restores them exactly, escaping bytes that
 * are not UTF-8 as lone low surrogates.
 */
#include "NativePath.h"

#include "platform/base/PathNoCase.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool HasDrive(WStringView path) {
    // Only ASCII letters count as drives, so "1:" or a one-character text is a plain path.
    if (path.size() < 2 || path[1] != u':') return false;
    char16_t d = path[0];
    return (d >= u'a' && d <= u'z') || (d >= u'A' && d <= u'Z');
}

// Takes $HOME when it is set and not empty, else the account's home from the password database,
// else "/"; trailing slashes are cut, but "/" itself stays.
WString HomeFolder() {
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    } else {
        home = "/";
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return FromUtf8(home);
}

WString MapWindowsPath(WStringView path) {
    if (!HasDrive(path)) return WString(path);
    WString out = HomeFolder();
    WStringView rest = path.substr(2);
    // With home "/home/u", "C:\A\B" gives rest "\A\B" and "/home/u/A/B"; "C:A" has no leading
    // separator and gets one, giving "/home/u/A".
    if (!rest.empty() && !IsPathSeparator(rest.front()) && out != u"/") out.push_back(u'/');
    // With home "/", "C:\A" drops the rest's separator to give "/A" rather than "//A".
    if (out == u"/" && !rest.empty() && IsPathSeparator(rest.front())) rest.remove_prefix(1);
    for (char16_t c : rest) out.push_back(c == u'\\' ? u'/' : c);
    return out;
}

std::string ToNativePath(WStringView path) {
    WString mapped = MapWindowsPath(path);
    // MapWindowsPath converts separators only in drive paths, so '\' in other paths is turned
    // here.
    std::replace(mapped.begin(), mapped.end(), u'\\', u'/');
    return NativeBytes(mapped);
}

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscapedByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// Length of the valid UTF-8 sequence at s[i] (0 when it is not one) and its code point.
std::size_t Utf8Sequence(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = b(0);
    std::size_t len = 0;
    // ASCII is always valid, so only bytes 0x80..0xFF can ever be escaped.
    if (lead < 0x80) { cp = lead; return 1; }
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 exceed
    // U+10FFFF, so these fall to the invalid branch.
    if (lead >= 0xC2 && lead <= 0xDF) { len = 2; cp = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { len = 3; cp = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { len = 4; cp = lead & 0x07; }
    else return 0;
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, values past U+10FFFF and encoded surrogates are rejected; an encoded U+DC80
    // accepted here would decode the same as an escaped byte 0x80 and break the round trip.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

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

}  // namespace

WString FromNativeBytes(std::string_view bytes) {
    WString out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t len = Utf8Sequence(bytes, i, cp);
        if (len == 0) {
            // A lone Latin-1 byte 0xE9 becomes U+DCE9; only the bad byte is escaped, and decoding
            // resumes at the next one.
            out.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // For example, U+1F600 minus 0x10000 is 0xF600, giving the pair 0xD83D 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string NativeBytes(WStringView path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        // Pairs are checked first; FromNativeBytes puts a high surrogate only right before its low
        // half, so its escaped bytes never merge into a pair.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (path[i + 1] - 0xDC00));
            ++i;
        } else if (IsEscapedByte(c)) {
            // U+DCE9 gives back the single byte 0xE9.
            out.push_back(static_cast<char>(c - kEscapeBase));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);  // any other lone surrogate names nothing
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string ResolvePathNoCase(const std::string& nativePath) { return pathcase::Resolve(nativePath); }

std::string ResolvePathNoCase(WStringView path) { return ResolvePathNoCase(ToNativePath(path)); }
