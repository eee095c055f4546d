// The record the outside-library stand-ins keep of the calls they get: one
// line per call, "<library> <entry> [arguments]", appended to the file named
// by LX_OUTSIDE_LOG when it is set, else written to stderr when LX_DEBUG
// names "outside" (or "all"). Lines from several processes do not mix: each
// is one append.
#pragma once
#include <string_view>

#define LX_OUTSIDE_EXPORT extern "C" __attribute__((visibility("default")))

namespace outside {

void LogCall(std::string_view library, std::string_view entry, std::string_view arguments = {});

}  // namespace outside
