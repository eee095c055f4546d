/*
 * Finds a control name's command index by a linear, case-insensitive search.
 */
#include "SkinCommands.h"

namespace skin {

int CommandIndex(WStringView name) {
    for (int i = 0; i < kCommandCount; ++i)
        if (EqualsNoCase(name, kCommandNames[static_cast<std::size_t>(i)])) return i;
    return -1;
}

}  // namespace skin
