/*
 * Turns a class's static creation function into a class factory. CFactoryTemplate::CreateInstance
 * normalizes that function's failures into an HRESULT. CClassFactory::CreateInstance wraps it with
 * aggregation checks and exception capture, and then hands over the new object's first reference.
 */
#include "platform/com/FactoryTemplate.h"

#include <new>

CUnknown* CFactoryTemplate::CreateInstance(IUnknown* outer, HRESULT* phr) const {
    HRESULT local = S_OK;
    // Creation functions always receive a writable HRESULT, even when the caller passed none.
    HRESULT* result = phr ? phr : &local;
    *result = S_OK;
    if (!m_lpfnNew) {
        *result = CLASS_E_CLASSNOTAVAILABLE;
        return nullptr;
    }
    CUnknown* obj = m_lpfnNew(outer, result);
    // A null object reported as success is treated as an allocation failure.
    if (!obj && SUCCEEDED(*result)) *result = E_OUTOFMEMORY;
    return obj;
}

CClassFactory::CClassFactory(const CFactoryTemplate* tmpl) : CUnknown("Class factory", nullptr), template_(tmpl) {}

HRESULT CClassFactory::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IClassFactory) return GetInterface(static_cast<IClassFactory*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An aggregated object can only hand out its non-delegating unknown.
    if (outer && riid != IID_IUnknown) return E_NOINTERFACE;

    HRESULT hr = S_OK;
    CUnknown* obj = nullptr;
    // No exception leaves a component through an interface.
    try {
        obj = template_->CreateInstance(outer, &hr);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
    if (!obj) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    // The object was made but its constructor reported a failure. It holds no reference yet, so it
    // is deleted directly.
    if (FAILED(hr)) {
        delete obj;
        return hr;
    }
    // Hold the object while asking it, so a failed query destroys it.
    obj->NonDelegatingAddRef();
    hr = obj->NonDelegatingQueryInterface(riid, ppv);
    obj->NonDelegatingRelease();
    return hr;
}

HRESULT CClassFactory::LockServer(BOOL lock) {
    // Each TRUE or FALSE is forwarded as a module lock or unlock. The call always succeeds.
    com::LockModule(lock != FALSE);
    return S_OK;
}
