// A small plug-in for the component tests: one filter-like class with a
// counter interface embedded as a nested object, one registered class that
// cannot be created.
#include <iterator>
#include <mutex>
#include <new>

#include "platform/com/ComApi.h"
#include "platform/com/Persist.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/MediaGuids.h"
#include "tests/platform/com/plugin/TestPluginIds.h"

namespace {

// Exposes IPersist directly and ITestCounter through the nested counter_ object; any other IID
// falls through to CUnknown.
class CTestFilter final : public IPersist, public CUnknown {
public:
    CTestFilter(IUnknown* outer, HRESULT* phr) : CUnknown("Test filter", outer, phr), counter_(this) {}

    // Allocation uses nothrow new, so a failure returns null and reports E_OUTOFMEMORY through phr
    // when phr is given.
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) {
        auto* obj = new (std::nothrow) CTestFilter(outer, phr);
        if (!obj && phr) *phr = E_OUTOFMEMORY;
        return obj;
    }

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // The counter is handed out as the nested object's pointer rather than this, so its
        // IUnknown calls must lead back to the owner for reference counts and queries to share one
        // identity.
        if (riid == IID_ITestCounter) return GetInterface(&counter_, ppv);
        if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = CLSID_LxTestFilter;
        return S_OK;
    }

private:
    // The custom interface as a nested table whose IUnknown forwards to the object's owner.
    struct Counter final : ITestCounter {
        explicit Counter(CTestFilter* f) : filter(f) {}
        // All three IUnknown methods go to filter->GetOwner(), so a query from the counter can
        // reach IPersist and the count lives on the owner only.
        HRESULT QueryInterface(REFIID riid, void** ppv) override { return filter->GetOwner()->QueryInterface(riid, ppv); }
        ULONG AddRef() override { return filter->GetOwner()->AddRef(); }
        ULONG Release() override { return filter->GetOwner()->Release(); }
        HRESULT Add(int n) override {
            // Add and Get lock the owner's mutex_, so calls from several threads read and update
            // value_ one at a time.
            std::lock_guard lock(filter->mutex_);
            filter->value_ += n;
            return S_OK;
        }
        HRESULT Get(int* value) override {
            if (!value) return E_POINTER;
            std::lock_guard lock(filter->mutex_);
            *value = filter->value_;
            return S_OK;
        }
        HRESULT CreateByClsid(REFCLSID clsid, IUnknown** out) override {
            // Creates with no outer object and asks for IUnknown, writing the result straight into
            // out.
            return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(out));
        }
        HRESULT ModuleObjectCount(long* count) override {
            if (!count) return E_POINTER;
            *count = com::ObjectCount();
            return S_OK;
        }
        CTestFilter* filter;
    };

    // Built in the initializer list with this; the constructor only stores the pointer, so it does
    // not touch mutex_ or value_ before they exist.
    Counter counter_;
    std::mutex mutex_;
    int value_ = 0;
};

// One PCM audio type, shared by both pins.
const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
// The third field marks the pin as output: "In" is the input and "Out" the output, and each names
// the other as the pin it connects to.
const AMOVIESETUP_PIN sudPins[] = {
    {u"In", FALSE, FALSE, FALSE, FALSE, nullptr, u"Out", 1, sudPinTypes},
    {u"Out", FALSE, TRUE, FALSE, FALSE, nullptr, u"In", 1, sudPinTypes},
};
const AMOVIESETUP_FILTER sudFilter = {&CLSID_LxTestFilter, u"Lexaria Test Filter", MERIT_NORMAL, 2, sudPins};

}  // namespace

// The second entry has no creation function, so its class is listed with the module but cannot be
// instantiated.
CFactoryTemplate g_Templates[] = {
    {u"Lexaria Test Filter", &CLSID_LxTestFilter, CTestFilter::CreateInstance, nullptr, &sudFilter},
    {u"Lexaria Unbuilt Class", &CLSID_LxTestUnbuilt, nullptr, nullptr, nullptr},
};
// Derived from the array, so adding a template keeps the count in step.
int g_cTemplates = static_cast<int>(std::size(g_Templates));
