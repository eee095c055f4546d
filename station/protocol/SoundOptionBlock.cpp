/*
 * Writes and reads the sound-option block: four 32-character name fields in a fixed order (4 × 64
 * = 256 bytes), then five i32 values, for 256 + 20 = 276 bytes.
 */
#include "station/protocol/SoundOptionBlock.h"

namespace classroom {

void WriteRecord(ByteWriter& w, const SoundOptionBlock& b) {
    for (const WString* name : {&b.firstMixer, &b.firstLine, &b.secondMixer, &b.secondLine})
        WriteTextField(w, *name, SoundOptionBlock::kNameChars);
    w.I32(b.controlCode).I32(b.firstIndex).I32(b.secondIndex).I32(b.firstVolume).I32(b.secondVolume);
}

void ReadRecord(ByteReader& r, SoundOptionBlock& b) {
    // This list has the writer's order, and the two lists must stay in step.
    for (WString* name : {&b.firstMixer, &b.firstLine, &b.secondMixer, &b.secondLine})
        *name = ReadTextField(r, SoundOptionBlock::kNameChars);
    b.controlCode = r.I32();
    b.firstIndex = r.I32();
    b.secondIndex = r.I32();
    b.firstVolume = r.I32();
    b.secondVolume = r.I32();
}

}  // namespace classroom
