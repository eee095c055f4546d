// A looping sound buffer in the manner of a sound card's secondary buffer:
// a ring of bytes in one PCM format that the device plays round and round
// while it plays. A writer locks a stretch (one or two regions when it wraps),
// fills it, and unlocks it; what it wrote is heard once the play cursor gets
// there. The write cursor is the point ahead of the play cursor up to which
// the device has already taken the sound: bytes before it are too late to change.
//
// Lock hands out a private copy of the stretch; Unlock stores it back. So a
// writer never touches bytes the device thread is reading.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/MediaFormats.h"

namespace sound {

struct LockedRegions {
    std::uint8_t* p1 = nullptr;
    std::uint32_t n1 = 0;
    std::uint8_t* p2 = nullptr;  // the part after the wrap, or null
    std::uint32_t n2 = 0;
};

class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;

    virtual WAVEFORMATEX Format() const = 0;
    virtual std::uint32_t Size() const = 0;
    // Locks bytes from offset (wrapping at the end); bytes 0 or above the size locks the whole buffer.
    virtual bool Lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions* regions) = 0;
    // Stores the regions of the last Lock back into the ring.
    virtual bool Unlock(const LockedRegions& regions) = 0;
    virtual bool GetPositions(std::uint32_t* play, std::uint32_t* write) = 0;
    // Moves the play cursor (and what the device had taken) to offset.
    virtual bool SetPosition(std::uint32_t offset) = 0;
    // Starts playing round and round from the play cursor.
    virtual bool PlayLooping() = 0;
    virtual bool Stop() = 0;
    // Hundredths of a decibel, -10000 (silent) to 0.
    virtual bool SetVolume(long hundredthsDb) = 0;
    // -10000 (left only) to 10000 (right only).
    virtual bool SetPan(long pan) = 0;
    virtual bool IsPlaying() const = 0;
};

// Makes the buffer of a stream player: (format, bytes) -> buffer or null.
using SoundBufferFactory = std::function<std::unique_ptr<SoundBuffer>(const WAVEFORMATEX& wfx, std::uint32_t bytes)>;

// A buffer played by an ALSA playback device (the default device of the
// settings when device is empty); null with *error set when the device
// cannot be opened in the format.
std::unique_ptr<SoundBuffer> CreateAlsaSoundBuffer(const std::string& device, const WAVEFORMATEX& wfx, std::uint32_t bytes,
                                                   std::string* error = nullptr);

// Applies volume and pan (hundredths of a decibel) to PCM bytes in place.
void ApplyVolumeAndPan(std::uint8_t* data, std::size_t bytes, const WAVEFORMATEX& wfx, long volume, long pan);

}  // namespace sound
