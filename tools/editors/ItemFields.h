// The editors' fields as texts and what an item is made of them, without a
// window: time and clock texts, the clamps of time, score, text and the
// choice lists.
#pragma once
#include <array>
#include <cstdint>

#include "platform/base/Text.h"
#include "station/protocol/TextItem.h"

namespace itemfields {

constexpr std::size_t kMaxTextChars = classroom::TextItem::kTextChars - 1;  // 2999
constexpr int kBranchChoices = 5;   // "2" .. "6"
constexpr int kCostChoices = 12;    // "5" .. "60"
constexpr std::uint8_t kDefaultScore = 10;

// "%.1f" seconds.
WString TimeText(double seconds);
// "%.2d : %.2d : %.2d" of the whole seconds (0 for negative or no number).
WString ClockText(double seconds);
// The number a field holds; 0 when it holds none.
double Number(WStringView text);

// A typed time: beyond the largest accepted time (or below 0) it becomes
// that bound and the field is rewritten.
struct TimeEdit {
    double seconds = 0;
    bool rewritten = false;
    WString text;    // the field's text after the edit
    WString clock;   // the entry-time label
};
TimeEdit EditTime(WStringView typed, double maxSeconds);

// The score of the score field: 10 when 0 or not a number, 255 at most.
// text is what the field shows afterwards.
struct ScoreField {
    std::uint8_t score = kDefaultScore;
    WString text;
};
ScoreField ReadScore(WStringView typed);

// The text cut to the field's 2999 characters (never inside a surrogate pair).
WString LimitText(WStringView text);

int BranchIndexOf(int branchCount);  // 0 .. 4
int CostIndexOf(int costSeconds);    // 0 .. 11

struct QuestionFields {
    WString timeText;
    WString text;
    WString scoreText;
    int branchIndex = 2;
    int costIndex = 5;
    std::array<bool, 6> key{};
};
// A zero-filled item of kind 104 from the fields; the time clamped to
// 0 .. maxSeconds.
classroom::TextItem MakeQuestion(const QuestionFields& fields, double maxSeconds);
QuestionFields FieldsOf(const classroom::TextItem& question);
// A zero-filled item of kind 102.
classroom::TextItem MakeTextLine(WStringView timeText, WStringView text, double maxSeconds);

// The key letters A to F of an item (its "Result" cell).
WString KeyLetters(const classroom::TextItem& item);

}  // namespace itemfields
