/*
 * Checks a received datagram against its own header and returns the header with a view of the
 * payload, so no bytes are copied. The view stays valid only as long as the received buffer does.
 */
#include "filters/common/CastDatagram.h"

std::optional<CastDatagram> AcceptCastDatagram(std::span<const std::uint8_t> received, std::uint16_t magic,
                                               std::size_t capacity) {
    auto header = CastPacketHeader::ReadFrom(received);
    if (!header || header->magic != magic || header->payloadLength < 0) return std::nullopt;
    const auto length = static_cast<std::size_t>(header->payloadLength);
    // ReadFrom succeeded, so at least 40 bytes arrived and the subtraction cannot wrap; 100
    // received bytes allow payloadLength up to 60.
    if (length > received.size() - CastPacketHeader::kSize || length > capacity) return std::nullopt;
    return CastDatagram{*header, received.subspan(CastPacketHeader::kSize, length)};
}
