// Collection block (680 bytes), request (10009) and answer (10010): 0 u32
// request kind (51 request, 52 ignored by students, 0 in an answer); 4 u32
// format code (12 WAV, 13 MP3); 8 u32 converted-to-MP3 flag; 12 128 bytes 0;
// 140 wchar[262] the track path; 664 u64 file length; 672 u32 IPv4 of the
// student; 676 4 bytes 0.
#pragma once
#include <cstdint>

#include "station/protocol/Record.h"

namespace classroom {

struct CollectionBlock {
    static constexpr std::size_t kSize = 680;
    static constexpr std::size_t kPathChars = 262;
    std::uint32_t requestKind = 0;
    std::uint32_t formatCode = 0;
    std::uint32_t converted = 0;
    WString path;  // at most 261 characters
    std::uint64_t fileLength = 0;
    std::uint32_t address = 0;
    bool operator==(const CollectionBlock&) const = default;
};
void WriteRecord(ByteWriter& w, const CollectionBlock& block);
void ReadRecord(ByteReader& r, CollectionBlock& block);

}  // namespace classroom
