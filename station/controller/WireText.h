// Wide texts taken from class-room packets.
#pragma once
#include <cstddef>

#include "platform/base/Text.h"

// A wide text from the network: up to its first NUL and at most max characters.
inline WString Bounded(WStringView text, std::size_t max) {
    const auto nul = text.find(u'\0');
    if (nul != WStringView::npos) text = text.substr(0, nul);
    return WString(text.substr(0, max));
}
