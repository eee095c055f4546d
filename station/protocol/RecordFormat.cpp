/*
 * Writes and reads the recording-format block field by field in its packed layout order. The
 * reader mirrors the writer step for step, and the nested WAVEFORMATEX goes through its own
 * overloads between the length and the name.
 */
#include "station/protocol/RecordFormat.h"

namespace classroom {

void WriteRecord(ByteWriter& w, const WaveFormatEx& f) {
    // The seven fields take 2+2+4+4+2+2+2 = 18 bytes, exactly WaveFormatEx::kSize.
    w.U16(f.formatTag).U16(f.channels).U32(f.samplesPerSec).U32(f.avgBytesPerSec);
    w.U16(f.blockAlign).U16(f.bitsPerSample).U16(f.extraSize);
}

void ReadRecord(ByteReader& r, WaveFormatEx& f) {
    f.formatTag = r.U16();
    f.channels = r.U16();
    f.samplesPerSec = r.U32();
    f.avgBytesPerSec = r.U32();
    f.blockAlign = r.U16();
    f.bitsPerSample = r.U16();
    f.extraSize = r.U16();
}

void WriteRecord(ByteWriter& w, const RecordFormat& block) {
    w.I64(block.length);
    WriteRecord(w, block.format);
    WriteTextField(w, block.fileName, RecordFormat::kNameChars);
}

void ReadRecord(ByteReader& r, RecordFormat& block) {
    block.length = r.I64();
    ReadRecord(r, block.format);
    block.fileName = ReadTextField(r, RecordFormat::kNameChars);
}

}  // namespace classroom
