/*
 * Encodes and decodes the teacher's media bodies: volume and play-range commands, wave play state,
 * envelope pieces, step records, recording formats, and the fixed-size mark and step-code lists.
 * Only the volume body carries a code word that is read through ParseCommandBody. The others start
 * with BeginBody(magic) alone and are parsed through ParsePlainBody. SplitWaveRange plans the
 * pieces in which WavePiecePacket sends an envelope range, and ParseWavePiece checks each received
 * piece against both the datagram and the receiver's envelope buffer.
 */
#include "station/protocol/MediaPackets.h"

#include <algorithm>

namespace classroom {
namespace {

// A list in a fixed array with its count in front.
template <class T>
OutPacket FixedList(int type, std::uint32_t magic, std::span<const T> values, std::size_t capacity) {
    // No command word here: the count follows the magic and the zero word directly.
    ByteWriter w = BeginBody(magic);
    std::size_t n = std::min(values.size(), capacity);
    w.U32(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // Floats go out as their bit pattern, and the other element type as i32.
        if constexpr (std::is_same_v<T, float>) w.F32(values[i]);
        else w.I32(values[i]);
    }
    // Pads to full capacity so every list body has one size: 2 marks leave 510 zero slots of 4
    // bytes.
    w.Zeros(4 * (capacity - n));
    return MakePacket(type, w, 3);
}

template <class T>
std::optional<std::vector<T>> ReadFixedList(std::span<const std::uint8_t> body, std::uint32_t magic,
                                            std::size_t capacity) {
    auto rest = ParsePlainBody(body, magic);
    // The whole fixed array is required, not just n entries; n is then clamped, so a step list
    // claiming 60 codes yields 50.
    if (!rest || rest->size() < 4 + 4 * capacity) return std::nullopt;
    ByteReader r(*rest);
    std::size_t n = std::min<std::size_t>(r.U32(), capacity);
    std::vector<T> values(n);
    for (T& v : values) {
        if constexpr (std::is_same_v<T, float>) v = r.F32();
        else v = r.I32();
    }
    return values;
}

}  // namespace

OutPacket VolumePacket(std::uint32_t code, std::uint32_t value) {
    ByteWriter w = BeginBody(kMagicVolume, code);
    w.U32(value);
    return MakePacket(kTypeVolume, w, 5);
}

OutPacket VolumeBlockPacket(std::uint32_t code, std::span<const std::uint8_t> bytes) {
    ByteWriter w = BeginBody(kMagicVolume, code);
    w.Bytes(bytes);
    return MakePacket(kTypeVolume, w, 3);
}

OutPacket PlayRangePacket(std::int64_t start, std::int64_t stop) {
    ByteWriter w = BeginBody(kMagicVolume, kCodePlayRange);
    w.I64(start).I64(stop);
    return MakePacket(kTypeVolume, w, 3);
}

OutPacket MediaInfoPacket(std::uint8_t flag, const WavePlayStateBytes& state) {
    ByteWriter w = BeginBody(kMagicPlayState);
    w.U8(flag).Bytes(state);
    return MakePacket(kTypeMedia, w, 1);
}

OutPacket WavePiecePacket(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    ByteWriter w = BeginBody(kMagicWaveData);
    // The explicit length, not the datagram size, is what the reader uses to bound the piece.
    w.U32(offset).U32(static_cast<std::uint32_t>(bytes.size())).Bytes(bytes);
    return MakePacket(kTypeMedia, w, 2);
}

OutPacket StepRecordPacket(const StepRecordBytes& record) {
    ByteWriter w = BeginBody(kMagicStep);
    w.Bytes(record);
    return MakePacket(kTypeStep, w, 5);
}

OutPacket FormatsPacket(const RecordFormat& master, const RecordFormat& slave) {
    ByteWriter w = BeginBody(kMagicFormats);
    WriteRecord(w, master);
    WriteRecord(w, slave);
    return MakePacket(kTypeFormats, w, 5);
}

OutPacket MarkListPacket(std::span<const float> marks) {
    return FixedList(kTypeMarks, kMagicMarks, marks, kMaxMarks);
}

OutPacket StepListPacket(std::span<const std::int32_t> codes) {
    return FixedList(kTypeSteps, kMagicSteps, codes, kMaxStepCodes);
}

std::vector<WaveRange> SplitWaveRange(std::uint32_t envelopeLength, std::uint32_t offset, std::uint32_t length) {
    std::vector<WaveRange> pieces;
    // The sum is done in 64 bits so the largest offset cannot wrap. An offset on the last byte or
    // beyond gives no pieces, for example envelopeLength 100 with offset 99.
    if (std::uint64_t{offset} + 1 >= envelopeLength) return pieces;
    std::uint64_t remaining = std::min<std::uint64_t>(length, envelopeLength - offset);
    std::uint64_t at = offset;
    while (remaining > 0) {
        std::uint64_t piece = std::min<std::uint64_t>(remaining, kWavePieceSize);
        // A remainder of 1 to 1,024 bytes joins the current piece instead of going alone. Length
        // 9,000 gives one 9,000-byte piece, while 20,000 gives 8,192, 8,192 and 3,616.
        if (remaining - piece >= 1 && remaining - piece <= kWavePieceSlack) piece = remaining;
        pieces.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(piece)});
        at += piece;
        remaining -= piece;
    }
    return pieces;
}

