/*
 * Parses the numeric keys of a control's section and fills in the fields that every control kind
 * shares. ScanInts splits key text into integers, and ReadPicture lays those numbers over a
 * fallback picture. ReadCommon takes the rectangle's left and top from WindowRect, and SizeFrom
 * takes its right and bottom from the reference picture's size.
 */
#include "SkinControl.h"

#include "platform/ini/Profile.h"
#include "ui/skin/SkinToolTip.h"

namespace skin {

// Reads up to max integers separated by blanks and stops at the first character that cannot start
// one. For example, "3 10 20 -5 x" gives 3, 10, 20, -5, and "1,2" gives only 1.
std::vector<int> ScanInts(WStringView text, std::size_t max) {
    std::vector<int> out;
    std::size_t i = 0;
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; };
    while (out.size() < max) {
        while (i < text.size() && blank(text[i])) ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
        if (i >= text.size() || text[i] < u'0' || text[i] > u'9') break;
        long long value = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            // Once the value reaches 10^12, further digits no longer add to it, so a very long
            // number stays large and is clamped below instead of overflowing.
            if (value < 1'000'000'000'000LL) value = value * 10 + (text[i] - u'0');
            ++i;
        }
        if (negative) value = -value;
        // Out-of-range numbers saturate instead of wrapping.
        if (value > INT32_MAX) value = INT32_MAX;
        if (value < INT32_MIN) value = INT32_MIN;
        out.push_back(static_cast<int>(value));
    }
    return out;
}

}  // namespace skin

WString CSkinControl::ReadText(const std::string& iniPath, WStringView section, WStringView key, std::size_t chars) {
    return ini::ReadString(iniPath, section, key, u"", chars);
}

skin::Picture CSkinControl::ReadPicture(const std::string& iniPath, WStringView section, WStringView key,
                                        const skin::Picture* fallback, const BitmapCheck& validBitmap) {
    skin::Picture none;
    const skin::Picture base = fallback ? *fallback : none;
    WString text = ReadText(iniPath, section, key);
    if (text.empty()) return base;
    std::vector<int> v = skin::ScanInts(text, 5);
    if (v.empty()) return base;
    // With a fallback, a key of "5" keeps the fallback's source rectangle and changes only the
    // bitmap index.
    skin::Picture p = base;
    if (!fallback) p.source = CRect(0, 0, 0, 0);
    p.bitmap = v[0];
    if (v.size() > 1) p.source.left = v[1];
    if (v.size() > 2) p.source.top = v[2];
    if (v.size() > 3) p.source.right = v[3];
    if (v.size() > 4) p.source.bottom = v[4];
    // A bad index discards the whole key, including its rectangle numbers.
    if (p.bitmap < 0 || (validBitmap && !validBitmap(p.bitmap))) return base;
    return p;
}

void CSkinControl::ReadCommon(CSkinWindow* pOwner, int id, const std::string& iniPath, WStringView section) {
    owner_ = pOwner;
    id_ = id;
    std::vector<int> r = skin::ScanInts(ReadText(iniPath, section, u"WindowRect"), 4);
    // Right and bottom are only provisional here; SizeFrom replaces them.
    rect_ = CRect(r.size() > 0 ? r[0] : 0, r.size() > 1 ? r[1] : 0, r.size() > 2 ? r[2] : 0, r.size() > 3 ? r[3] : 0);
    name_ = ReadText(iniPath, section, u"ControlName", skin::kMaxNameChars + 1);
}

BOOL CSkinControl::SizeFrom(const skin::Picture& reference) {
    if (!reference.IsSet()) return FALSE;
    const long long w = static_cast<long long>(reference.source.right) - reference.source.left;
    const long long h = static_cast<long long>(reference.source.bottom) - reference.source.top;
    // Example: source (10,5,74,37) gives 64 by 32, so at left 100 and top 50 the rectangle becomes
    // (100,50,164,82). These bounds keep right and bottom within 16384.
    if (w <= 0 || h <= 0 || w > kMaxExtent || h > kMaxExtent) return FALSE;
    if (rect_.left < -kMaxExtent || rect_.left > kMaxExtent || rect_.top < -kMaxExtent || rect_.top > kMaxExtent)
        return FALSE;
    rect_.right = rect_.left + static_cast<LONG>(w);
    rect_.bottom = rect_.top + static_cast<LONG>(h);
    return TRUE;
}

void CSkinControl::AddTool(CSkinToolTip* pToolTip, const std::string& iniPath, WStringView section) {
    if (pToolTip == nullptr) return;
    WString text = ReadText(iniPath, section, u"Tooltip");
    if (!text.empty()) pToolTip->AddTool(static_cast<UINT>(id_), rect_, text);
}
