// Media files the tests make themselves: tone WAVs written byte by byte and
// short AVI files encoded with FFmpeg (a moving test pattern and a tone).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct Tone {
    double frequency = 440.0;
    double amplitude = 0.5;  // of full scale
    bool left = true;        // stereo: which channels carry the tone
    bool right = true;
};

// Interleaved PCM samples of a sine tone (8 bits unsigned or 16 bits signed).
std::vector<std::uint8_t> TonePcm(int rate, int channels, int bits, double seconds, const Tone& tone = {});

// A WAV file of the tone. headerBytes 44 gives the plain 16-byte "fmt "
// chunk; 58 gives the 18-byte "fmt " chunk and a "fact" chunk, as the
// station's own recordings have.
std::string WriteToneWav(const std::string& path, int rate, int channels, int bits, double seconds,
                         const Tone& tone = {}, int headerBytes = 58);

struct AviSpec {
    double seconds = 1.0;
    bool video = true;
    bool audio = true;
    int fps = 10;
    int width = 64;
    int height = 48;
    int sampleRate = 22050;
    int channels = 2;
    double audioSeconds = -1;  // audio length when it differs from the video's
    const char* videoCodec = "msmpeg4";  // FFmpeg encoder name (msmpeg4 = MP43)
    bool pcmAudio = true;                // PCM, else MPEG Layer-3
    double toneHz = 440.0;
    int videoExtraBytes = 0;  // codec-private bytes stored behind the video's bitmap header
};

// Writes an AVI file; throws std::runtime_error when FFmpeg cannot.
void WriteTestAvi(const std::string& path, const AviSpec& spec);

}  // namespace fixtures
