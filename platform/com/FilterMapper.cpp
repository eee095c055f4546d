/*
 * Maps filter descriptions to and from the FilterData blob and to registry keys of the form
 * CLSID\{category}\Instance\{clsid}. It merges in-process filter templates with registry records,
 * keeping the first record per CLSID so that in-process entries win. MatchFilters then screens
 * them by merit and pin media types and orders them by falling merit. GetFilterMerit and
 * SetFilterMerit read and patch the merit field of a legacy-category blob in place, without
 * decoding it.
 */
#include "platform/com/FilterMapper.h"

#include <algorithm>
#include <set>

#include "platform/base/Bytes.h"
#include "platform/com/InProcessTable.h"

namespace com {

namespace {

// DecodeFilterData rejects any blob whose leading field differs from this value.
constexpr std::uint32_t kFilterDataVersion = 2;
// These caps bound allocation while decoding.
constexpr std::uint32_t kMaxPins = 256;
constexpr std::uint32_t kMaxTypesPerPin = 1024;
constexpr std::uint32_t kMaxNameChars = 1024;

void WriteName(ByteWriter& w, WStringView name) {
    w.U32(static_cast<std::uint32_t>(name.size()));
    for (char16_t c : name) w.U16(c);
}

// The length is checked against the bytes still available before reserving space, so a corrupt
// count cannot cause a large allocation. Names longer than kMaxNameChars are rejected.
bool ReadName(ByteReader& r, WString& out) {
    std::uint32_t n = r.U32();
    if (!r.Ok() || n > kMaxNameChars || r.Remaining() < std::size_t(n) * 2) return false;
    out.clear();
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) out.push_back(static_cast<char16_t>(r.U16()));
    return r.Ok();
}

// A GUID_NULL wanted field is a wildcard. A GUID_NULL registered field matches anything only when
// exact is false. For example, registered {X, null} against wanted {X, Y} matches loosely but not
// exactly.
bool FieldMatches(const GUID& registered, const GUID& wanted, bool exact) {
    if (wanted == GUID_NULL || registered == wanted) return true;
    return !exact && registered == GUID_NULL;
}

bool PinHandles(const RegPin& pin, const std::vector<RegPinType>& wanted, bool exact) {
    if (wanted.empty()) return true;
    // A pin that lists no media types counts as handling any type, but only in a loose match.
    if (pin.mediaTypes.empty()) return !exact;
    for (const RegPinType& w : wanted)
        for (const RegPinType& t : pin.mediaTypes)
            if (FieldMatches(t.major, w.major, exact) && FieldMatches(t.minor, w.minor, exact)) return true;
    return false;
}

bool HasPin(const FilterRecord& f, bool output, const std::vector<RegPinType>& types, bool render, bool exact) {
    for (const RegPin& p : f.pins) {
        if (p.IsOutput() != output) continue;
        // render restricts the search to rendered pins. MatchFilters passes it only for input
        // pins.
        if (render && !p.IsRendered()) continue;
        if (PinHandles(p, types, exact)) return true;
    }
    return false;
}

std::vector<FilterRecord> InProcessFilterRecords(const CLSID* category) {
    std::vector<FilterRecord> out;
    for (const CFactoryTemplate* t : InProcessTemplates()) {
        if (!t->m_pAMovieSetup_Filter) continue;
        // Templates without a category are listed under the legacy filter category. A null
        // category argument accepts every category.
        const CLSID& cat = t->m_pCategory ? *t->m_pCategory : CLSID_LegacyAmFilterCategory;
        if (category && cat != *category) continue;
        FilterRecord r = FilterRecordFromSetup(*t->m_pAMovieSetup_Filter, cat);
        r.inProcess = true;
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<CLSID> RegistryCategories(const RegistryData& reg) {
    std::vector<CLSID> out;
    for (const std::string& sub : reg.SubKeys("CLSID")) {
        auto g = GuidFromString(sub);
        // Only CLSID subkeys that parse as a GUID and have an Instance subkey count as categories.
        if (g && reg.HasKey("CLSID\\" + sub + "\\Instance")) out.push_back(*g);
    }
    return out;
}

// The first record seen for a CLSID wins, and later duplicates are dropped.
void AppendUnique(std::vector<FilterRecord>& out, std::set<CLSID>& seen, std::vector<FilterRecord> more) {
    for (FilterRecord& r : more)
        if (seen.insert(r.clsid).second) out.push_back(std::move(r));
}

}  // namespace

// The layout is a 16-byte header of four u32 values: version, merit, pin count and 0. Each pin
// follows as flags, 0, type count, connectsToFilter, the two length-prefixed names, then major and
// minor GUID pairs. Merit therefore sits at byte offset 4. For example, one pin named "In" with
// one type and no connects-to pin takes 16+12+16+8+4+32 = 88 bytes.
std::vector<std::uint8_t> EncodeFilterData(DWORD merit, std::span<const RegPin> pins) {
    ByteWriter w;
    w.U32(kFilterDataVersion).U32(merit).U32(static_cast<std::uint32_t>(pins.size())).U32(0);
    for (const RegPin& p : pins) {
        w.U32(p.flags).U32(0).U32(static_cast<std::uint32_t>(p.mediaTypes.size()));
        w.Guid(p.connectsToFilter);
        WriteName(w, p.name);
        WriteName(w, p.connectsToPin);
        for (const RegPinType& t : p.mediaTypes) w.Guid(t.major).Guid(t.minor);
    }
    return w.Take();
}

bool DecodeFilterData(std::span<const std::uint8_t> data, DWORD* merit, std::vector<RegPin>* pins) {
    if (data.size() > kMaxFilterDataBytes) return false;
    ByteReader r(data);
    std::uint32_t version = r.U32();
    std::uint32_t m = r.U32();
    std::uint32_t count = r.U32();
    r.U32();  // reserved
    // The reserved field and each pin's instance count are read and discarded, so a decode
    // followed by an encode writes them back as 0.
    if (!r.Ok() || version != kFilterDataVersion || count > kMaxPins) return false;
    std::vector<RegPin> out;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        RegPin p;
        p.flags = r.U32();
        r.U32();  // instances
        std::uint32_t types = r.U32();
        p.connectsToFilter = r.Guid();
        if (!r.Ok() || types > kMaxTypesPerPin) return false;
        if (!ReadName(r, p.name) || !ReadName(r, p.connectsToPin)) return false;
        // Each media type is two 16-byte GUIDs, so 32 bytes per type must remain.
        if (r.Remaining() < std::size_t(types) * 32) return false;
        p.mediaTypes.reserve(types);
        for (std::uint32_t t = 0; t < types; ++t) {
            RegPinType pt;
            pt.major = r.Guid();
            pt.minor = r.Guid();
            p.mediaTypes.push_back(pt);
        }
        if (!r.Ok()) return false;
        out.push_back(std::move(p));
    }
    // Outputs are written only after the whole blob has decoded, so a failure leaves *merit and
    // *pins untouched.
    if (merit) *merit = m;
    if (pins) *pins = std::move(out);
    return true;
}

FilterRecord FilterRecordFromSetup(const AMOVIESETUP_FILTER& setup, REFCLSID category) {
    FilterRecord r;
    r.clsid = setup.clsID ? *setup.clsID : GUID_NULL;
    r.category = category;
    r.name = setup.strName ? WString(setup.strName) : WString();
    r.merit = setup.dwMerit;
    // Null setup pointers become GUID_NULL or empty names. A null lpPin or lpMediaType means no
    // pins or no types, whatever the counts say.
    for (UINT i = 0; i < setup.nPins && setup.lpPin; ++i) {
        const AMOVIESETUP_PIN& sp = setup.lpPin[i];
        RegPin p;
        p.name = sp.strName ? WString(sp.strName) : WString();
        p.flags = (sp.bZero ? REG_PINFLAG_B_ZERO : 0) | (sp.bRendered ? REG_PINFLAG_B_RENDERER : 0) |
                  (sp.bMany ? REG_PINFLAG_B_MANY : 0) | (sp.bOutput ? REG_PINFLAG_B_OUTPUT : 0);
        p.connectsToFilter = sp.clsConnectsToFilter ? *sp.clsConnectsToFilter : GUID_NULL;
        p.connectsToPin = sp.strConnectsToPin ? WString(sp.strConnectsToPin) : WString();
        for (UINT t = 0; t < sp.nMediaTypes && sp.lpMediaType; ++t) {
            const REGPINTYPES& st = sp.lpMediaType[t];
            p.mediaTypes.push_back({st.clsMajorType ? *st.clsMajorType : GUID_NULL,
                                    st.clsMinorType ? *st.clsMinorType : GUID_NULL});
        }
        r.pins.push_back(std::move(p));
    }
    return r;
}

std::string FilterInstanceKey(REFCLSID category, REFCLSID clsid) {
    return "CLSID\\" + GuidToString(category) + "\\Instance\\" + GuidToString(clsid);
}

void RegisterFilter(RegistryData& reg, const FilterRecord& record) {
    const std::string key = FilterInstanceKey(record.category, record.clsid);
    // The old tree is deleted first, so values from an earlier registration cannot survive.
    reg.DeleteTree(key);
    reg.Set(key, "FriendlyName", RegistryValue::String(ToUtf8(record.name)));
    reg.Set(key, "CLSID", RegistryValue::String(GuidToString(record.clsid)));
    reg.Set(key, "FilterData", RegistryValue::Binary(EncodeFilterData(record.merit, record.pins)));
}

bool UnregisterFilter(RegistryData& reg, REFCLSID category, REFCLSID clsid) {
    return reg.DeleteTree(FilterInstanceKey(category, clsid));
}

std::vector<FilterRecord> FilterRecordsIn(const RegistryData& reg, REFCLSID category) {
    std::vector<FilterRecord> out;
    const std::string base = "CLSID\\" + GuidToString(category) + "\\Instance";
    for (const std::string& sub : reg.SubKeys(base)) {
        const std::string key = base + "\\" + sub;
        FilterRecord r;
        r.category = category;
        auto clsidText = reg.GetString(key, "CLSID");
        // A missing CLSID value falls back to the subkey name. Records with an unparsable CLSID or
        // an undecodable FilterData are skipped without error.
        auto clsid = GuidFromString(clsidText ? *clsidText : sub);
        auto data = reg.Get(key, "FilterData");
        if (!clsid || !data || data->type != RegistryValue::Type::Binary) continue;
        if (!DecodeFilterData(data->bytes, &r.merit, &r.pins)) continue;
        r.clsid = *clsid;
        r.name = FromUtf8(reg.GetString(key, "FriendlyName").value_or(std::string()));
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<FilterRecord> EnumerateFilters(REFCLSID category) {
    std::vector<FilterRecord> out;
    std::set<CLSID> seen;
    AppendUnique(out, seen, InProcessFilterRecords(&category));
    AppendUnique(out, seen, FilterRecordsIn(ReadRegistry(), category));
    return out;
}

std::optional<FilterRecord> FindFilter(REFCLSID clsid, REFCLSID category) {
    // Returns the first match in EnumerateFilters order, so an in-process filter is found before a
    // registry copy.
    for (FilterRecord& r : EnumerateFilters(category))
        if (r.clsid == clsid) return std::move(r);
    return std::nullopt;
}

HRESULT GetFilterMerit(REFCLSID clsid, DWORD* merit) {
    if (!merit) return E_POINTER;
    auto data = ReadRegistry().Get(FilterInstanceKey(CLSID_LegacyAmFilterCategory, clsid), "FilterData");
    // Only the legacy category is consulted. Merit is read at offset 4 without decoding, so a blob
    // shorter than 8 bytes gives E_FAIL.
    if (!data || data->type != RegistryValue::Type::Binary || data->bytes.size() < 8) return E_FAIL;
    *merit = LoadU32(data->bytes.data() + 4);
    return S_OK;
}

HRESULT SetFilterMerit(REFCLSID clsid, DWORD merit) {
    bool found = false;
    HRESULT hr = UpdateRegistry([&](RegistryData& reg) {
        const std::string key = FilterInstanceKey(CLSID_LegacyAmFilterCategory, clsid);
        auto data = reg.Get(key, "FilterData");
        // A missing or short entry leaves found false, so the result is E_FAIL unless
        // UpdateRegistry itself failed.
        if (!data || data->type != RegistryValue::Type::Binary || data->bytes.size() < 8) return false;
        StoreU32(data->bytes.data() + 4, merit);
        reg.Set(key, "FilterData", std::move(*data));
        found = true;
        return true;
    });
    if (FAILED(hr)) return hr;
    return found ? S_OK : E_FAIL;
}

std::vector<FilterRecord> MatchFilters(const FilterQuery& query) {
    std::vector<FilterRecord> all;
    std::set<CLSID> seen;
    // With no categories, every in-process filter and every registry category is scanned. Because
    // CLSIDs are deduplicated across categories, a filter registered in two categories is listed
    // once.
    if (query.categories.empty()) {
        AppendUnique(all, seen, InProcessFilterRecords(nullptr));
        RegistryData reg = ReadRegistry();
        for (const CLSID& cat : RegistryCategories(reg)) AppendUnique(all, seen, FilterRecordsIn(reg, cat));
    } else {
        for (const CLSID& cat : query.categories) AppendUnique(all, seen, EnumerateFilters(cat));
    }
    std::vector<FilterRecord> out;
    for (FilterRecord& f : all) {
        if (f.merit < query.minMerit) continue;
        if (query.inputNeeded && !HasPin(f, false, query.inputTypes, query.render, query.exactMatch)) continue;
        if (query.outputNeeded && !HasPin(f, true, query.outputTypes, false, query.exactMatch)) continue;
        out.push_back(std::move(f));
    }
    // stable_sort keeps source order among equal merits, so in-process filters stay ahead of
    // registry filters with the same merit.
    std::stable_sort(out.begin(), out.end(),
                     [](const FilterRecord& a, const FilterRecord& b) { return a.merit > b.merit; });
    return out;
}

}  // namespace com
