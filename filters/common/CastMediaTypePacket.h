// The 1024-byte datagram by which the channel-numbered senders announce the
// media type of their stream:
//
// Offset  Width     Field
//  0      u16       magic CAST_MAGIC_MEDIATYPE (0x3189)
//  2      72        AM_MEDIA_TYPE image (pointer fields 0; cbFormat at offset 66)
//  74     cbFormat  format block
//  516    u32       typeLength = cbFormat + 72
//  520    504       unused (sent as 0, ignored on receipt)
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "filters/common/CastPacketHeader.h"
#include "platform/dshow/MediaType.h"

inline constexpr std::size_t kCastMediaTypePacketSize = 1024;
inline constexpr std::size_t kCastMediaTypeOffset = 2;
inline constexpr std::size_t kCastMediaTypeFormatOffset = 74;
inline constexpr std::size_t kCastMediaTypeLengthOffset = 516;
// The format block must end before the typeLength field.
inline constexpr std::size_t kCastMediaTypeMaxFormat = kCastMediaTypeLengthOffset - kCastMediaTypeFormatOffset;  // 442

using CastMediaTypePacket = std::array<std::uint8_t, kCastMediaTypePacketSize>;

// The packet for a media type; nothing when its format block is longer than
// 442 bytes (it would overrun the typeLength field, so such a type is not
// announced at all).
std::optional<CastMediaTypePacket> MakeCastMediaTypePacket(const AM_MEDIA_TYPE& mt);

// The media type of a received packet; nothing unless the magic is right,
// the image was received whole, cbFormat is at most 442 and its format bytes
// were received.
std::optional<CMediaType> ReadCastMediaTypePacket(std::span<const std::uint8_t> received);
