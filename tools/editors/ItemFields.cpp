/*
 * Converts between editor field texts and item records without a window. Times are parsed with
 * strtod and clamped to 0 .. maxSeconds, scores to 1 .. 255, and text to 2999 UTF-16 units. List
 * indices map to branch counts 2 .. 6 and answer times 5 .. 60 seconds. MakeQuestion and FieldsOf
 * map between question fields and records in both directions. MakeTextLine builds a text line, and
 * it clamps the time through the same helper as MakeQuestion.
 */
#include "tools/editors/ItemFields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace itemfields {

WString TimeText(double seconds) { return FormatW("%.1f", seconds); }

WString ClockText(double seconds) {
    // Non-finite or non-positive input gives 0, and the cap keeps the cast in range. E.g. 3725.9
    // truncates to 3725 and prints 01 : 02 : 05.
    const long long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::min(seconds, 1e12)) : 0;
    return FormatW("%.2d : %.2d : %.2d", static_cast<int>(whole / 3600), static_cast<int>(whole % 3600 / 60),
                   static_cast<int>(whole % 60));
}

double Number(WStringView text) {
    const std::string utf8 = ToUtf8(text);
    const double value = std::strtod(utf8.c_str(), nullptr);
    // An "inf" or "nan" text parses, so a non-finite result is mapped to 0 like an unparsable one.
    return std::isfinite(value) ? value : 0.0;
}

TimeEdit EditTime(WStringView typed, double maxSeconds) {
    TimeEdit edit;
    edit.seconds = Number(typed);
    edit.text = WString(typed);
    // A negative maxSeconds counts as 0. E.g. with maxSeconds 90, typing 100 gives seconds 90,
    // text "90.0" and rewritten true.
    const double bound = std::max(maxSeconds, 0.0);
    if (edit.seconds > bound || edit.seconds < 0) {
        edit.seconds = std::clamp(edit.seconds, 0.0, bound);
        edit.rewritten = true;
        edit.text = TimeText(edit.seconds);
    }
    edit.clock = ClockText(edit.seconds);
    return edit;
}

ScoreField ReadScore(WStringView typed) {
    const std::string utf8 = ToUtf8(typed);
    char* end = nullptr;
    const unsigned long value = std::strtoul(utf8.c_str(), &end, 10);
    ScoreField field;
    // No digits, 0 or a minus sign anywhere all give the default 10. strtoul accepts a leading '-'
    // and negates the value, so the minus check is needed. E.g. "300" gives 255, while "42" keeps
    // the typed text.
    if (end == utf8.c_str() || value == 0 || utf8.find('-') != std::string::npos) {
        field.score = kDefaultScore;
        field.text = u"10";
    } else if (value > 255) {
        field.score = 255;
        field.text = u"255";
    } else {
        field.score = static_cast<std::uint8_t>(value);
        field.text = WString(typed);
    }
    return field;
}

WString LimitText(WStringView text) {
    if (text.size() <= kMaxTextChars) return WString(text);
    std::size_t n = kMaxTextChars;
    // A high surrogate as the last kept unit would split its pair, so the cut moves one unit
    // earlier, to 2998.
    if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;  // keep a pair whole
    return WString(text.substr(0, n));
}

// E.g. 4 branches give index 2; counts below 2 give 0, and counts above 6 give 4.
int BranchIndexOf(int branchCount) { return std::clamp(branchCount - 2, 0, kBranchChoices - 1); }

int CostIndexOf(int costSeconds) { return std::clamp((costSeconds - 5) / 5, 0, kCostChoices - 1); }

namespace {

float TimeMs(WStringView timeText, double maxSeconds) {
    const double seconds = std::clamp(Number(timeText), 0.0, std::max(maxSeconds, 0.0));
    return static_cast<float>(seconds * 1000);
}

}  // namespace

classroom::TextItem MakeQuestion(const QuestionFields& fields, double maxSeconds) {
    classroom::TextItem item;
    item.kind = classroom::kItemQuestion;
    item.timeMs = TimeMs(fields.timeText, maxSeconds);
    const int branchIndex = std::clamp(fields.branchIndex, 0, kBranchChoices - 1);
    item.answerCount = static_cast<std::uint8_t>(branchIndex + 2);
    // Index 5 gives 5*5+5 = 30 seconds, the inverse of CostIndexOf.
    item.answerTime = std::clamp(fields.costIndex, 0, kCostChoices - 1) * 5 + 5;
    for (std::size_t k = 0; k < 6; ++k) {
        // A choice beyond the branch count is never a key.
        item.answer.key[k] = fields.key[k] && static_cast<int>(k) < branchIndex + 2 ? 1 : 0;
    }
    item.answer.score = ReadScore(fields.scoreText).score;
    item.text = LimitText(fields.text);
    return item;
}

QuestionFields FieldsOf(const classroom::TextItem& q) {
    QuestionFields f;
    f.timeText = TimeText(q.timeMs / 1000.0);
    f.text = q.text;
    f.scoreText = FormatW("%d", q.answer.score);
    f.branchIndex = BranchIndexOf(q.answerCount);
    f.costIndex = CostIndexOf(q.answerTime);
    for (std::size_t k = 0; k < 6; ++k) f.key[k] = q.answer.key[k] != 0;
    return f;
}

classroom::TextItem MakeTextLine(WStringView timeText, WStringView text, double maxSeconds) {
    classroom::TextItem item;
    item.kind = classroom::kItemSyncText;
    item.timeMs = TimeMs(timeText, maxSeconds);
    item.text = LimitText(text);
    return item;
}

WString KeyLetters(const classroom::TextItem& item) {
    WString letters;
    for (std::size_t k = 0; k < 6; ++k) {
        if (item.answer.key[k] != 0) letters += static_cast<char16_t>(u'A' + k);
    }
    return letters;
}

}  // namespace itemfields