std::optional<std::uint32_t> ReadVolumeValue(std::span<const std::uint8_t> args) {
    if (args.size() < 4) return std::nullopt;
    return LoadU32(args.data());
}

std::optional<PlayRange> ReadPlayRange(std::span<const std::uint8_t> args) {
    if (args.size() < 16) return std::nullopt;
    // Each value is loaded as an unsigned word and converted, so negative positions come back as
    // written.
    return PlayRange{static_cast<std::int64_t>(LoadU64(args.data())),
                     static_cast<std::int64_t>(LoadU64(args.data() + 8))};
}

std::optional<MediaInfo> ParseMediaInfo(std::span<const std::uint8_t> body) {
    auto rest = ParsePlainBody(body, kMagicPlayState);
    if (!rest || rest->size() < 1 + kWavePlayStateSize) return std::nullopt;
    MediaInfo info;
    info.flag = (*rest)[0];
    // The size check above guarantees the flag byte plus a whole play-state block.
    std::copy_n(rest->begin() + 1, kWavePlayStateSize, info.state.begin());
    return info;
}

std::optional<WavePiece> ParseWavePiece(std::span<const std::uint8_t> body, std::size_t envelopeCapacity) {
    auto rest = ParsePlainBody(body, kMagicWaveData);
    if (!rest || rest->size() < 8) return std::nullopt;
    std::uint64_t offset = LoadU32(rest->data());
    std::uint64_t length = LoadU32(rest->data() + 4);
    // Both values are widened to 64 bits so their sum cannot wrap. A piece claiming more bytes
    // than the datagram holds, or reaching past envelopeCapacity, is dropped. For example, with
    // capacity 16,384, offset 16,000 and length 500 is rejected.
    if (length > rest->size() - 8 || offset + length > envelopeCapacity) return std::nullopt;
    // The bytes still point into body, so the piece is usable only while the datagram buffer
    // lives.
    return WavePiece{static_cast<std::uint32_t>(offset), rest->subspan(8, static_cast<std::size_t>(length))};
}

std::optional<StepRecordBytes> ParseStepRecord(std::span<const std::uint8_t> body) {
    auto rest = ParsePlainBody(body, kMagicStep);
    if (!rest || rest->size() < kStepRecordSize) return std::nullopt;
    StepRecordBytes record;
    std::copy_n(rest->begin(), kStepRecordSize, record.begin());
    return record;
}

std::optional<FormatPair> ParseFormats(std::span<const std::uint8_t> body) {
    auto rest = ParsePlainBody(body, kMagicFormats);
    // Both formats must fit before either is decoded.
    if (!rest || rest->size() < 2 * RecordFormat::kSize) return std::nullopt;
    return FormatPair{*RecordFromBytes<RecordFormat>(*rest),
                      *RecordFromBytes<RecordFormat>(rest->subspan(RecordFormat::kSize))};
}

std::optional<std::vector<float>> ParseMarkList(std::span<const std::uint8_t> body) {
    return ReadFixedList<float>(body, kMagicMarks, kMaxMarks);
}

std::optional<std::vector<std::int32_t>> ParseStepList(std::span<const std::uint8_t> body) {
    return ReadFixedList<std::int32_t>(body, kMagicSteps, kMaxStepCodes);
}

}  // namespace classroom
