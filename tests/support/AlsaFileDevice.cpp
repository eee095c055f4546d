/*
 * Builds a throwaway ALSA setup for tests. The constructor empties the played and capture files
 * and writes a configuration whose default PCM pairs two file plugins over the null device. It
 * then points ALSA_CONFIG_PATH at the system alsa.conf followed by that configuration. While code
 * under test opens default, SetCaptureData, Played and ClearPlayed rewrite or read those raw
 * files. Both constructor and destructor drop ALSA's cached global configuration so that the next
 * open reads the files again.
 */
#include "support/AlsaFileDevice.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>

AlsaFileDevice::AlsaFileDevice(const std::string& dir)
    : config_(dir + "/asound-test.conf"), played_(dir + "/alsa-played.raw"), capture_(dir + "/alsa-capture.raw") {
    // The value is saved before setenv overwrites it, so the destructor can tell a previously
    // unset variable, which it unsets again, from one it must restore.
    if (const char* old = std::getenv("ALSA_CONFIG_PATH")) oldPath_ = old;
    // Both files exist and are empty before ALSA opens them, so capture yields no data until
    // SetCaptureData fills it.
    std::ofstream(capture_, std::ios::binary | std::ios::trunc);
    std::ofstream(played_, std::ios::binary | std::ios::trunc);
    std::ofstream conf(config_, std::ios::trunc);
    conf << "pcm.!default {\n"
            "  type asym\n"
            "  playback.pcm { type file slave.pcm \"null\" file \"" << played_ << "\" format \"raw\" }\n"
            "  capture.pcm { type file slave.pcm \"null\" file \"/dev/null\" infile \"" << capture_ << "\" format \"raw\" }\n"
            "}\n";
    conf.close();
    // The system alsa.conf comes first so its standard definitions, including the null PCM, load
    // before this file replaces default with pcm.!default.
    const std::string path = "/usr/share/alsa/alsa.conf:" + config_;
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    // Freeing ALSA's cached global configuration makes the next open parse the new path.
    snd_config_update_free_global();
}

AlsaFileDevice::~AlsaFileDevice() {
    if (oldPath_) setenv("ALSA_CONFIG_PATH", oldPath_->c_str(), 1);
    else unsetenv("ALSA_CONFIG_PATH");
    snd_config_update_free_global();
}

void AlsaFileDevice::SetCaptureData(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream f(capture_, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> AlsaFileDevice::Played() const {
    std::ifstream f(played_, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void AlsaFileDevice::ClearPlayed() const { std::ofstream(played_, std::ios::binary | std::ios::trunc); }

// Every channel of a frame gets the same little-endian sample, and 16383 is half of full scale.
// Example: rate 8000, 0.5 s and 2 channels give 4000 frames and 16000 bytes.
std::vector<std::uint8_t> MakeToneS16(unsigned rate, unsigned channels, double frequency, double seconds) {
    const auto frames = static_cast<std::size_t>(std::llround(rate * seconds));
    std::vector<std::uint8_t> out(frames * channels * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(16383.0 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate)));
        for (unsigned c = 0; c < channels; ++c) {
            out[(i * channels + c) * 2] = static_cast<std::uint8_t>(v & 0xFF);
            out[(i * channels + c) * 2 + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        }
    }
    return out;
}

// Only channel 0 is read. Samples within ±200 are skipped so that noise near zero adds no
// crossings. N rising crossings span N-1 periods; 11 crossings over 100 frames at 8000 Hz give
// 10*8000/100 = 800 Hz.
double MeasureFrequencyS16(const std::vector<std::uint8_t>& pcm, unsigned rate, unsigned channels) {
    const std::size_t frames = pcm.size() / (2 * channels);
    std::size_t crossings = 0, first = 0, last = 0;
    int prev = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(pcm[i * channels * 2] | pcm[i * channels * 2 + 1] << 8);
        const int sign = v > 200 ? 1 : (v < -200 ? -1 : 0);
        if (sign == 0) continue;
        if (prev < 0 && sign > 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
        prev = sign;
    }
    // Fewer than two rising crossings leave no full period to measure, so silence reads as 0.
    if (crossings < 2) return 0.0;
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}
