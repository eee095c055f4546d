/*
 * Writes and reads a roster entry in one order: two 64-character name fields of 128 bytes each,
 * then the u32, giving 128 + 128 + 4 = 260 bytes.
 */
#include "station/protocol/RosterEntry.h"

namespace classroom {

void WriteRecord(ByteWriter& w, const RosterEntry& entry) {
    WriteTextField(w, entry.computerName, RosterEntry::kNameChars);
    WriteTextField(w, entry.displayName, RosterEntry::kNameChars);
    w.U32(entry.value);
}

void ReadRecord(ByteReader& r, RosterEntry& entry) {
    entry.computerName = ReadTextField(r, RosterEntry::kNameChars);
    entry.displayName = ReadTextField(r, RosterEntry::kNameChars);
    entry.value = r.U32();
}

}  // namespace classroom
