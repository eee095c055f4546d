// Media fixtures written by the tests themselves with FFmpeg: a sine tone
// (and a test picture: the top quarter grey, below it the left half dark
// and the right half bright) in any container and codec FFmpeg can write.
#pragma once
#include <string>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct FixtureSpec {
    const char* container = "wav";         // FFmpeg muxer name
    AVCodecID audio = AV_CODEC_ID_PCM_S16LE;  // AV_CODEC_ID_NONE: no audio
    AVCodecID video = AV_CODEC_ID_NONE;       // AV_CODEC_ID_NONE: no video
    int sampleRate = 44100;
    int channels = 2;
    double seconds = 4.0;
    double frequency = 440.0;
    int width = 160;
    int height = 120;
    int fps = 25;
};

// True when the file was written; *error says why not.
bool WriteMediaFixture(const std::string& path, const FixtureSpec& spec, std::string* error);
