// Reads a media file back with FFmpeg for checks: its container, streams
// and the first audio stream decoded to interleaved 16-bit samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct DecodedStream {
    std::string type;   // "audio", "video", ...
    std::string codec;  // FFmpeg codec name
    double seconds = 0;
    int sampleRate = 0;
    int channels = 0;
    int width = 0;
    int height = 0;
};

struct DecodedMedia {
    bool ok = false;
    std::string container;  // FFmpeg format name
    double seconds = 0;     // container duration
    std::vector<DecodedStream> streams;
    // First audio stream, decoded.
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // interleaved
    double AudioSeconds() const {
        return channels && sampleRate ? double(samples.size()) / channels / sampleRate : 0.0;
    }
    int CountOf(const std::string& type) const;
};

DecodedMedia DecodeMedia(const std::string& path, bool decodeAudio = true);

// Frequency of the strongest tone in one channel, by counting rising zero
// crossings over the samples (skip trims the start).
double ToneFrequency(const DecodedMedia& media, int channel, double skipSeconds = 0.05);
// Root mean square of one channel, 0..1 of full scale.
double ChannelRms(const DecodedMedia& media, int channel, double fromSeconds = 0, double toSeconds = 1e9);

}  // namespace fixtures
