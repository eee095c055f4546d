// Real ALSA without a sound card: an ALSA configuration whose "default" PCM
// plays into a raw file (the "file" plugin over the "null" device) and
// captures from another raw file (the "file" plugin's infile). Creating one
// points ALSA_CONFIG_PATH at the system alsa.conf plus this configuration and
// makes ALSA read its configuration again; the destructor restores the old
// environment. One per test at a time (the environment is process-wide).
//
//     AlsaFileDevice alsa(tmp_.Path());
//     alsa.SetCaptureData(tone);          // what capture from "default" reads
//     ... play through "default" ...
//     auto played = alsa.Played();        // raw bytes the device received
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AlsaFileDevice {
public:
    explicit AlsaFileDevice(const std::string& dir);
    ~AlsaFileDevice();
    AlsaFileDevice(const AlsaFileDevice&) = delete;
    AlsaFileDevice& operator=(const AlsaFileDevice&) = delete;

    void SetCaptureData(const std::vector<std::uint8_t>& bytes) const;
    std::vector<std::uint8_t> Played() const;
    // Empties the played file.
    void ClearPlayed() const;

    const std::string& PlayedPath() const { return played_; }
    const std::string& CapturePath() const { return capture_; }
    const std::string& ConfigPath() const { return config_; }

private:
    std::string config_;
    std::string played_;
    std::string capture_;
    std::optional<std::string> oldPath_;
};

// A 16-bit PCM sine (amplitude 0.5) of the given rate, channels and length.
std::vector<std::uint8_t> MakeToneS16(unsigned rate, unsigned channels, double frequency, double seconds);
// Frequency of the strongest sine in 16-bit PCM (channel 0), by counting
// zero crossings; 0 for silence.
double MeasureFrequencyS16(const std::vector<std::uint8_t>& pcm, unsigned rate, unsigned channels);
