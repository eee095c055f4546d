/*
 * Writes and reads the 680-byte collection block field by field. The zero gaps are written as
 * zeros and skipped on reading, so both functions must keep the same order and sizes.
 */
#include "station/protocol/CollectionBlock.h"

namespace classroom {

void WriteRecord(ByteWriter& w, const CollectionBlock& b) {
    w.U32(b.requestKind).U32(b.formatCode).U32(b.converted).Zeros(128);
    WriteTextField(w, b.path, CollectionBlock::kPathChars);
    w.U64(b.fileLength).U32(b.address).Zeros(4);
}

void ReadRecord(ByteReader& r, CollectionBlock& b) {
    b.requestKind = r.U32();
    b.formatCode = r.U32();
    b.converted = r.U32();
    r.Skip(128);
    b.path = ReadTextField(r, CollectionBlock::kPathChars);
    b.fileLength = r.U64();
    b.address = r.U32();
    r.Skip(4);
}

}  // namespace classroom
