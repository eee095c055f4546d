// The PCM format presets: index = rate index x 4 + layout; rate index 0 to 3 =
// 8000, 11025, 22050, 44100 Hz; layout 0 = 8-bit mono, 1 = 16-bit mono,
// 2 = 8-bit stereo, 3 = 16-bit stereo.
#pragma once
#include <optional>

#include "platform/dshow/MediaFormats.h"

inline constexpr int kPcmPresetCount = 16;

// The PCM format of a preset; nullopt for an index outside 0..15.
std::optional<WAVEFORMATEX> PcmPresetFormat(int index);
// The preset of a format, computed from its rate (11025 -> 1, 22050 -> 2,
// 44100 -> 3, any other rate -> 0), channels (+2 for two) and width (+1 when
// not 8-bit); a format with neither one nor two channels gives the rate part alone.
int PcmPresetIndex(const WAVEFORMATEX& wfx);
