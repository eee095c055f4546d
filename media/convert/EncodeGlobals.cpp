/*
 * Defines the shared conversion values, starting at 22,050 Hz and two channels.
 */
#include "media/convert/EncodeGlobals.h"

#include "platform/media/AsfProfiles.h"

std::atomic<std::uint16_t> g_nLastWavRate{22050};
std::atomic<std::uint16_t> g_nLastWavChannels{2};
const std::uint32_t g_dwWmProfileVersion = WMT_VER_8_0;
