/*
 * Turns one received datagram into a delivery result. AcceptCastDatagram checks the magic and that
 * the payload fits the sample, and Flags copies the header flags into the result.
 */
#include "filters/Hathermoor/HathermoorDelivery.h"

#include <algorithm>

#include "filters/common/CastDatagram.h"

namespace {

CastDelivery Flags(const CastPacketHeader& h, std::size_t length) {
    CastDelivery d;
    d.deliver = true;
    d.length = length;
    d.sync = h.sync;
    d.preroll = h.preroll;
    d.discontinuity = h.discontinuity;
    return d;
}

}  // namespace

CastDelivery DeliverAudioDatagram(std::span<const std::uint8_t> received, std::span<std::uint8_t> sample,
                                  std::uint32_t& lastSequence) {
    auto datagram = AcceptCastDatagram(received, CAST_MAGIC_AUDIO, sample.size());
    if (!datagram) return {};
    const auto payload = datagram->payload;
    // Signed 32-bit difference: numbering that wraps past 0xFFFFFFFF counts on.
    const auto gap = static_cast<std::int32_t>(datagram->header.sequence - lastSequence);
    lastSequence = datagram->header.sequence;

    std::size_t copies = 1;
    // Example: a 16384-byte sample with a 4000-byte payload and gap 3 needs 12000 < 16384, so
    // three copies are made. With a 6000-byte payload, 18000 is too big and one copy is made.
    if (gap >= 2 && gap <= 4 && static_cast<std::size_t>(gap) * payload.size() < sample.size())
        copies = static_cast<std::size_t>(gap);
    // Each copy follows the previous one, and the length reported is copies times the payload
    // size.
    for (std::size_t i = 0; i < copies; ++i)
        std::copy(payload.begin(), payload.end(), sample.begin() + static_cast<std::ptrdiff_t>(i * payload.size()));
    return Flags(datagram->header, copies * payload.size());
}

CastDelivery DeliverCastPayload(std::span<const std::uint8_t> received, std::span<std::uint8_t> sample,
                                std::uint16_t magic) {
    auto datagram = AcceptCastDatagram(received, magic, sample.size());
    if (!datagram) return {};
    std::copy(datagram->payload.begin(), datagram->payload.end(), sample.begin());
    return Flags(datagram->header, datagram->payload.size());
}

CastDelivery DeliverVideoDatagram(std::span<const std::uint8_t> received, std::span<std::uint8_t> sample,
                                  bool& syncSeen) {
    auto datagram = AcceptCastDatagram(received, CAST_MAGIC_VIDEO, sample.size());
    if (!datagram) return {};
    // The flag is set before the check, so the first sync datagram is delivered itself. The flag
    // is never cleared here.
    if (datagram->header.sync) syncSeen = true;
    if (!syncSeen) return {};
    std::copy(datagram->payload.begin(), datagram->payload.end(), sample.begin());
    return Flags(datagram->header, datagram->payload.size());
}
