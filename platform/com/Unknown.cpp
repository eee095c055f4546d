/*
 * Keeps the module-wide object and lock counts and the reference counting that every
 * CUnknown-derived object shares. Each CUnknown adds itself to the object count when constructed
 * and removes itself when destroyed. Lock counts change only through LockModule.
 */
#include "platform/com/Unknown.h"

namespace {
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
}  // namespace

namespace com {
long ObjectCount() { return g_objects.load(); }
long LockCount() { return g_locks.load(); }
void IncrementObjectCount() { g_objects.fetch_add(1); }
void DecrementObjectCount() { g_objects.fetch_sub(1); }
void LockModule(bool lock) {
    if (lock) {
        g_locks.fetch_add(1);
    } else {
        // An unbalanced unlock must not make the count negative.
        long n = g_locks.load();
        // On failure compare_exchange_weak reloads n, so the loop retries until it decrements a
        // positive count or finds zero.
        while (n > 0 && !g_locks.compare_exchange_weak(n, n - 1)) {
        }
    }
}
}  // namespace com

CUnknown::CUnknown(const char* name, IUnknown* outer, HRESULT* /*phr*/)
    : owner_(outer ? outer : &self_), name_(name ? name : "") {
    com::IncrementObjectCount();
}

CUnknown::~CUnknown() { com::DecrementObjectCount(); }

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) return GetInterface(&self_, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// A new object starts at zero, so its first AddRef returns 1.
ULONG CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(refs_.fetch_add(1) + 1); }

ULONG CUnknown::NonDelegatingRelease() {
    long n = refs_.fetch_sub(1) - 1;
    if (n == 0) {
        // A count of 1 keeps AddRef/Release pairs in the destructor from
        // deleting the object a second time.
        refs_.store(1);
        delete this;
        return 0;
    }
    return static_cast<ULONG>(n > 0 ? n : 0);
}

HRESULT GetInterface(IUnknown* pUnk, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = pUnk;
    if (pUnk) pUnk->AddRef();
    return pUnk ? S_OK : E_NOINTERFACE;
}
