// Reference counting, identity, aggregation and class factories of objects
// in this process.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/base/Text.h"
#include "platform/com/ComApi.h"
#include "platform/com/InProcessClasses.h"
#include "tests/platform/com/ScopedRegistry.h"
#include "tests/platform/com/TestObjects.h"

namespace {

// Builds a counter through a factory on the stack, without the registry, so these tests need no
// registration.
ComPtr<IUnknown> NewCounter(IUnknown* outer = nullptr) {
    ComPtr<IUnknown> unk;
    CClassFactory factory(kCounterTemplate);
    factory.NonDelegatingAddRef();  // keeps the stack object from deleting itself
    EXPECT_EQ(factory.CreateInstance(outer, IID_IUnknown, unk.ReleaseAndGetVoidAddress()), S_OK);
    return unk;
}

TEST(Unknown, CustomInterfaceQueryBalancesReferences) {
    ComPtr<IUnknown> obj = NewCounter();
    ASSERT_TRUE(obj);
    // Only obj holds the new object, so the count is 1; a successful query adds one, and releasing
    // that pointer returns the count to base.
    const ULONG base = RefCount(obj.Get());
    EXPECT_EQ(base, 1u);

    ITestCounter* counter = nullptr;
    ASSERT_EQ(obj->QueryInterface(IID_ITestCounter, reinterpret_cast<void**>(&counter)), S_OK);
    EXPECT_EQ(RefCount(obj.Get()), base + 1);
    EXPECT_EQ(counter->Add(5), S_OK);
    EXPECT_EQ(counter->Release(), base);
    EXPECT_EQ(RefCount(obj.Get()), base);

    const int destroyedBefore = CCounterObject::destroyed;
    // Dropping the last reference destroys the object at once, raising the destruction count by
    // exactly one.
    obj.Reset();
    EXPECT_EQ(CCounterObject::destroyed, destroyedBefore + 1);
}

TEST(Unknown, IUnknownFromEveryInterfaceIsTheSamePointer) {
    ComPtr<IUnknown> obj = NewCounter();
    ComPtr<ITestCounter> counter = obj.As<ITestCounter>();
    ComPtr<IPersist> persist = obj.As<IPersist>();
    ASSERT_TRUE(counter && persist);
    // The two interfaces are different base subobjects, so their pointers differ, yet asking
    // either one for IUnknown must give a single pointer, the object's identity.
    EXPECT_NE(static_cast<void*>(counter.Get()), static_cast<void*>(persist.Get()));

    ComPtr<IUnknown> a = counter.As<IUnknown>();
    ComPtr<IUnknown> b = persist.As<IUnknown>();
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a.Get(), obj.Get());

    // Round trip through the interfaces keeps answering.
    ComPtr<IPersist> again = counter.As<IPersist>();
    EXPECT_EQ(again.Get(), persist.Get());
    CLSID clsid{};
    EXPECT_EQ(again->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_InProcCounter);
}

