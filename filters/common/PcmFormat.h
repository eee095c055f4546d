// The PCM format of an audio media type, for the audio filters: the type's
// WAVEFORMATEX when it is MEDIATYPE_Audio with FORMAT_WaveFormatEx, a format
// block of at least 16 bytes and format tag 1.
#pragma once
#include <optional>

#include "platform/dshow/MediaFormats.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/MediaType.h"

inline std::optional<WAVEFORMATEX> PcmFormatOf(const CMediaType* mt) {
    if (!mt || *mt->Type() != MEDIATYPE_Audio || *mt->FormatType() != FORMAT_WaveFormatEx) return std::nullopt;
    auto wfx = WaveFormatFromBlock(FormatBytes(*mt));
    if (!wfx || wfx->wFormatTag != WAVE_FORMAT_PCM) return std::nullopt;
    return wfx;
}

// PCM of 8 or 16 bits per sample with a usable frame size.
inline std::optional<WAVEFORMATEX> Pcm8Or16FormatOf(const CMediaType* mt) {
    auto wfx = PcmFormatOf(mt);
    if (!wfx || (wfx->wBitsPerSample != 8 && wfx->wBitsPerSample != 16) || wfx->nChannels == 0 ||
        wfx->nBlockAlign == 0)
        return std::nullopt;
    return wfx;
}
