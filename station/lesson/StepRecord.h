// The 3,040-byte record of one exercise step: what the master and the slave
// player do, their ranges, their cast requests and the teacher's media types.
// Travels as class-room packet type 6 and inside the late-join record.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "station/lesson/CastRequest.h"
#include "station/lesson/LessonTypes.h"

inline constexpr std::size_t kAudioTypeBlockSize = 300;
inline constexpr std::size_t kVideoTypeBlockSize = 1600;

struct StepRecord {
    static constexpr std::size_t kSize = 3040;
    // Offsets of the parts the controller patches in place.
    static constexpr std::size_t kMasterRangeOffset = 16;
    static constexpr std::size_t kMasterCastOffset = 56;
    static constexpr std::size_t kSlaveCastOffset = 596;
    static constexpr std::size_t kAudioTypeOffset = 1136;
    static constexpr std::size_t kVideoTypeOffset = 1436;

    std::int32_t stepIndex = 0;    // 0, set when the record is handed over
    std::uint8_t chain = 0;        // 4: 1 = hand over the next record at once
    std::uint8_t masterActive = 0; // 5
    std::int32_t masterAction = 0; // 8
    std::int64_t masterStart = 0;  // 16
    std::int64_t masterStop = 0;   // 24
    std::uint8_t slaveActive = 0;  // 32
    std::int32_t slaveAction = 0;  // 36
    std::int64_t slaveStart = 0;   // 40
    std::int64_t slaveStop = 0;    // 48
    CastRequest masterCast;        // 56
    CastRequest slaveCast;         // 596
    std::array<std::uint8_t, kAudioTypeBlockSize> audioType{};  // 1136
    std::array<std::uint8_t, kVideoTypeBlockSize> videoType{};  // 1436

    // True when either player builds its graph in this step.
    bool Opens() const {
        return (masterActive && masterAction == action::kOpen) || (slaveActive && slaveAction == action::kOpen);
    }

    void Write(std::span<std::uint8_t, kSize> out) const;
    std::array<std::uint8_t, kSize> Bytes() const;
    static StepRecord Read(std::span<const std::uint8_t, kSize> in);
    // Reads a record from untrusted bytes: nothing when fewer than kSize remain.
    static std::optional<StepRecord> Parse(std::span<const std::uint8_t> in);

    bool operator==(const StepRecord&) const = default;
};
