// One ALSA PCM stream opened for playback or capture in a PCM format, with
// waits that end after a time-out so callers can look at their stop flags.
// The play cursor of a playback stream is frames written minus the frames
// still queued in the device.
#pragma once
#include <alsa/asoundlib.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/dshow/MediaFormats.h"

namespace sound {

enum class PcmDirection { Playback, Capture };

class AlsaPcm {
public:
    ~AlsaPcm();
    AlsaPcm(const AlsaPcm&) = delete;
    AlsaPcm& operator=(const AlsaPcm&) = delete;

    // Opens the device ("default", "plughw:0,0", ...) in the format with a
    // ring of about bufferFrames frames in periods of periodFrames. nullptr
    // with *error set ("device busy", "no such device", ...) on failure.
    static std::unique_ptr<AlsaPcm> Open(const std::string& device, PcmDirection direction, const WAVEFORMATEX& wfx,
                                         unsigned long bufferFrames, unsigned long periodFrames, std::string* error);
    // True when the device can be opened in that direction at all.
    static bool CanOpen(const std::string& device, PcmDirection direction);

    // Writes up to the whole span (a multiple of the frame size), waiting at
    // most timeoutMs for room. Bytes written (0 after a time-out), -1 on an
    // error that recovery could not mend.
    long Write(std::span<const std::uint8_t> bytes, int timeoutMs);
    // Reads what is available up to the span's size, waiting at most timeoutMs.
    long Read(std::span<std::uint8_t> bytes, int timeoutMs);
    // Frames written but not played yet (playback); 0 when unknown.
    long QueuedFrames();
    // Frames the device has played since Open (written minus queued).
    std::uint64_t PlayedFrames();
    std::uint64_t WrittenFrames() const { return written_; }
    // Starts the stream (playback starts on its own once a period is queued,
    // capture at the first read); true when it runs or ran already.
    bool Start();
    // Drops what is queued and makes the stream ready again.
    void Drop();

    unsigned long BufferFrames() const { return bufferFrames_; }
    unsigned long PeriodFrames() const { return periodFrames_; }
    unsigned FrameBytes() const { return frameBytes_; }
    unsigned Rate() const { return rate_; }

private:
    AlsaPcm() = default;
    bool Recover(int err);

    snd_pcm_t* pcm_ = nullptr;
    PcmDirection direction_ = PcmDirection::Playback;
    unsigned long bufferFrames_ = 0;
    unsigned long periodFrames_ = 0;
    unsigned frameBytes_ = 0;
    unsigned rate_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t maxPlayed_ = 0;
};

// The ALSA sample format of a WAVEFORMATEX (PCM 8/16/24/32 bit, float 32); SND_PCM_FORMAT_UNKNOWN otherwise.
snd_pcm_format_t AlsaFormatOf(const WAVEFORMATEX& wfx);

}  // namespace sound
