// Where media cast datagrams go. The group-and-port filters send media to
// group:(port + 4000) and keep a second, silent sender on group:(port + 2000);
// the channel-numbered filters use four fixed groups per channel 1..250.
#pragma once
#include <cstdint>
#include <string>

inline constexpr int kCastDataPortOffset = 4000;
inline constexpr int kCastIdlePortOffset = 2000;

constexpr int CastDataPort(int basePort) { return basePort + kCastDataPortOffset; }
constexpr int CastIdlePort(int basePort) { return basePort + kCastIdlePortOffset; }

inline constexpr int kCastMinChannel = 1;
inline constexpr int kCastMaxChannel = 250;
inline constexpr int kCastDefaultChannel = 1;

// 0 or less gives 1, more than 250 gives 250.
constexpr int ClampCastChannel(int channel) {
    return channel < kCastMinChannel ? kCastMinChannel : channel > kCastMaxChannel ? kCastMaxChannel : channel;
}

enum class OldCastStream { AudioData, AudioType, VideoData, VideoType };

struct CastEndpoint {
    std::string group;  // dotted IPv4
    std::uint16_t port = 0;
    friend bool operator==(const CastEndpoint&, const CastEndpoint&) = default;
};

// "236.2.1.n":2361 audio data, "236.2.2.n":2362 audio type, "236.2.3.n":2363
// video data, "236.2.4.n":2364 video type, n the clamped channel.
CastEndpoint OldCastEndpoint(OldCastStream stream, int channel);
