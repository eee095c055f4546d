/*
 * Writes and reads the 40-byte cast header field by field at fixed offsets. Reserved bytes are
 * zeroed when written and skipped when read.
 */
#include "filters/common/CastPacketHeader.h"

#include <algorithm>

#include "platform/base/Bytes.h"

void CastPacketHeader::WriteTo(std::span<std::uint8_t, kSize> out) const {
    // Zeroing first leaves the reserved bytes at offsets 2, 10 and 17 as 0, since the stores below
    // skip them.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    std::uint8_t* p = out.data();
    StoreU16(p + 0, magic);
    // Signed fields are stored as their bit pattern and read back with I32, so a value of -1
    // survives the round trip.
    StoreU32(p + 4, static_cast<std::uint32_t>(sampleSize));
    p[8] = sync ? 1 : 0;
    p[9] = preroll ? 1 : 0;
    StoreU32(p + 12, static_cast<std::uint32_t>(payloadLength));
    p[16] = discontinuity ? 1 : 0;
    StoreU32(p + 20, sequence);
    StoreU64(p + 24, static_cast<std::uint64_t>(start));
    StoreU64(p + 32, static_cast<std::uint64_t>(stop));
}

std::optional<CastPacketHeader> CastPacketHeader::ReadFrom(std::span<const std::uint8_t> in) {
    if (in.size() < kSize) return std::nullopt;
    // The reader sees only the first 40 bytes, never the payload.
    ByteReader r(in.first(kSize));
    CastPacketHeader h;
    h.magic = r.U16();
    r.Skip(2);
    h.sampleSize = r.I32();
    // Any non-zero flag byte reads as true.
    h.sync = r.U8() != 0;
    h.preroll = r.U8() != 0;
    r.Skip(2);
    h.payloadLength = r.I32();
    h.discontinuity = r.U8() != 0;
    r.Skip(3);
    h.sequence = r.U32();
    h.start = r.I64();
    h.stop = r.I64();
    if (!r.Ok()) return std::nullopt;
    return h;
}
