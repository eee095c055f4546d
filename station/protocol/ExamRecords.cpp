/*
 * Serialises the exam-state block and the answer sheet field by field in fixed wire order. Each
 * ReadRecord mirrors its WriteRecord, so a record that is written and then read back compares
 * equal.
 */
#include "station/protocol/ExamRecords.h"

#include <algorithm>

namespace classroom {

// Four u8 flags and six i32 fields give the 28 bytes of ExamState::kSize.
void WriteRecord(ByteWriter& w, const ExamState& s) {
    w.U8(s.restart).U8(s.active).U8(s.fullExam).U8(s.multiExam);
    w.I32(s.answerTime).I32(s.remainingTime).I32(s.firstQuestion).I32(s.lastQuestion);
    w.I32(s.currentQuestion).I32(s.questionCount);
}

void ReadRecord(ByteReader& r, ExamState& s) {
    s.restart = r.U8();
    s.active = r.U8();
    s.fullExam = r.U8();
    s.multiExam = r.U8();
    s.answerTime = r.I32();
    s.remainingTime = r.I32();
    s.firstQuestion = r.I32();
    s.lastQuestion = r.I32();
    s.currentQuestion = r.I32();
    s.questionCount = r.I32();
}

void WriteRecord(ByteWriter& w, const ExamAnswer& sheet) {
    WriteTextField(w, sheet.studentName, ExamAnswer::kNameChars);
    w.I32(sheet.questionCount).I32(sheet.score);
    for (const AnswerEntry& e : sheet.answers) WriteRecord(w, e);
}

void ReadRecord(ByteReader& r, ExamAnswer& sheet) {
    sheet.studentName = ReadTextField(r, ExamAnswer::kNameChars);
    // A count from the wire is pinned to 0..512, so 600 becomes 512 and -3 becomes 0; all 512
    // entries below are read whatever the count says.
    sheet.questionCount = std::clamp<std::int32_t>(r.I32(), 0, static_cast<std::int32_t>(ExamAnswer::kEntries));
    sheet.score = r.I32();
    for (AnswerEntry& e : sheet.answers) ReadRecord(r, e);
}

}  // namespace classroom

namespace classroom {

// The count is clamped again here because a sheet not filled by ReadRecord can carry any
// questionCount.
std::size_t QuestionCount(const ExamAnswer& sheet) {
    return static_cast<std::size_t>(
        std::clamp<std::int32_t>(sheet.questionCount, 0, static_cast<std::int32_t>(ExamAnswer::kEntries)));
}

}  // namespace classroom
