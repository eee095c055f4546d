// Sound-option block (276 bytes, command 10025): 0 wchar[32] first mixer
// name; 64 wchar[32] first line name; 128 wchar[32] second mixer name; 192
// wchar[32] second line name; 256 i32 control code (121, 123, 0; 122 is
// understood); 260 i32 first line index; 264 i32 second line index; 268 i32
// first volume %; 272 i32 second volume %.
#pragma once
#include <cstdint>

#include "station/protocol/Record.h"

namespace classroom {

struct SoundOptionBlock {
    static constexpr std::size_t kSize = 276;
    static constexpr std::size_t kNameChars = 32;
    WString firstMixer;   // each at most 31 characters
    WString firstLine;
    WString secondMixer;
    WString secondLine;
    std::int32_t controlCode = 0;
    std::int32_t firstIndex = 0;
    std::int32_t secondIndex = 0;
    std::int32_t firstVolume = 0;
    std::int32_t secondVolume = 0;
    bool operator==(const SoundOptionBlock&) const = default;
};
void WriteRecord(ByteWriter& w, const SoundOptionBlock& block);
void ReadRecord(ByteReader& r, SoundOptionBlock& block);

}  // namespace classroom
