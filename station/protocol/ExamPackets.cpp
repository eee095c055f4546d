/*
 * Wraps the exam state and a student's answer sheet in type-5 bodies behind the exam magic and
 * their sub code, each sent in 5 copies; the readers rebuild the records from the arguments after
 * the sub.
 */
#include "station/protocol/ExamPackets.h"

namespace classroom {

OutPacket ExamStatePacket(const ExamState& state) {
    ByteWriter w = BeginBody(kMagicExam, kSubExamState);
    WriteRecord(w, state);
    return MakePacket(kTypeExam, w, 5);
}

OutPacket ExamAnswerPacket(const ExamAnswer& sheet) {
    ByteWriter w = BeginBody(kMagicExam, kSubAnswerSheet);
    WriteRecord(w, sheet);
    return MakePacket(kTypeExam, w, 5);
}

std::optional<ExamState> ReadExamState(std::span<const std::uint8_t> args) {
    return RecordFromBytes<ExamState>(args);
}

std::optional<ExamAnswer> ReadExamAnswer(std::span<const std::uint8_t> args) {
    return RecordFromBytes<ExamAnswer>(args);
}

}  // namespace classroom