TEST(Unknown, NullOutPointerAndUnknownInterface) {
    ComPtr<IUnknown> obj = NewCounter();
    ComPtr<ITestCounter> counter = obj.As<ITestCounter>();
    EXPECT_EQ(obj->QueryInterface(IID_ITestCounter, nullptr), E_POINTER);
    EXPECT_EQ(counter->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(GetInterface(obj.Get(), nullptr), E_POINTER);

    // A non-null value, so the test can see that a failed query writes null into the out pointer.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(obj->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // A failed query must not add a reference.
    EXPECT_EQ(RefCount(obj.Get()), 2u);  // obj and counter

    CClassFactory factory(kCounterTemplate);
    factory.NonDelegatingAddRef();
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(CoCreateInstance(CLSID_InProcCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
}

// An outer object that aggregates a counter and exposes its interface.
class COuter final : public CUnknown {
public:
    static inline int destroyed = 0;
    // Passes its own owner as the outer unknown and asks for IID_IUnknown, receiving the inner's
    // non-delegating unknown; the class must already be registered, and phr receives
    // CoCreateInstance's result.
    explicit COuter(HRESULT* phr) : CUnknown("Outer", nullptr, phr) {
        *phr = CoCreateInstance(CLSID_InProcCounter, GetOwner(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&inner_));
    }
    ~COuter() override {
        if (inner_) inner_->Release();  // the inner's non-delegating unknown
        ++destroyed;
    }
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // ITestCounter is forwarded to the inner object, whose interface then sends AddRef,
        // Release and queries back to this outer object.
        if (riid == IID_ITestCounter) return inner_->QueryInterface(riid, ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    IUnknown* Inner() const { return inner_; }

private:
    IUnknown* inner_ = nullptr;
};

// The outer holds the inner's only reference, so the inner lives exactly as long as the outer;
// interfaces taken from the inner delegate to the outer, while the inner's own unknown answers for
// the inner alone.
TEST(Unknown, AggregationOuterControlsLifetimeInnerUnknownDoesNotDelegate) {
    ScopedRegistry registry;
    com::RegisterInProcessClasses(kCounterTemplate, 1);
    const int innerDestroyed = CCounterObject::destroyed;
    const int outerDestroyed = COuter::destroyed;
    {
        HRESULT hr = E_FAIL;
        auto* outerObj = new COuter(&hr);
        ASSERT_EQ(hr, S_OK);
        // After wrapping, the count is 1, so this ComPtr holds the outer's only reference and
        // frees it when the scope ends.
        ComPtr<IUnknown> outer(outerObj->NonDelegatingUnknown());
        ASSERT_EQ(RefCount(outer.Get()), 1u);

        // The aggregated interface answers for the outer object.
        ComPtr<ITestCounter> counter = outer.As<ITestCounter>();
        ASSERT_TRUE(counter);
        // The counter's reference went to the outer, which shows the inner's interface delegates
        // its AddRef.
        EXPECT_EQ(RefCount(outer.Get()), 2u);
        EXPECT_EQ(counter.As<IUnknown>().Get(), outer.Get());
        // IPersist is the inner's, but not exposed by the outer: asking through
        // the delegating interface goes to the outer, which says no.
        EXPECT_FALSE(counter.As<IPersist>());

        // The inner's own unknown answers for the inner alone.
        IUnknown* inner = outerObj->Inner();
        ASSERT_NE(inner, outer.Get());
        void* self = nullptr;
        ASSERT_EQ(inner->QueryInterface(IID_IUnknown, &self), S_OK);
        // The non-delegating unknown returns itself, not the outer, and the extra reference it
        // took is released at once.
        EXPECT_EQ(self, inner);
        static_cast<IUnknown*>(self)->Release();
        ComPtr<IPersist> innerPersist;
        ASSERT_EQ(inner->QueryInterface(IID_IPersist, innerPersist.ReleaseAndGetVoidAddress()), S_OK);
        // Even IPersist, which the outer does not expose, sends its IUnknown query to the outer
        // once it is obtained directly from the inner.
        EXPECT_EQ(innerPersist.As<IUnknown>().Get(), outer.Get());  // delegating again
        innerPersist.Reset();

        counter->Add(3);
        counter.Reset();
        EXPECT_EQ(RefCount(outer.Get()), 1u);
        // Releasing the counter interface only lowered the outer's count, so the inner has not
        // been destroyed.
        EXPECT_EQ(CCounterObject::destroyed, innerDestroyed);
    }
    // Leaving the scope released the outer; its destructor released the inner, so both destruction
    // counts rose by one.
    EXPECT_EQ(COuter::destroyed, outerDestroyed + 1);
    EXPECT_EQ(CCounterObject::destroyed, innerDestroyed + 1);
    com::UnregisterInProcessClasses(kCounterTemplate, 1);
}

// With an outer unknown, only IID_IUnknown may be requested; asking for ITestCounter must fail
// with E_NOINTERFACE, write null and leave no extra object alive.
TEST(Unknown, AggregationAskingForAnotherInterfaceIsRefused) {
    ScopedRegistry registry;
    com::RegisterInProcessClasses(kCounterTemplate, 1);
    HRESULT hr = E_FAIL;
    auto* outerObj = new COuter(&hr);
    ComPtr<IUnknown> outer(outerObj->NonDelegatingUnknown());
    const long objects = com::ObjectCount();
    void* out = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_InProcCounter, outer.Get(), CLSCTX_INPROC_SERVER, IID_ITestCounter, &out),
              E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(com::ObjectCount(), objects);
    com::UnregisterInProcessClasses(kCounterTemplate, 1);
}

// The destructor touches the object's own count: it must not be deleted twice.
class CSelfTouching final : public CUnknown {
public:
    CSelfTouching() : CUnknown("Self touching", nullptr) {}
    // This AddRef/Release pair runs after the count has already reached zero; the test expects
    // only one destruction, seen as the object count returning exactly to its start.
    ~CSelfTouching() override {
        NonDelegatingAddRef();
        NonDelegatingRelease();
    }
};

TEST(Unknown, ObjectCountsAndReentrantDestruction) {
    const long objects = com::ObjectCount();
    auto* obj = new CSelfTouching;
    // ObjectCount rises with each live CUnknown and falls again when it is destroyed.
    EXPECT_EQ(com::ObjectCount(), objects + 1);
    obj->NonDelegatingAddRef();
    EXPECT_EQ(obj->NonDelegatingRelease(), 0u);
    EXPECT_EQ(com::ObjectCount(), objects);

    // Two locks and three unlocks; the test expects the count back at its starting value and never
    // negative.
    const long locks = com::LockCount();
    com::LockModule(true);
    com::LockModule(true);
    EXPECT_EQ(com::LockCount(), locks + 2);
    com::LockModule(false);
    com::LockModule(false);
    com::LockModule(false);  // unbalanced: stays at zero
    EXPECT_EQ(com::LockCount(), locks);
    EXPECT_GE(com::LockCount(), 0);
}

// Builds a real object but reports failure; the factory must discard it, which the destruction
// count checks, and hand back no pointer.
CUnknown* FailingCreate(IUnknown* outer, HRESULT* phr) {
    auto* obj = new CCounterObject(outer, phr);
    *phr = E_ACCESSDENIED;
    return obj;
}
CUnknown* OutOfMemoryCreate(IUnknown*, HRESULT* phr) {
    *phr = E_OUTOFMEMORY;
    return nullptr;
}
CUnknown* SilentNullCreate(IUnknown*, HRESULT*) { return nullptr; }
CUnknown* ThrowingCreate(IUnknown*, HRESULT*) { throw std::bad_alloc(); }
CUnknown* OtherThrowCreate(IUnknown*, HRESULT*) { throw std::runtime_error("constructor failed"); }

// Each case feeds a different creation failure to a fresh factory; whatever went wrong, the out
// pointer must end up null and no object may remain.
TEST(ClassFactory, CreationFailuresReachTheCallerWithoutAnObject) {
    // SilentNullCreate returns null without setting an error, which the expected result maps to
    // E_OUTOFMEMORY; a null create function yields CLASS_E_CLASSNOTAVAILABLE.
    struct Case {
        LPFNNewCOMObject create;
        HRESULT expected;
    } cases[] = {
        {FailingCreate, E_ACCESSDENIED},
        {OutOfMemoryCreate, E_OUTOFMEMORY},
        {SilentNullCreate, E_OUTOFMEMORY},
        {ThrowingCreate, E_OUTOFMEMORY},
        {OtherThrowCreate, E_FAIL},
        {nullptr, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const Case& c : cases) {
        const CFactoryTemplate tmpl[] = {{u"Failing", &CLSID_InProcCounter, c.create, nullptr, nullptr}};
        CClassFactory factory(tmpl);
        factory.NonDelegatingAddRef();
        const long objects = com::ObjectCount();
        const int destroyed = CCounterObject::destroyed;
        // Non-null so the test can see the factory clear the out pointer on failure.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(factory.CreateInstance(nullptr, IID_IUnknown, &out), c.expected);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(com::ObjectCount(), objects);
        if (c.create == FailingCreate) {
            EXPECT_EQ(CCounterObject::destroyed, destroyed + 1);
        }
    }
}

// The object is built before the interface query, so a failed query must destroy it rather than
// leak it.
TEST(ClassFactory, QueryOfAnUnsupportedInterfaceDestroysTheNewObject) {
    CClassFactory factory(kCounterTemplate);
    factory.NonDelegatingAddRef();
    const int destroyed = CCounterObject::destroyed;
    void* out = nullptr;
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(CCounterObject::destroyed, destroyed + 1);
}

TEST(ClassFactory, LockServerCountsModuleLocks) {
    CClassFactory factory(kCounterTemplate);
    factory.NonDelegatingAddRef();
    const long locks = com::LockCount();
    EXPECT_EQ(factory.LockServer(TRUE), S_OK);
    EXPECT_EQ(com::LockCount(), locks + 1);
    EXPECT_EQ(factory.LockServer(FALSE), S_OK);
    EXPECT_EQ(com::LockCount(), locks);
}

// The fresh registry starts without the class; registration makes it creatable for in-process and
// CLSCTX_ALL requests but not for CLSCTX_LOCAL_SERVER alone, and unregistering removes it again.
TEST(Runtime, InProcessClassesAreCreatableUntilUnregistered) {
    ScopedRegistry registry;
    ComPtr<ITestCounter> counter;
    EXPECT_EQ(CoCreateInstance(CLSID_InProcCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               counter.ReleaseAndGetVoidAddress()),
              REGDB_E_CLASSNOTREG);
    com::RegisterInProcessClasses(kCounterTemplate, 1);
    EXPECT_EQ(CoCreateInstance(CLSID_InProcCounter, nullptr, CLSCTX_ALL, IID_ITestCounter,
                               counter.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_TRUE(counter);
    EXPECT_EQ(CoCreateInstance(CLSID_InProcCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_ITestCounter,
                               counter.ReleaseAndGetVoidAddress()),
              REGDB_E_CLASSNOTREG);
    com::UnregisterInProcessClasses(kCounterTemplate, 1);
    EXPECT_EQ(CoCreateInstance(CLSID_InProcCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               counter.ReleaseAndGetVoidAddress()),
              REGDB_E_CLASSNOTREG);
}

TEST(Runtime, InitialisationCountsPerThread) {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // The second initialisation on the same thread returns S_FALSE; two uninitialisations balance
    // the two calls, the third is ignored, and the next CoInitialize returns S_OK again.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();  // one too many does nothing
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST(TaskMemory, GuidTextsAndAllocation) {
    constexpr CLSID g = MakeGuid(0x0123ABCD, 0x4567, 0x89EF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF);
    char16_t buf[39];
    // The text needs 38 characters plus the terminator: a 38-slot buffer gets 0, and 39 slots get
    // 39, the length including the terminator.
    EXPECT_EQ(StringFromGUID2(g, buf, 38), 0);
    ASSERT_EQ(StringFromGUID2(g, buf, 39), 39);
    EXPECT_EQ(WString(buf), u"{0123ABCD-4567-89EF-0123-456789ABCDEF}");

    // Lower-case hex is accepted; a missing brace, a non-hex digit or empty text gives
    // E_INVALIDARG.
    struct Case {
        const char16_t* text;
        HRESULT hr;
    } cases[] = {
        {u"{0123abcd-4567-89ef-0123-456789abcdef}", S_OK},
        {u"0123ABCD-4567-89EF-0123-456789ABCDEF", E_INVALIDARG},   // braces required
        {u"{0123ABCD-4567-89EF-0123-456789ABCDEF", E_INVALIDARG},
        {u"{0123ABCD-4567-89EF-0123-456789ABCDEG}", E_INVALIDARG},
        {u"", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // out starts as g so the check below can see that failed parses reset it to GUID_NULL.
        CLSID out = g;
        EXPECT_EQ(CLSIDFromString(c.text, &out), c.hr) << ToUtf8(c.text);
        EXPECT_EQ(out, c.hr == S_OK ? g : GUID_NULL);
    }
    EXPECT_EQ(CLSIDFromString(nullptr, nullptr), E_POINTER);

    char16_t* text = nullptr;
    // The text comes from the task allocator, so it is freed with CoTaskMemFree.
    ASSERT_EQ(StringFromCLSID(g, &text), S_OK);
    EXPECT_EQ(WString(text), u"{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    CoTaskMemFree(text);

    void* p = CoTaskMemAlloc(0);  // a valid, freeable block
    ASSERT_NE(p, nullptr);
    p = CoTaskMemRealloc(p, 100);
    ASSERT_NE(p, nullptr);
    CoTaskMemFree(p);
    CoTaskMemFree(nullptr);
}

}  // namespace
