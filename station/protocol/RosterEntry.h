// ROSTER_ENTRY (260 bytes): 0 wchar[64] computer name; 128 wchar[64] display
// name; 256 u32 (kept, not read by the class-room code).
#pragma once
#include <cstdint>

#include "station/protocol/Record.h"

namespace classroom {

struct RosterEntry {
    static constexpr std::size_t kSize = 260;
    static constexpr std::size_t kNameChars = 64;
    WString computerName;  // at most 63 characters
    WString displayName;   // at most 63 characters
    std::uint32_t value = 0;
    bool operator==(const RosterEntry&) const = default;
};
void WriteRecord(ByteWriter& w, const RosterEntry& entry);
void ReadRecord(ByteReader& r, RosterEntry& entry);

}  // namespace classroom
