// Monikers and property bags as the device enumerator hands them out: a
// moniker names one member of a category, its property bag holds
// "FriendlyName" (and for filters "CLSID" and "FilterData"), and binding it
// creates the object.
#pragma once
#include <cstdint>
#include <variant>
#include <vector>

#include "platform/base/Text.h"
#include "platform/com/Unknown.h"

// {0000000F-0000-0000-C000-000000000046}
inline constexpr IID IID_IMoniker = MakeGuid(0x0000000F, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// {00000102-0000-0000-C000-000000000046}
inline constexpr IID IID_IEnumMoniker = MakeGuid(0x00000102, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// {55272A00-42CB-11CE-8135-00AA004BB851}
inline constexpr IID IID_IPropertyBag = MakeGuid(0x55272A00, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51);

// Bind contexts carry no state here; callers pass nullptr.
struct IBindCtx;

// A property value: empty, 32-bit integer, text or bytes.
struct PropertyValue {
    std::variant<std::monostate, std::int32_t, WString, std::vector<std::uint8_t>> value;

    bool IsText() const { return std::holds_alternative<WString>(value); }
    const WString* Text() const { return std::get_if<WString>(&value); }
    const std::int32_t* Int() const { return std::get_if<std::int32_t>(&value); }
    const std::vector<std::uint8_t>* Bytes() const { return std::get_if<std::vector<std::uint8_t>>(&value); }
};

struct IPropertyBag : IUnknown {
    // E_INVALIDARG when the bag has no such property, E_POINTER for null arguments.
    virtual HRESULT Read(const char16_t* name, PropertyValue* value) = 0;
    // E_ACCESSDENIED for a read-only bag.
    virtual HRESULT Write(const char16_t* name, const PropertyValue& value) = 0;

protected:
    ~IPropertyBag() = default;
};

struct IMoniker : IUnknown {
    // Creates (or opens) the object the moniker names and asks it for riid.
    virtual HRESULT BindToObject(IBindCtx* ctx, IMoniker* left, REFIID riid, void** ppv) = 0;
    // riid IID_IPropertyBag gives the member's property bag.
    virtual HRESULT BindToStorage(IBindCtx* ctx, IMoniker* left, REFIID riid, void** ppv) = 0;
    // "@device:..." text allocated with CoTaskMemAlloc.
    virtual HRESULT GetDisplayName(IBindCtx* ctx, IMoniker* left, char16_t** name) = 0;

protected:
    ~IMoniker() = default;
};

struct IEnumMoniker : IUnknown {
    // Up to count monikers (each with a reference); S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMoniker** out) = 0;

protected:
    ~IEnumMoniker() = default;
};

LX_DECLARE_IID(IPropertyBag, IID_IPropertyBag);
LX_DECLARE_IID(IMoniker, IID_IMoniker);
LX_DECLARE_IID(IEnumMoniker, IID_IEnumMoniker);
