/*
 * Serves the process-wide clock through an atomic pointer that falls back to one steady system
 * clock; a clock passed to Replace is not owned.
 */
#include "Clock.h"

#include <chrono>

namespace {
SteadyClock g_steady;
std::atomic<Clock*> g_current{nullptr};
}  // namespace

std::uint64_t SteadyClock::NowMs() const {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

Clock& Clock::Current() {
    Clock* c = g_current.load();
    return c ? *c : g_steady;
}

void Clock::Replace(Clock* clock) { g_current.store(clock); }

// Keeps the low 32 bits, so the count wraps every 2^32 ms.
std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(Clock::Current().NowMs()); }
