/*
 * Decides from LX_DEBUG which trace categories are on and writes each enabled trace as one
 * "[category] message" line to stderr, under a mutex so lines from several threads do not
 * interleave.
 */
#include "DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {
std::mutex g_mutex;
}

bool DebugEnabled(std::string_view category) {
    // LX_DEBUG is read once, on the first call; changing it later has no effect.
    static const std::string setting = [] {
        const char* v = std::getenv("LX_DEBUG");
        return std::string(v ? v : "");
    }();
    if (setting.empty()) return false;
    // "1" behaves like "all"; any other item must equal the category exactly.
    if (setting == "all" || setting == "1") return true;
    std::size_t start = 0;
    while (start <= setting.size()) {
        std::size_t comma = setting.find(',', start);
        std::string_view item(setting.data() + start, (comma == std::string::npos ? setting.size() : comma) - start);
        if (item == category) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

void DebugLog(std::string_view category, std::string_view message) {
    if (!DebugEnabled(category)) return;
    std::lock_guard lock(g_mutex);
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(category.size()), category.data(),
                 static_cast<int>(message.size()), message.data());
}

void DebugLogf(const char* category, const char* format, ...) {
    if (!DebugEnabled(category)) return;
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    // Messages longer than 1023 bytes are cut short by vsnprintf.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    DebugLog(category, buf);
}
