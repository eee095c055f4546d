/*
 * Task-memory allocation on the C heap, plus conversion between GUIDs and their 38-character
 * braced text in UTF-16.
 */
#include <cstdlib>
#include <cstring>

#include "platform/com/ComApi.h"

// A zero size becomes one byte, so a successful call always returns a pointer that CoTaskMemFree
// can free.
void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size ? size : 1); }

void* CoTaskMemRealloc(void* p, std::size_t size) { return std::realloc(p, size ? size : 1); }

void CoTaskMemFree(void* p) { std::free(p); }

int StringFromGUID2(REFGUID guid, char16_t* buffer, int cchMax) {
    const std::string text = GuidToString(guid);
    const int needed = static_cast<int>(text.size()) + 1;
    // Returns the count of characters written, terminator included (39 for a GUID). It returns 0
    // when the buffer is null or too small. The ASCII text is widened one character at a time.
    if (!buffer || cchMax < needed) return 0;
    for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<char16_t>(text[i]);
    buffer[text.size()] = u'\0';
    return needed;
}

HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid) {
    if (!text || !clsid) return E_POINTER;
    std::u16string_view view(text);
    // Only 38 characters, braces included, are parsed. Any other length fails with *clsid set to
    // GUID_NULL.
    auto g = view.size() == 38 ? GuidFromString(view) : std::nullopt;
    *clsid = g ? *g : GUID_NULL;
    return g ? S_OK : E_INVALIDARG;
}

HRESULT StringFromCLSID(REFCLSID clsid, char16_t** text) {
    if (!text) return E_POINTER;
    *text = static_cast<char16_t*>(CoTaskMemAlloc(39 * sizeof(char16_t)));
    if (!*text) return E_OUTOFMEMORY;
    StringFromGUID2(clsid, *text, 39);
    return S_OK;
}
