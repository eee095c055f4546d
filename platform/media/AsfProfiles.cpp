/*
 * Holds the profile table and the small COM objects that hand profiles out. WMCreateProfileManager
 * makes a CProfileManager; its LoadSystemProfile looks a number up with FindAsfProfile and wraps a
 * copy in a new CProfile. Both objects count references atomically and delete themselves when the
 * count reaches zero.
 */
#include "platform/media/AsfProfiles.h"

#include <algorithm>
#include <atomic>

namespace media {

namespace {

constexpr AsfProfile kProfiles[] = {
    {10, true, 320, 240, 15, 250000, 5, 44100, 2, 64000},
    {20, false, 0, 0, 0, 0, 0, 44100, 2, 64000},
};

class CProfile final : public IWMProfile {
public:
    // Keeps a copy of the table entry, so the profile does not depend on the manager that made it.
    explicit CProfile(const AsfProfile& p) : profile_(p) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // One interface pointer serves both IID_IUnknown and IID_IWMProfile.
        if (riid == IID_IUnknown || riid == IID_IWMProfile) {
            *ppv = static_cast<IWMProfile*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        // The decremented value is kept in a local because the object may already be deleted when
        // it is returned.
        const long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT GetProfileId(DWORD* id) override {
        if (!id) return E_POINTER;
        *id = profile_.id;
        return S_OK;
    }
    HRESULT GetStreamCount(DWORD* count) override {
        if (!count) return E_POINTER;
        *count = profile_.video ? 2 : 1;
        return S_OK;
    }

private:
    // Private destructor: only the last Release deletes the object.
    ~CProfile() = default;
    std::atomic<long> refs_{1};
    AsfProfile profile_;
};

class CProfileManager final : public IWMProfileManager2 {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IWMProfileManager || riid == IID_IWMProfileManager2) {
            *ppv = static_cast<IWMProfileManager2*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        const long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT GetSystemProfileCount(DWORD* count) override {
        if (!count) return E_POINTER;
        *count = AsfProfileCount();
        return S_OK;
    }
    HRESULT LoadSystemProfile(DWORD index, IWMProfile** profile) override {
        if (!profile) return E_POINTER;
        *profile = nullptr;
        auto p = FindAsfProfile(index);
        // A number below the count without a table entry, such as 15, is refused here.
        if (!p) return E_INVALIDARG;
        *profile = new (std::nothrow) CProfile(*p);
        return *profile ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT SetSystemProfileVersion(DWORD version) override { return version == WMT_VER_8_0 ? S_OK : E_INVALIDARG; }
    HRESULT GetSystemProfileVersion(DWORD* version) override {
        if (!version) return E_POINTER;
        *version = WMT_VER_8_0;
        return S_OK;
    }

private:
    ~CProfileManager() = default;
    std::atomic<long> refs_{1};
};

}  // namespace

std::optional<AsfProfile> FindAsfProfile(DWORD id) {
    for (const AsfProfile& p : kProfiles)
        if (p.id == id) return p;
    return std::nullopt;
}

DWORD AsfProfileCount() {
    DWORD count = 0;
    // The count is one more than the highest id, not the number of entries: ids 10 and 20 give 21,
    // though only two numbers load.
    for (const AsfProfile& p : kProfiles) count = std::max(count, p.id + 1);
    return count;
}

}  // namespace media

HRESULT WMCreateProfileManager(IWMProfileManager** manager) {
    if (!manager) return E_POINTER;
    *manager = new (std::nothrow) media::CProfileManager();
    return *manager ? S_OK : E_OUTOFMEMORY;
}
