// Filter records: what the filter mapper knows of a registered filter (name,
// merit, pins with their media types), kept in the registry under
//     CLSID\{category}\Instance\{clsid}
//         "FriendlyName" = name, "CLSID" = "{clsid}", "FilterData" = hex:...
// and the queries that intelligent connection and the device enumerator make.
//
// FilterData, little-endian:
//     u32 version (2), u32 merit, u32 pin count, u32 reserved (0), then per pin:
//     u32 flags (REG_PINFLAG_*), u32 instances (0), u32 media type count,
//     GUID connects-to filter (16 bytes, zero for none),
//     u32 name length in UTF-16 units, the name (UTF-16LE),
//     u32 connects-to pin length, the connects-to pin name (UTF-16LE),
//     per media type: GUID major, GUID minor (16 bytes each).
// The merit is the u32 at offset 4; a record is at most 16384 bytes.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"
#include "platform/base/Text.h"
#include "platform/com/Categories.h"
#include "platform/com/FilterSetup.h"
#include "platform/com/Registry.h"

namespace com {

struct RegPinType {
    GUID major = GUID_NULL;  // GUID_NULL: any
    GUID minor = GUID_NULL;  // GUID_NULL: any
    friend bool operator==(const RegPinType&, const RegPinType&) = default;
};

struct RegPin {
    WString name;
    DWORD flags = 0;  // REG_PINFLAG_*
    CLSID connectsToFilter = GUID_NULL;
    WString connectsToPin;
    std::vector<RegPinType> mediaTypes;

    bool IsOutput() const { return (flags & REG_PINFLAG_B_OUTPUT) != 0; }
    bool IsRendered() const { return (flags & REG_PINFLAG_B_RENDERER) != 0; }
    friend bool operator==(const RegPin&, const RegPin&) = default;
};

struct FilterRecord {
    CLSID clsid = GUID_NULL;
    CLSID category = CLSID_LegacyAmFilterCategory;
    WString name;
    DWORD merit = MERIT_DO_NOT_USE;
    std::vector<RegPin> pins;
    bool inProcess = false;  // a class registered in this process, not in the file
};

inline constexpr std::size_t kMaxFilterDataBytes = 16384;

std::vector<std::uint8_t> EncodeFilterData(DWORD merit, std::span<const RegPin> pins);
// False for bytes that are not a complete, well-formed record.
bool DecodeFilterData(std::span<const std::uint8_t> data, DWORD* merit, std::vector<RegPin>* pins);
// The record a plug-in's setup data describes.
FilterRecord FilterRecordFromSetup(const AMOVIESETUP_FILTER& setup, REFCLSID category);

std::string FilterInstanceKey(REFCLSID category, REFCLSID clsid);
void RegisterFilter(RegistryData& reg, const FilterRecord& record);
bool UnregisterFilter(RegistryData& reg, REFCLSID category, REFCLSID clsid);
// The filter records of one category in a registry; records whose FilterData
// is unreadable are left out.
std::vector<FilterRecord> FilterRecordsIn(const RegistryData& reg, REFCLSID category);

// Filters of a category: those registered in this process, then those in the
// registry file.
std::vector<FilterRecord> EnumerateFilters(REFCLSID category);
std::optional<FilterRecord> FindFilter(REFCLSID clsid, REFCLSID category = CLSID_LegacyAmFilterCategory);

// The merit in a legacy filter record of the registry file (E_FAIL when the
// record or its FilterData cannot be read, E_POINTER for a null merit).
HRESULT GetFilterMerit(REFCLSID clsid, DWORD* merit);
// Replaces the merit in that record; FilterData keeps its length.
HRESULT SetFilterMerit(REFCLSID clsid, DWORD merit);

// A search for filters as intelligent connection makes it.
struct FilterQuery {
    bool exactMatch = false;   // registered wildcards do not match a given type
    DWORD minMerit = MERIT_DO_NOT_USE + 1;
    bool inputNeeded = false;  // at least one input pin with one of inputTypes (any when empty)
    std::vector<RegPinType> inputTypes;
    bool render = false;       // that input pin must be a rendered one
    bool outputNeeded = false;
    std::vector<RegPinType> outputTypes;
    std::vector<CLSID> categories;  // empty: every category (each filter once)
};
// Matching filters, highest merit first; equal merits keep the order of
// EnumerateFilters (in-process first, then the file's order).
std::vector<FilterRecord> MatchFilters(const FilterQuery& query);

}  // namespace com
