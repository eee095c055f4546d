// The states the class-room channel keeps and the values of an exercise
// step: role, class state, teach mode, station state, step codes and the
// actions of a step record.
#pragma once
#include <cstdint>

// Which end of the class-room protocol a station is.
enum class Role : std::int32_t { Teacher = 0, Student = 1 };

// Whether a class is running.
enum class ClassState : std::int32_t { AfterClass = 100, InClass = 101, Paused = 102 };

// The teaching source.
enum class TeachMode : std::int32_t { None = 100, Live = 101, Material = 102 };

// How far the station's lesson tracks are.
enum class StationState : std::int32_t { NotPrepared = 100, Prepared = 101, Recording = 102 };

// Step codes of exercises. 1007 to 1012 appear only in method patterns and
// step-code lists; they are expanded before records are made.
namespace step {
inline constexpr std::int32_t kOpen = 1000;        // open the sources, no play range
inline constexpr std::int32_t kListen = 1001;      // master plays a range
inline constexpr std::int32_t kRecord = 1002;      // master records
inline constexpr std::int32_t kCompare = 1003;     // slave plays the student's recording
inline constexpr std::int32_t kSpeak = 1004;       // slave records
inline constexpr std::int32_t kSynCompare = 1005;  // master and slave play together
inline constexpr std::int32_t kSynFollow = 1006;   // master plays while the slave records
inline constexpr std::int32_t kReListen = 1007;
inline constexpr std::int32_t kReRecord = 1008;
inline constexpr std::int32_t kFollow = 1009;          // Listen then Speak
inline constexpr std::int32_t kListenCompare = 1010;   // Listen then Compare
inline constexpr std::int32_t kSynFollowPair = 1011;
inline constexpr std::int32_t kSynComparePair = 1012;
inline constexpr std::int32_t kExplain = 1013;  // live pictures and sound for up to 3 hours
}  // namespace step

// What a player does with its part of a step record.
namespace action {
inline constexpr std::int32_t kOpen = 1000;  // build the graph from the cast request
inline constexpr std::int32_t kPlay = 1001;  // play the range
inline constexpr std::int32_t kStop = 1003;
}  // namespace action

// Media ports of the steps (the media filters add 4000 for data).
inline constexpr std::int32_t kTeacherAudioPort = 62;
inline constexpr std::int32_t kTeacherVideoPort = 64;
inline constexpr std::int32_t kStudentAudioPort = 61;

// The open end of a live stream: three hours in 100-ns units.
inline constexpr std::int64_t kOpenEnd = 108'000'000'000;

// A play range in 100-ns units.
struct PlayRange {
    std::int64_t start = 0;
    std::int64_t stop = 0;
    bool operator==(const PlayRange&) const = default;
};
