/*
 * Reads the wave fields of one compressor media type it owns. Each getter falls back to a fixed
 * sentinel when the type is null or holds no wave format. The type and its format block are freed
 * on destruction.
 */
#include "media/convert/CAudioFormat.h"

CAudioFormat::~CAudioFormat() {
    if (m_pMediaType) DeleteMediaType(m_pMediaType);
}

namespace {
// A null type yields no format; otherwise WaveFormatOf decides, and an empty result sends every
// getter to its sentinel.
std::optional<WAVEFORMATEX> Wave(const AM_MEDIA_TYPE* mt) {
    if (!mt) return std::nullopt;
    return WaveFormatOf(*mt);
}
}  // namespace

std::uint16_t CAudioFormat::GetFormatTag() const {
    auto w = Wave(m_pMediaType);
    return w ? w->wFormatTag : 0xFFFF;
}
std::uint16_t CAudioFormat::GetChannels() const {
    auto w = Wave(m_pMediaType);
    return w ? w->nChannels : 0xFFFF;
}
long CAudioFormat::GetSamplesPerSec() const {
    auto w = Wave(m_pMediaType);
    return w ? long(w->nSamplesPerSec) : -1;
}
long CAudioFormat::GetAvgBytesPerSec() const {
    auto w = Wave(m_pMediaType);
    return w ? long(w->nAvgBytesPerSec) : -1;
}
std::uint16_t CAudioFormat::GetBitsPerSample() const {
    auto w = Wave(m_pMediaType);
    return w ? w->wBitsPerSample : 0xFFFF;
}
