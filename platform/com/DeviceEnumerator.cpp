/*
 * Builds the system device enumerator class and the registry of in-process device providers it
 * reads from. CreateClassEnumerator calls MembersOf, which gathers a category's members in order:
 * the devices of each provider registered for that category, then the filter records that
 * EnumerateFilters returns for it. Each member becomes a CDeviceMoniker. These are collected into
 * a CEnumMonikers that hands them out in that order. FindSystemClass exposes the single-entry
 * kSystemClasses table so that the runtime can create the enumerator by CLSID.
 */
#include "platform/com/DeviceEnumerator.h"

#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "platform/com/ComApi.h"
#include "platform/com/FilterMapper.h"
#include "platform/com/SystemClasses.h"

namespace com {

namespace {

// cookie comes from g_nextCookie, which starts at 1 and is only advanced under g_providerMutex, so
// each registration gets a distinct value.
struct ProviderEntry {
    int cookie;
    CLSID category;
    DeviceProvider provider;
};

// Guards g_providers and g_nextCookie. It is never held while a provider runs.
std::mutex g_providerMutex;
std::vector<ProviderEntry> g_providers;
int g_nextCookie = 1;

// One member of a category as the moniker knows it.
struct Member {
    WString displayName;
    std::map<WString, PropertyValue> properties;
    std::function<HRESULT(REFIID, void**)> bind;
};

// Read-only property bag of one member.
class CPropertyBag final : public IPropertyBag, public CUnknown {
public:
    explicit CPropertyBag(std::map<WString, PropertyValue> props)
        : CUnknown("Property bag", nullptr), props_(std::move(props)) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IPropertyBag) return GetInterface(static_cast<IPropertyBag*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    // The map's ordering is case-sensitive, so a case-insensitive lookup has to scan every entry.
    // The first key that matches wins, and an unknown name gives E_INVALIDARG.
    HRESULT Read(const char16_t* name, PropertyValue* value) override {
        if (!name || !value) return E_POINTER;
        for (const auto& [key, v] : props_) {
            if (EqualsNoCase(key, name)) {
                *value = v;
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }
    // The bag is read-only, so every write is refused whatever the name.
    HRESULT Write(const char16_t*, const PropertyValue&) override { return E_ACCESSDENIED; }

private:
    std::map<WString, PropertyValue> props_;
};

class CDeviceMoniker final : public IMoniker, public CUnknown {
public:
    explicit CDeviceMoniker(Member member) : CUnknown("Device moniker", nullptr), member_(std::move(member)) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IMoniker) return GetInterface(static_cast<IMoniker*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    // Delegates to the member's bind function. Provider devices supply their own, and filter
    // members create the filter by CLSID. A member without one fails with E_FAIL.
    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!member_.bind) return E_FAIL;
        return member_.bind(riid, ppv);
    }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // Only the bag's own interfaces are served. Each call builds a fresh bag from a copy of
        // the member's properties, so callers never share one.
        if (riid != IID_IPropertyBag && riid != IID_IUnknown) return E_NOINTERFACE;
        auto* bag = new (std::nothrow) CPropertyBag(member_.properties);
        if (!bag) return E_OUTOFMEMORY;
        // The bag starts with no reference. It is held across the query so that a failed query
        // destroys it, while a successful one leaves the caller as the only owner.
        bag->NonDelegatingAddRef();
        HRESULT hr = bag->NonDelegatingQueryInterface(riid, ppv);
        bag->NonDelegatingRelease();
        return hr;
    }
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, char16_t** name) override {
        if (!name) return E_POINTER;
        // The caller receives CoTaskMemAlloc memory with a terminator appended. For example, a
        // 3-character name takes 4 char16_t, which is 8 bytes.
        const WString& text = member_.displayName;
        *name = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
        if (!*name) return E_OUTOFMEMORY;
        text.copy(*name, text.size());
        (*name)[text.size()] = u'\0';
        return S_OK;
    }

private:
    Member member_;
};

// Hands out a fixed list of monikers from a cursor guarded by mutex_. Clones copy the list and the
// current position, then move on independently.
class CEnumMonikers final : public IEnumMoniker, public CUnknown {
public:
    CEnumMonikers(std::vector<ComPtr<IMoniker>> items, std::size_t pos)
        : CUnknown("Moniker enumerator", nullptr), items_(std::move(items)), pos_(pos) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IEnumMoniker) return GetInterface(static_cast<IEnumMoniker*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) override {
        // fetched may be null only when at most one moniker is asked for. Each moniker returned is
        // AddRef'd for the caller.
        if (!monikers || (count > 1 && !fetched)) return E_POINTER;
        std::lock_guard lock(mutex_);
        ULONG n = 0;
        while (n < count && pos_ < items_.size()) {
            monikers[n] = items_[pos_++].Get();
            monikers[n]->AddRef();
            ++n;
        }
        if (fetched) *fetched = n;
        // Short reads report S_FALSE. For example, with 3 items and pos_ at 2, Next(2) returns one
        // moniker, sets *fetched to 1 and gives S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        std::lock_guard lock(mutex_);
        // Clamps at the end of the list. With 3 items left, Skip(5) leaves pos_ at the end and
        // returns S_FALSE.
        std::size_t left = items_.size() - pos_;
        pos_ += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        std::lock_guard lock(mutex_);
        pos_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumMoniker** out) override {
        if (!out) return E_POINTER;
        std::lock_guard lock(mutex_);
        // The clone starts at this enumerator's current position, not at the beginning.
        auto* e = new (std::nothrow) CEnumMonikers(items_, pos_);
        *out = e;
        if (!e) return E_OUTOFMEMORY;
        e->AddRef();
        return S_OK;
    }

