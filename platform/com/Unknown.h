// The component object model in place of COM: interfaces are abstract
// classes derived from IUnknown, identified by IIDs; objects count their
// references and answer QueryInterface with one identity.
#pragma once
#include <atomic>
#include <cstddef>
#include <utility>

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"
#include "platform/base/WinTypes.h"

#define STDMETHODCALLTYPE
#define STDMETHOD(name) virtual HRESULT name
#define STDMETHOD_(type, name) virtual type name
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = MakeGuid(0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// {00000001-0000-0000-C000-000000000046}
inline constexpr IID IID_IClassFactory = MakeGuid(0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;  // objects die through Release only
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Binds an interface type to its IID: template <> IID_OF<IFoo> ...
template <typename I>
struct InterfaceId;
#define LX_DECLARE_IID(Interface, iidConstant) \
    template <>                                 \
    struct InterfaceId<Interface> {             \
        static constexpr const IID& value = iidConstant; \
    }
LX_DECLARE_IID(IUnknown, IID_IUnknown);
LX_DECLARE_IID(IClassFactory, IID_IClassFactory);

// Owning interface pointer: AddRef on copy, Release on reset.
template <typename I>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(I* p) : p_(p) { if (p_) p_->AddRef(); }
    ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~ComPtr() { Reset(); }
    ComPtr& operator=(const ComPtr& o) { ComPtr(o).Swap(*this); return *this; }
    ComPtr& operator=(ComPtr&& o) noexcept { ComPtr(std::move(o)).Swap(*this); return *this; }
    ComPtr& operator=(I* p) { ComPtr(p).Swap(*this); return *this; }

    // Takes over a reference the caller already owns.
    static ComPtr Attach(I* p) { ComPtr c; c.p_ = p; return c; }
    I* Detach() { I* p = p_; p_ = nullptr; return p; }
    void Reset() { if (p_) { I* p = p_; p_ = nullptr; p->Release(); } }
    void Swap(ComPtr& o) noexcept { I* t = p_; p_ = o.p_; o.p_ = t; }

    I* Get() const { return p_; }
    I* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out-parameters: releases the current pointer first.
    I** ReleaseAndGetAddressOf() { Reset(); return &p_; }
    void** ReleaseAndGetVoidAddress() { Reset(); return reinterpret_cast<void**>(&p_); }

    template <typename J>
    ComPtr<J> As() const {
        ComPtr<J> out;
        if (p_) p_->QueryInterface(InterfaceId<J>::value, out.ReleaseAndGetVoidAddress());
        return out;
    }

private:
    I* p_ = nullptr;
};

// The non-delegating unknown of an object that may be aggregated.
struct INonDelegatingUnknown {
    virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG NonDelegatingAddRef() = 0;
    virtual ULONG NonDelegatingRelease() = 0;

protected:
    ~INonDelegatingUnknown() = default;
};

// Reference counting and identity for objects: derive, implement the
// interfaces, forward IUnknown with DECLARE_IUNKNOWN and answer further IIDs
// in NonDelegatingQueryInterface (calling the base for the rest). Counts
// itself in the module's object count while it lives.
class CUnknown : public INonDelegatingUnknown {
public:
    CUnknown(const char* name, IUnknown* outer, HRESULT* phr = nullptr);
    virtual ~CUnknown();
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

    // The controlling unknown: the outer object when aggregated, else this object.
    IUnknown* GetOwner() const { return owner_; }
    // This object's own IUnknown, which never delegates: what an aggregating
    // outer object holds to control the inner object's lifetime.
    IUnknown* NonDelegatingUnknown() { return &self_; }
    const char* Name() const { return name_; }

private:
    // Adapter so a non-aggregated object is its own IUnknown.
    struct Self final : IUnknown {
        CUnknown* o;
        explicit Self(CUnknown* obj) : o(obj) {}
        HRESULT QueryInterface(REFIID riid, void** ppv) override { return o->NonDelegatingQueryInterface(riid, ppv); }
        ULONG AddRef() override { return o->NonDelegatingAddRef(); }
        ULONG Release() override { return o->NonDelegatingRelease(); }
    };
    Self self_{this};
    IUnknown* owner_;
    const char* name_;
    std::atomic<long> refs_{0};
};

// Answers one interface: AddRef through the owner, store the pointer.
HRESULT GetInterface(IUnknown* pUnk, void** ppv);

#define DECLARE_IUNKNOWN                                                                        \
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return GetOwner()->QueryInterface(riid, ppv); } \
    ULONG AddRef() override { return GetOwner()->AddRef(); }                                     \
    ULONG Release() override { return GetOwner()->Release(); }

// Module-wide counts that DllCanUnloadNow reads. Every shared object that
// links this library keeps its own counts (plug-ins are linked so that their
// references bind inside themselves).
namespace com {
long ObjectCount();
long LockCount();
void IncrementObjectCount();
void DecrementObjectCount();
void LockModule(bool lock);
}  // namespace com
