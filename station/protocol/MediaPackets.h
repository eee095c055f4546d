// The teacher's media packets on 236.2.5.N:2070:
//   type 2, magic 123466: u32 code; 521/522 u32 volume % (5 copies);
//           1003 i64 start, i64 stop (3 copies)
//   type 4, magic 123457: u8 flag; WavePlayState (1 copy)
//           magic 123467: u32 offset; u32 length; the envelope bytes (2 copies)
//   type 6, magic 123460: STEP_RECORD (5 copies)
//   type 7, magic 123462: master and slave recording formats (5 copies)
//   type 8, magic 123463: u32 n (<= 512); 512 marks, f32 bit for bit (3 copies)
//   type 9, magic 123464: u32 n (<= 50); 50 i32 step codes (3 copies)
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "station/protocol/CarriedBlocks.h"
#include "station/protocol/ClassPacket.h"
#include "station/protocol/OutPacket.h"
#include "station/protocol/RecordFormat.h"

namespace classroom {

constexpr std::uint32_t kCodeVolumeMaster = 521;
constexpr std::uint32_t kCodeVolumeSlave = 522;
constexpr std::uint32_t kCodePlayRange = 1003;
constexpr std::size_t kMaxMarks = 512;
constexpr std::size_t kMaxStepCodes = 50;
constexpr std::size_t kWavePieceSize = 8192;     // a full envelope piece
constexpr std::size_t kWavePieceSlack = 1024;    // a remainder up to this joins the piece

OutPacket VolumePacket(std::uint32_t code, std::uint32_t value);
// A type-2 body of code and raw bytes (SendVolumeBlock, 3 copies).
OutPacket VolumeBlockPacket(std::uint32_t code, std::span<const std::uint8_t> bytes);
OutPacket PlayRangePacket(std::int64_t start, std::int64_t stop);
OutPacket MediaInfoPacket(std::uint8_t flag, const WavePlayStateBytes& state);
OutPacket WavePiecePacket(std::uint32_t offset, std::span<const std::uint8_t> bytes);
OutPacket StepRecordPacket(const StepRecordBytes& record);
OutPacket FormatsPacket(const RecordFormat& master, const RecordFormat& slave);
// At most 512 marks / 50 codes are sent; the rest of the array is 0.
OutPacket MarkListPacket(std::span<const float> marks);
OutPacket StepListPacket(std::span<const std::int32_t> codes);

// The pieces (offset, length) an envelope range is sent in: nothing when
// offset + 1 is not below envelopeLength; length is cut to the envelope;
// pieces of 8,192 bytes, a remainder of 1 to 1,024 bytes joining the last.
struct WaveRange {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool operator==(const WaveRange&) const = default;
};
std::vector<WaveRange> SplitWaveRange(std::uint32_t envelopeLength, std::uint32_t offset, std::uint32_t length);

// Readers. Volume (type 2): the code and its arguments via ParseCommandBody.
std::optional<std::uint32_t> ReadVolumeValue(std::span<const std::uint8_t> args);
struct PlayRange {
    std::int64_t start = 0;
    std::int64_t stop = 0;
    bool operator==(const PlayRange&) const = default;
};
std::optional<PlayRange> ReadPlayRange(std::span<const std::uint8_t> args);

struct MediaInfo {
    std::uint8_t flag = 0;
    WavePlayStateBytes state{};
    bool operator==(const MediaInfo&) const = default;
};
std::optional<MediaInfo> ParseMediaInfo(std::span<const std::uint8_t> body);

struct WavePiece {
    std::uint32_t offset = 0;
    std::span<const std::uint8_t> bytes;
};
// A type-4 envelope piece that lies within the datagram and within an
// envelope buffer of envelopeCapacity bytes; nothing otherwise.
std::optional<WavePiece> ParseWavePiece(std::span<const std::uint8_t> body, std::size_t envelopeCapacity);
std::optional<WavePiece> ParseWavePiece(const std::vector<std::uint8_t>&& body, std::size_t envelopeCapacity) = delete;

std::optional<StepRecordBytes> ParseStepRecord(std::span<const std::uint8_t> body);

struct FormatPair {
    RecordFormat master;
    RecordFormat slave;
    bool operator==(const FormatPair&) const = default;
};
std::optional<FormatPair> ParseFormats(std::span<const std::uint8_t> body);
// n is clamped to 512 / 50.
std::optional<std::vector<float>> ParseMarkList(std::span<const std::uint8_t> body);
std::optional<std::vector<std::int32_t>> ParseStepList(std::span<const std::uint8_t> body);

}  // namespace classroom
