// STUDENT_RECORD: one student of the seat layout's online list, kept in
// memory only. Entry 0 of the list is the pseudo-student "ALL".
#pragma once
#include <array>
#include <cstdint>

#include "platform/base/Text.h"
#include "station/protocol/ExamRecords.h"

// Student station states of the online check.
constexpr std::uint8_t kStudentAnswered = 1;  // answered the last invitation
constexpr std::uint8_t kStudentPending = 2;   // invitation pending

struct StudentRecord {
    static constexpr std::size_t kNameChars = 63;  // without the terminator
    std::int32_t seatNumber = 0;     // 1, 2, 3 ... in order of first login, never reused
    std::uint8_t online = 0;
    std::uint32_t id = 0;            // IPv4 as the controller has it
    WString computerName;            // at most kNameChars
    WString displayName;             // at most kNameChars
    std::uint8_t answered = 0;       // answer sheet arrived
    std::int32_t questionCount = 0;
    std::uint32_t answerValue = 0;
    std::array<classroom::AnswerEntry, classroom::ExamAnswer::kEntries> answers{};
    std::uint8_t state = kStudentAnswered;  // online check (1 answered, 2 pending)
    std::uint8_t delivered = 0;             // answer collection: delivered its recording
};

// One line of the roster file public.ini.
struct RosterLine {
    WString computerName;  // at most 63 characters
    WString displayName;   // at most 63 characters
    std::uint32_t value = 0;
};
