// Tempo and pitch of interleaved 16-bit PCM on SoundTouch. Every call is
// serialised by the object's lock, so the settings may change from one
// thread while another processes.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

class TempoPitch {
public:
    TempoPitch();
    ~TempoPitch();
    TempoPitch(const TempoPitch&) = delete;
    TempoPitch& operator=(const TempoPitch&) = delete;

    // Sets the format and drops what the pipeline held. Channels 1 or 2.
    void SetFormat(int sampleRate, int channels);
    void SetTempo(float tempo);
    void SetPitch(float pitch);
    float Tempo() const;
    float Pitch() const;
    // True when tempo or pitch differs from 1.0.
    bool Active() const;

    // Puts the whole frames of input in.
    void Put(std::span<const std::uint8_t> input);
    // Takes processed frames into out (whole frames, as many as fit); returns bytes.
    std::size_t Receive(std::span<std::uint8_t> out);
    // Pushes the pipeline's last frames through, to be taken with Receive.
    void Flush();
    // Drops what the pipeline holds.
    void Clear();

private:
    mutable std::mutex m_lock;
    std::unique_ptr<soundtouch::SoundTouch> m_soundTouch;
    std::vector<float> m_scratch;
    int m_nChannels = 0;
    int m_nSampleRate = 0;
    float m_fTempo = 1.0f;
    float m_fPitch = 1.0f;
};
