// Diagnostic traces: stderr with a category, off by default. Enable with
// LX_DEBUG=all or LX_DEBUG=cat1,cat2.
#pragma once
#include <string_view>

bool DebugEnabled(std::string_view category);
void DebugLog(std::string_view category, std::string_view message);
void DebugLogf(const char* category, const char* format, ...) __attribute__((format(printf, 2, 3)));
