// The ten exercise methods and the expansion of step codes into the running
// step list with its display names.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/Text.h"

using Translator = std::function<WString(WStringView english)>;

inline constexpr int kMethodCount = 10;

// The letter pattern of method i (0 to 9).
std::string_view MethodPattern(int method);

// The step code and display word of a pattern letter; letters n to w and
// characters outside a to x have no code (0). 1000 and 1013 have no word.
std::int32_t LetterCode(char letter);
std::u16string_view LetterWord(char letter);

// One method of the catalogue: its step codes and its display name (each
// translated word followed by one blank).
struct ExerciseMethod {
    std::vector<std::int32_t> codes;
    WString name;
};
std::array<ExerciseMethod, kMethodCount> BuildMethodCatalogue(const Translator& translate);

// What the expansion of step codes depends on.
struct StepListContext {
    bool studentInClass = false;  // a student station while the class state is 101
    int repeatReadTimes = 3;
    int repeatRecordTimes = 3;
};

struct StepList {
    std::vector<std::int32_t> codes;
    std::vector<WString> names;  // may be shorter than codes (1000 and unknown codes have none)
};
StepList ExpandStepCodes(std::span<const std::int32_t> codes, const StepListContext& context,
                         const Translator& translate);
