// Three answer sheets of a three-question exam (A / AC / B, 10 / 20 / 30
// points): one without points, one with 40 of 60, one with everything right.
#pragma once
#include <initializer_list>
#include <vector>

#include "station/protocol/ExamRecords.h"

namespace examtest {

using classroom::AnswerEntry;
using classroom::ExamAnswer;

inline AnswerEntry Entry(std::initializer_list<int> key, std::initializer_list<int> chosen, int score) {
    AnswerEntry e;
    for (int k : key) e.key[k] = 1;
    for (int k : chosen) e.chosen[k] = 1;
    e.correct = e.key == e.chosen ? 1 : 0;
    e.score = static_cast<std::uint8_t>(score);
    return e;
}

inline ExamAnswer Sheet(WStringView name, std::vector<AnswerEntry> entries) {
    ExamAnswer s;
    s.studentName = WString(name);
    s.questionCount = static_cast<std::int32_t>(entries.size());
    s.score = 33;  // the percentage the student sent; replaced by the total
    for (std::size_t i = 0; i < entries.size(); ++i) s.answers[i] = entries[i];
    return s;
}

inline std::vector<ExamAnswer> ThreeSheets() {
    std::vector<ExamAnswer> sheets = {
        Sheet(u"Anna", {Entry({0}, {1}, 10), Entry({0, 2}, {3}, 20), Entry({1}, {}, 30)}),
        Sheet(u"Bert, Jr.", {Entry({0}, {0}, 10), Entry({0, 2}, {1}, 20), Entry({1}, {1}, 30)}),
        Sheet(u"Cleo", {Entry({0}, {0}, 10), Entry({0, 2}, {0, 2}, 20), Entry({1}, {1}, 30)}),
    };
    sheets[2].answers[0].chosen[0] = 2;  // a choice stored as 2: shown, not counted by Selection Stat
    return sheets;
}

}  // namespace examtest
