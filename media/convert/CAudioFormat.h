// One output format an audio compressor offers: the media type its pin gave
// through IAMStreamConfig, owned (freed with its format block).
#pragma once
#include <cstdint>

#include "platform/dshow/MediaType.h"

class CAudioFormat {
public:
    // Takes ownership of a media type made by GetStreamCaps (null allowed).
    explicit CAudioFormat(AM_MEDIA_TYPE* mediaType) : m_pMediaType(mediaType) {}
    ~CAudioFormat();
    CAudioFormat(const CAudioFormat&) = delete;
    CAudioFormat& operator=(const CAudioFormat&) = delete;

    const AM_MEDIA_TYPE* MediaType() const { return m_pMediaType; }
    // The WAVEFORMATEX fields; 0xFFFF (16-bit fields) or -1 without a wave format.
    std::uint16_t GetFormatTag() const;
    std::uint16_t GetChannels() const;
    long GetSamplesPerSec() const;
    long GetAvgBytesPerSec() const;
    std::uint16_t GetBitsPerSample() const;

private:
    AM_MEDIA_TYPE* m_pMediaType;
};
