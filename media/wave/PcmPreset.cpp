/*
 * Maps between the sixteen PCM presets and WAVEFORMATEX: the index splits into a rate index (index
 * / 4) and a layout (index % 4), whose upper bit picks stereo and whose lower bit picks 16-bit.
 */
#include "media/wave/PcmPreset.h"

namespace {
constexpr DWORD kRates[4] = {8000, 11025, 22050, 44100};
}

std::optional<WAVEFORMATEX> PcmPresetFormat(int index) {
    if (index < 0 || index >= kPcmPresetCount) return std::nullopt;
    const int layout = index % 4;
    const WORD channels = layout >= 2 ? 2 : 1;
    const WORD bits = (layout % 2) ? 16 : 8;
    return MakePcmWaveFormat(kRates[index / 4], channels, bits);
}

int PcmPresetIndex(const WAVEFORMATEX& wfx) {
    int rate = 0;
    if (wfx.nSamplesPerSec == 11025) rate = 1;
    else if (wfx.nSamplesPerSec == 22050) rate = 2;
    else if (wfx.nSamplesPerSec == 44100) rate = 3;
    // Example: 22050 Hz, 16-bit stereo gives 2 x 4 + 2 + 1 = 11, and PcmPresetFormat(11) gives
    // that format back.
    int index = rate * 4;
    if (wfx.nChannels == 1 || wfx.nChannels == 2) {
        if (wfx.nChannels == 2) index += 2;
        if (wfx.wBitsPerSample != 8) index += 1;
    }
    return index;
}
