// What a receiving pin takes from a received media cast datagram: the
// header and the payload it announces, only when both are consistent with
// the bytes that actually arrived and fit the sample they go into.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "filters/common/CastPacketHeader.h"
#include "platform/base/HResult.h"

// A receiving pin's FillBuffer result: nothing arrived this time (a success
// code, so the streaming loop polls again instead of ending).
inline constexpr HRESULT S_CAST_NODATA = 0x08000008;

struct CastDatagram {
    CastPacketHeader header;
    std::span<const std::uint8_t> payload;  // header.payloadLength bytes behind the header
};

// The datagram when its magic is the expected one, the whole header arrived
// and 0 <= payloadLength <= received - 40 and <= capacity; else nothing.
std::optional<CastDatagram> AcceptCastDatagram(std::span<const std::uint8_t> received, std::uint16_t magic,
                                               std::size_t capacity);
