// Program-wide values of the conversions: the sample rate and channel count
// of the format chosen by the latest audio conversion (read by the MP3
// path), and the Windows Media system profile version the jobs ask for.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<std::uint16_t> g_nLastWavRate;      // 22050 at start
extern std::atomic<std::uint16_t> g_nLastWavChannels;  // 2 at start
extern const std::uint32_t g_dwWmProfileVersion;       // WMT_VER_8_0
