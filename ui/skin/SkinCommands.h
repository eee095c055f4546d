// The 70 control names the classroom controller knows, in the order of its
// command indexes.
#pragma once
#include <array>

#include "platform/base/Text.h"

namespace skin {

constexpr int kCommandCount = 70;
extern const std::array<const char16_t*, kCommandCount> kCommandNames;

// The command index of a name (compared without regard to case), -1 for none.
int CommandIndex(WStringView name);

// The nine exercise-mode switches.
extern const std::array<const char16_t*, 9> kExerciseModes;

}  // namespace skin
