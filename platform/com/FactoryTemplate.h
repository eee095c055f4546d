// The factory template: one entry per creatable class of a module (name,
// CLSID, static creation function, optional init routine, optional filter
// registration data), and the class factory that creates from it.
#pragma once
#include "platform/com/FilterSetup.h"
#include "platform/com/Unknown.h"

// Static creation function of a class: allocates and constructs the object
// (the constructor may set a failure in *phr); returns null with *phr set
// (E_OUTOFMEMORY when allocation failed) when no object was made.
using LPFNNewCOMObject = CUnknown* (*)(IUnknown* outer, HRESULT* phr);
// Called with TRUE when the module is loaded and FALSE when it is unloaded.
using LPFNInitRoutine = void (*)(BOOL loading, const CLSID* clsid);

class CFactoryTemplate {
public:
    const char16_t* m_Name;                           // display name (the registered name)
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;                       // null: the class cannot be created yet
    LPFNInitRoutine m_lpfnInit;                       // may be null
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;  // null for classes that are no filters
    const CLSID* m_pCategory = nullptr;               // filter category; null = legacy filters

    bool IsClassID(REFCLSID clsid) const { return m_ClsID && *m_ClsID == clsid; }
    // Creates an object through m_lpfnNew; E_OUTOFMEMORY when the function
    // returns null without a failure, CLASS_E_CLASSNOTAVAILABLE without one.
    CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) const;
};

// The class factory of one template. It counts as an object of its module
// while it lives; LockServer counts module locks.
class CClassFactory final : public IClassFactory, public CUnknown {
public:
    explicit CClassFactory(const CFactoryTemplate* tmpl);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Aggregation: outer non-null requires riid IID_IUnknown (else
    // E_NOINTERFACE); the caller then gets the non-delegating unknown.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL lock) override;

    const CFactoryTemplate* Template() const { return template_; }

private:
    const CFactoryTemplate* template_;
};
