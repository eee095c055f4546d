/*
 * Packs a StepRecord into 3,040 bytes. A 56-byte header holds the step index, chain, the two
 * active flags, actions and ranges, with zero padding. Two 540-byte cast requests follow at 56 and
 * 596, then the 300-byte audio and 1,600-byte video type blocks at 1136 and 1436, and four zero
 * bytes end it. Read parses the header in sequence and takes the casts and type blocks as subspans
 * at fixed offsets.
 */
#include "station/lesson/StepRecord.h"

#include <algorithm>

#include "platform/base/Bytes.h"

void StepRecord::Write(std::span<std::uint8_t, kSize> out) const {
    ByteWriter w(kSize);
    w.I32(stepIndex).U8(chain).U8(masterActive).Zeros(2);
    w.I32(masterAction).Zeros(4).I64(masterStart).I64(masterStop);
    w.U8(slaveActive).Zeros(3).I32(slaveAction).I64(slaveStart).I64(slaveStop);
    // One scratch buffer serves both casts, and each Write fills all 540 bytes of it.
    std::array<std::uint8_t, CastRequest::kSize> cast{};
    masterCast.Write(cast);
    w.Bytes(cast);
    slaveCast.Write(cast);
    w.Bytes(cast);
    w.Bytes(audioType).Bytes(videoType).Zeros(4);
    const auto& bytes = w.Data();
    std::copy(bytes.begin(), bytes.end(), out.begin());
}

std::array<std::uint8_t, StepRecord::kSize> StepRecord::Bytes() const {
    std::array<std::uint8_t, kSize> out{};
    Write(out);
    return out;
}

StepRecord StepRecord::Read(std::span<const std::uint8_t, kSize> in) {
    ByteReader r(in);
    StepRecord s;
    s.stepIndex = r.I32();
    s.chain = r.U8();
    s.masterActive = r.U8();
    r.Skip(2);
    s.masterAction = r.I32();
    r.Skip(4);
    s.masterStart = r.I64();
    s.masterStop = r.I64();
    s.slaveActive = r.U8();
    r.Skip(3);
    s.slaveAction = r.I32();
    s.slaveStart = r.I64();
    s.slaveStop = r.I64();
    s.masterCast = CastRequest::Read(in.subspan<kMasterCastOffset, CastRequest::kSize>());
    s.slaveCast = CastRequest::Read(in.subspan<kSlaveCastOffset, CastRequest::kSize>());
    auto audio = in.subspan<kAudioTypeOffset, kAudioTypeBlockSize>();
    std::copy(audio.begin(), audio.end(), s.audioType.begin());
    auto video = in.subspan<kVideoTypeOffset, kVideoTypeBlockSize>();
    std::copy(video.begin(), video.end(), s.videoType.begin());
    return s;
}

// Bytes past the first kSize are ignored. A shorter input gives nullopt.
std::optional<StepRecord> StepRecord::Parse(std::span<const std::uint8_t> in) {
    if (in.size() < kSize) return std::nullopt;
    return Read(in.first<kSize>());
}
