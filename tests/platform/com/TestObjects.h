// In-process objects for the component tests.
#pragma once
#include <new>

#include "platform/com/FactoryTemplate.h"
#include "platform/com/Persist.h"
#include "tests/platform/com/plugin/TestPluginIds.h"

// {7A1B2C3D-0001-4E5F-8A9B-0C1D2E3F4A5B}
inline constexpr CLSID CLSID_InProcCounter = MakeGuid(0x7A1B2C3D, 0x0001, 0x4E5F, 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B);
// {7A1B2C3D-0002-4E5F-8A9B-0C1D2E3F4A5B}
inline constexpr IID IID_IOuterMarker = MakeGuid(0x7A1B2C3D, 0x0002, 0x4E5F, 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B);

// A counter object by multiple inheritance; counts its destructions.
class CCounterObject final : public ITestCounter, public IPersist, public CUnknown {
public:
    // Incremented by every destructor and shared by all tests, so tests compare it before and
    // after an action rather than with a fixed number.
    static inline int destroyed = 0;

    CCounterObject(IUnknown* outer, HRESULT* phr) : CUnknown("Counter", outer, phr) {}
    ~CCounterObject() override { ++destroyed; }

    // Matches the factory template's creation signature; a failed nothrow allocation returns null
    // and reports E_OUTOFMEMORY when phr is given.
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) {
        auto* obj = new (std::nothrow) CCounterObject(outer, phr);
        if (!obj && phr) *phr = E_OUTOFMEMORY;
        return obj;
    }

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // Each interface is handed out through its own base-class cast, so ITestCounter and
        // IPersist get different pointers into the one object; other IIDs go to CUnknown.
        if (riid == IID_ITestCounter) return GetInterface(static_cast<ITestCounter*>(this), ppv);
        if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT Add(int n) override { value_ += n; return S_OK; }
    HRESULT Get(int* value) override { if (!value) return E_POINTER; *value = value_; return S_OK; }
    HRESULT CreateByClsid(REFCLSID, IUnknown**) override { return E_NOTIMPL; }
    HRESULT ModuleObjectCount(long* count) override { *count = com::ObjectCount(); return S_OK; }
    HRESULT GetClassID(CLSID* clsid) override { if (!clsid) return E_POINTER; *clsid = CLSID_InProcCounter; return S_OK; }

private:
    int value_ = 0;
};

// The single entry pairs the class ID with CreateInstance; the last two fields are left null.
inline const CFactoryTemplate kCounterTemplate[] = {
    {u"In-process counter", &CLSID_InProcCounter, CCounterObject::CreateInstance, nullptr, nullptr},
};

// Reference count seen through an AddRef/Release pair.
inline ULONG RefCount(IUnknown* p) {
    // Release returns the count after it drops, which equals the count before the pair: from 1,
    // AddRef gives 2 and Release returns 1.
    p->AddRef();
    return p->Release();
}