private:
    std::mutex mutex_;
    std::vector<ComPtr<IMoniker>> items_;
    std::size_t pos_;
};

Member FilterMember(const FilterRecord& f) {
    Member m;
    const WString clsidText = GuidToU16String(f.clsid);
    // Software members are named "@device:sw:" followed by the category GUID, a backslash and the
    // filter CLSID. Their bag carries FriendlyName, CLSID and the FilterData blob built by
    // EncodeFilterData.
    m.displayName = u"@device:sw:" + GuidToU16String(f.category) + u"\\" + clsidText;
    m.properties[u"FriendlyName"].value = f.name;
    m.properties[u"CLSID"].value = clsidText;
    m.properties[u"FilterData"].value = EncodeFilterData(f.merit, f.pins);
    const CLSID clsid = f.clsid;
    // Only the CLSID is captured, so binding creates a new filter through CoCreateInstance each
    // time, long after the record is gone.
    m.bind = [clsid](REFIID riid, void** ppv) {
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
    };
    return m;
}

std::vector<Member> MembersOf(REFCLSID category) {
    std::vector<DeviceProvider> providers;
    {
        // Providers are copied under the lock and called after it is released. A provider may
        // therefore register or unregister providers without deadlocking on this non-recursive
        // mutex, and an unregistration during enumeration still lets the copied provider run once.
        std::lock_guard lock(g_providerMutex);
        for (const auto& p : g_providers)
            if (p.category == category) providers.push_back(p.provider);
    }
    std::vector<Member> out;
    for (const DeviceProvider& provider : providers) {
        for (DeviceInfo& d : provider()) {
            Member m;
            m.displayName = u"@device:pnp:" + GuidToU16String(category) + u"\\" + d.id;
            m.properties = std::move(d.properties);
            // Set after the provider's own properties are moved in, so a FriendlyName entry in
            // DeviceInfo::properties is replaced by friendlyName.
            m.properties[u"FriendlyName"].value = d.friendlyName;
            m.bind = std::move(d.bind);
            out.push_back(std::move(m));
        }
    }
    // Filters come after every provider device. EnumerateFilters has already dropped registry
    // records whose CLSID matches an in-process filter.
    for (const FilterRecord& f : EnumerateFilters(category)) out.push_back(FilterMember(f));
    return out;
}

class CSystemDeviceEnum final : public ICreateDevEnum, public CUnknown {
public:
    CSystemDeviceEnum(IUnknown* outer) : CUnknown("System device enumerator", outer) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_ICreateDevEnum) return GetInterface(static_cast<ICreateDevEnum*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD /*flags*/) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // flags play no part in the result. The members are rebuilt and every provider is called
        // again on each call.
        std::vector<ComPtr<IMoniker>> items;
        for (Member& m : MembersOf(category)) {
            auto* moniker = new (std::nothrow) CDeviceMoniker(std::move(m));
            if (!moniker) return E_OUTOFMEMORY;
            items.emplace_back(static_cast<IMoniker*>(moniker));
        }
        // An empty category yields S_FALSE with *out left null, not an empty enumerator.
        if (items.empty()) return S_FALSE;
        auto* e = new (std::nothrow) CEnumMonikers(std::move(items), 0);
        if (!e) return E_OUTOFMEMORY;
        e->AddRef();
        *out = e;
        return S_OK;
    }

    // Passes outer through to CUnknown, so the enumerator can be aggregated. When allocation
    // fails, *phr is set only if phr is non-null.
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) {
        auto* obj = new (std::nothrow) CSystemDeviceEnum(outer);
        if (!obj && phr) *phr = E_OUTOFMEMORY;
        return obj;
    }
};

// The class has no init routine and no filter setup data, so InProcessFilterRecords-style filter
// listings never include it.
const CFactoryTemplate kSystemClasses[] = {
    {u"System Device Enumerator", &CLSID_SystemDeviceEnum, CSystemDeviceEnum::CreateInstance, nullptr, nullptr},
};

}  // namespace

int RegisterDeviceProvider(REFCLSID category, DeviceProvider provider) {
    std::lock_guard lock(g_providerMutex);
    // The cookie is taken and the entry appended under the same lock, so concurrent registrations
    // cannot receive equal cookies.
    int cookie = g_nextCookie++;
    g_providers.push_back({cookie, category, std::move(provider)});
    return cookie;
}

void UnregisterDeviceProvider(int cookie) {
    std::lock_guard lock(g_providerMutex);
    // Removes every entry with this cookie. An unknown cookie leaves the list unchanged.
    std::erase_if(g_providers, [cookie](const ProviderEntry& e) { return e.cookie == cookie; });
}

const CFactoryTemplate* FindSystemClass(REFCLSID clsid) {
    // A linear scan of kSystemClasses. A CLSID it does not hold returns null.
    for (const CFactoryTemplate& t : kSystemClasses)
        if (t.IsClassID(clsid)) return &t;
    return nullptr;
}

}  // namespace com
