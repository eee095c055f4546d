// Waits for a condition with a generous deadline: the one way tests wait for
// another thread, a device or a process (CI runs on a busy machine).
#pragma once
#include <chrono>
#include <thread>

namespace testwait {

// Checks done() until it holds or the deadline passes; true when it held.
template <typename Done>
bool WaitUntil(Done&& done, std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace testwait
