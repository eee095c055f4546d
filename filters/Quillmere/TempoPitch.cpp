/*
 * Converts interleaved little-endian 16-bit PCM to floats for a SoundTouch pipeline and back.
 * SetFormat configures the pipeline and empties it. Put feeds whole frames, and Receive drains
 * processed frames in as many rounds as the output has room for. Flush makes the frames still held
 * available to Receive, while Clear discards them. m_scratch is the one conversion buffer that Put
 * and Receive share, and the lock keeps the two from overlapping.
 */
#include "filters/Quillmere/TempoPitch.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>

TempoPitch::TempoPitch() : m_soundTouch(std::make_unique<soundtouch::SoundTouch>()) {}

TempoPitch::~TempoPitch() = default;

void TempoPitch::SetFormat(int sampleRate, int channels) {
    std::lock_guard lock(m_lock);
    m_nSampleRate = sampleRate;
    m_nChannels = channels;
    // A rate of 0 or another channel count is still stored; Put, Receive and Flush then do
    // nothing, since each checks m_nChannels.
    if (sampleRate > 0 && (channels == 1 || channels == 2)) {
        m_soundTouch->setSampleRate(static_cast<unsigned>(sampleRate));
        m_soundTouch->setChannels(static_cast<unsigned>(channels));
    }
    m_soundTouch->clear();
}

void TempoPitch::SetTempo(float tempo) {
    std::lock_guard lock(m_lock);
    m_fTempo = tempo;
    m_soundTouch->setTempo(tempo);
}

void TempoPitch::SetPitch(float pitch) {
    std::lock_guard lock(m_lock);
    m_fPitch = pitch;
    m_soundTouch->setPitch(pitch);
}

float TempoPitch::Tempo() const {
    std::lock_guard lock(m_lock);
    return m_fTempo;
}

float TempoPitch::Pitch() const {
    std::lock_guard lock(m_lock);
    return m_fPitch;
}

bool TempoPitch::Active() const {
    std::lock_guard lock(m_lock);
    return m_fTempo != 1.0f || m_fPitch != 1.0f;
}

void TempoPitch::Put(std::span<const std::uint8_t> input) {
    std::lock_guard lock(m_lock);
    if (m_nChannels != 1 && m_nChannels != 2) return;
    const std::size_t frameBytes = static_cast<std::size_t>(m_nChannels) * 2;
    // The bytes of a partial trailing frame are dropped: 10 stereo bytes give 2 frames, and the
    // last 2 bytes are ignored.
    const std::size_t frames = input.size() / frameBytes;
    if (frames == 0) return;
    m_scratch.resize(frames * m_nChannels);
    for (std::size_t i = 0; i < m_scratch.size(); ++i) {
        const auto s = static_cast<std::int16_t>(input[2 * i] | input[2 * i + 1] << 8);
        // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
        m_scratch[i] = static_cast<float>(s) / 32768.0f;
    }
    m_soundTouch->putSamples(m_scratch.data(), static_cast<unsigned>(frames));
}

std::size_t TempoPitch::Receive(std::span<std::uint8_t> out) {
    std::lock_guard lock(m_lock);
    if (m_nChannels != 1 && m_nChannels != 2) return 0;
    const std::size_t frameBytes = static_cast<std::size_t>(m_nChannels) * 2;
    std::size_t done = 0;
    while (out.size() - done >= frameBytes) {
        const std::size_t room = (out.size() - done) / frameBytes;
        m_scratch.resize(room * m_nChannels);
        const unsigned got = m_soundTouch->receiveSamples(m_scratch.data(), static_cast<unsigned>(room));
        // Zero frames means the pipeline has nothing ready; otherwise the loop repeats until less
        // than one frame of room is left.
        if (got == 0) break;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) * m_nChannels; ++i) {
            // Rounded to nearest, half away from zero, within the 16-bit range.
            const float f = std::clamp(m_scratch[i], -1.0f, 1.0f) * 32767.0f;
            // For example, 0.5 gives 16383.5, which rounds to 16384; -1.0 gives -32767.5, which
            // the cast truncates to -32767.
            const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(f + (f >= 0.0f ? 0.5f : -0.5f)));
            out[done + 2 * i] = static_cast<std::uint8_t>(s & 0xFF);
            out[done + 2 * i + 1] = static_cast<std::uint8_t>(s >> 8);
        }
        done += static_cast<std::size_t>(got) * frameBytes;
    }
    return done;
}

void TempoPitch::Flush() {
    std::lock_guard lock(m_lock);
    if (m_nChannels == 1 || m_nChannels == 2) m_soundTouch->flush();
}

void TempoPitch::Clear() {
    std::lock_guard lock(m_lock);
    m_soundTouch->clear();
}
