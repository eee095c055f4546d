/*
 * Reads the three distribution tunings from the Setting section and forces each into its range.
 */
#include "tools/filetransfer/TransferSettings.h"

#include <algorithm>

#include "platform/ini/Profile.h"

TransferSettings TransferSettings::Clamped(int packSizeKb, int transCount, int perSleepMs) {
    TransferSettings s;
    // 0 becomes 1 and 64 becomes 32, so PacketSize stays between 1024 and 32768 bytes.
    s.packSizeKb = std::clamp(packSizeKb, 1, 32);
    s.transCount = std::clamp(transCount, 1, 40);
    s.perSleepMs = std::clamp(perSleepMs, 1, 40);
    return s;
}

TransferSettings TransferSettings::Read(const std::string& dllIni) {
    return Clamped(ini::ReadInt(dllIni, u"Setting", u"TransPackSize", 8), ini::ReadInt(dllIni, u"Setting", u"TransCount", 3),
                   ini::ReadInt(dllIni, u"Setting", u"TransPerSleep", 10));
}
