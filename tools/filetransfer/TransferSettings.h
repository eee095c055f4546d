// The distribution's tuning from section Setting of dll.ini, clamped to
// their bounds as they are read.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

struct TransferSettings {
    int packSizeKb = 8;  // TransPackSize, 1..32: data packet size in KB
    int transCount = 3;  // TransCount, 1..40: create-file passes before the prompt
    int perSleepMs = 10; // TransPerSleep, 1..40: pause after each batch of FT_NEWFILE

    std::uint32_t PacketSize() const { return static_cast<std::uint32_t>(packSizeKb) * 1024; }

    // The three values read from the settings file (defaults when missing).
    static TransferSettings Read(const std::string& dllIni);
    // The same three values clamped.
    static TransferSettings Clamped(int packSizeKb, int transCount, int perSleepMs);
};
