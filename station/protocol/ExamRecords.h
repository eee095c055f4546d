// Exam-state block (28 bytes): 0 u8 restart; 1 u8 active; 2 u8 full exam;
// 3 u8 multi exam; 4 i32 answer time (s); 8 i32 remaining time (s); 12 i32
// first question; 16 i32 last question; 20 i32 current question; 24 i32
// number of questions.
// EXAM_ANSWER (7,304 bytes): 0 wchar[64] student name; 128 i32 question
// count; 132 i32 score value; 136 512 ANSWER_ENTRY.
#pragma once
#include <array>
#include <cstdint>

#include "station/protocol/TextItem.h"

namespace classroom {

struct ExamState {
    static constexpr std::size_t kSize = 28;
    std::uint8_t restart = 0;
    std::uint8_t active = 0;
    std::uint8_t fullExam = 0;
    std::uint8_t multiExam = 0;
    std::int32_t answerTime = 0;
    std::int32_t remainingTime = 0;
    std::int32_t firstQuestion = 0;
    std::int32_t lastQuestion = 0;
    std::int32_t currentQuestion = 0;
    std::int32_t questionCount = 0;
    bool operator==(const ExamState&) const = default;
};
void WriteRecord(ByteWriter& w, const ExamState& state);
void ReadRecord(ByteReader& r, ExamState& state);

struct ExamAnswer {
    static constexpr std::size_t kSize = 7304;
    static constexpr std::size_t kNameChars = 64;
    static constexpr std::size_t kEntries = 512;
    WString studentName;  // at most 63 characters
    std::int32_t questionCount = 0;  // 0 to 512 (clamped when read)
    std::int32_t score = 0;
    std::array<AnswerEntry, kEntries> answers{};
    bool operator==(const ExamAnswer&) const = default;
};
void WriteRecord(ByteWriter& w, const ExamAnswer& sheet);
void ReadRecord(ByteReader& r, ExamAnswer& sheet);

// The number of valid answer entries of a sheet: its count within 0..512.
std::size_t QuestionCount(const ExamAnswer& sheet);

}  // namespace classroom
