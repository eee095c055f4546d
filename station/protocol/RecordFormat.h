// Recording-format block (552 bytes, packed): 0 i64 track length in 100-ns
// units; 8 WAVEFORMATEX (18 bytes); 26 the track's file name as terminated
// UTF-16 (526 bytes, 263 characters with the terminator).
#pragma once
#include <cstdint>

#include "station/protocol/Record.h"

namespace classroom {

// The 18-byte WAVEFORMATEX image.
struct WaveFormatEx {
    static constexpr std::size_t kSize = 18;
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;  // cbSize
    bool operator==(const WaveFormatEx&) const = default;
};
void WriteRecord(ByteWriter& w, const WaveFormatEx& format);
void ReadRecord(ByteReader& r, WaveFormatEx& format);

struct RecordFormat {
    static constexpr std::size_t kSize = 552;
    static constexpr std::size_t kNameChars = 263;
    std::int64_t length = 0;  // 100-ns units
    WaveFormatEx format;
    WString fileName;         // at most 262 characters
    bool operator==(const RecordFormat&) const = default;
};
void WriteRecord(ByteWriter& w, const RecordFormat& block);
void ReadRecord(ByteReader& r, RecordFormat& block);

}  // namespace classroom
