// The 40-byte header at the start of every media cast datagram; the payload
// (the whole sample or one piece of it) follows at offset 40.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

inline constexpr std::uint16_t CAST_MAGIC_AUDIO = 0x3131;
inline constexpr std::uint16_t CAST_MAGIC_VIDEO = 0x3132;
inline constexpr std::uint16_t CAST_MAGIC_MEDIATYPE = 0x3189;

// Largest datagram (header and payload) a sender sends.
inline constexpr std::size_t kCastMaxDatagram = 64512;
// Receive buffer of every receiver: one datagram at a time.
inline constexpr std::size_t kCastReceiveBuffer = 65536;

// Offset  Width  Field
//  0      u16    magic
//  2      u16    reserved (0)
//  4      i32    sampleSize: the sender's sample buffer size (GetSize)
//  8      u8     sync
//  9      u8     preroll
// 10      u16    reserved (0)
// 12      i32    payloadLength
// 16      u8     discontinuity
// 17      3      reserved (0)
// 20      u32    sequence
// 24      i64    start (100-ns units)
// 32      i64    stop
struct CastPacketHeader {
    static constexpr std::size_t kSize = 40;

    std::uint16_t magic = 0;
    std::int32_t sampleSize = 0;
    bool sync = false;
    bool preroll = false;
    std::int32_t payloadLength = 0;
    bool discontinuity = false;
    std::uint32_t sequence = 0;
    std::int64_t start = 0;
    std::int64_t stop = 0;

    // Writes all 40 bytes, reserved bytes as 0.
    void WriteTo(std::span<std::uint8_t, kSize> out) const;
    // Reads the first 40 bytes; nothing when fewer were received.
    static std::optional<CastPacketHeader> ReadFrom(std::span<const std::uint8_t> in);

    friend bool operator==(const CastPacketHeader&, const CastPacketHeader&) = default;
};
