// The 540-byte request for a broadcast or receiving graph that each player
// of a step record carries: sources, senders, receivers, ports and file.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/base/Text.h"

struct CastRequest {
    static constexpr std::size_t kSize = 540;
    static constexpr std::size_t kFileChars = 260;

    std::uint8_t captureAudio = 0;  // 0
    std::uint8_t captureVideo = 0;  // 1
    std::uint8_t playFile = 0;      // 2 play the media file named below
    std::uint8_t recvAudio = 0;     // 3 receive the sender's cast audio
    std::uint8_t recvVideo = 0;     // 4
    std::uint8_t recvFile = 0;      // 5 receive the sender's cast of a file
    std::uint8_t sendAudio = 0;     // 6 send audio to 236.2.1.N
    std::uint8_t sendVideo = 0;     // 7 send video to 236.2.2.N
    std::uint8_t grabAudio = 0;     // 8 grab audio into the recording buffer
    std::uint8_t noReencode = 0;    // 9 do not re-encode the video
    std::uint8_t captureToAvi = 0;  // 10
    std::int32_t audioPort = 0;     // 12
    std::int32_t videoPort = 0;     // 16
    // 20: the file name, kept whole (bytes after the terminator included).
    std::array<char16_t, kFileChars> file{};

    void SetFile(WStringView name) { CopyU16(file, name); }
    WString File() const { return U16FromArray(file); }

    void Write(std::span<std::uint8_t, kSize> out) const;
    static CastRequest Read(std::span<const std::uint8_t, kSize> in);

    bool operator==(const CastRequest&) const = default;
};
