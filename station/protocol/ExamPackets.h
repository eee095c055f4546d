// Type 5, magic 123458: u32 sub, then
//   sub 0: the exam-state block (teacher on 2070, 5 copies)
//   sub 1: EXAM_ANSWER (a student's answer sheet on 2069, 5 copies)
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "station/protocol/ClassPacket.h"
#include "station/protocol/ExamRecords.h"
#include "station/protocol/OutPacket.h"

namespace classroom {

constexpr std::uint32_t kSubExamState = 0;
constexpr std::uint32_t kSubAnswerSheet = 1;

OutPacket ExamStatePacket(const ExamState& state);
OutPacket ExamAnswerPacket(const ExamAnswer& sheet);

// Readers of the arguments after the sub (ParseCommandBody with kMagicExam).
std::optional<ExamState> ReadExamState(std::span<const std::uint8_t> args);
std::optional<ExamAnswer> ReadExamAnswer(std::span<const std::uint8_t> args);

}  // namespace classroom
