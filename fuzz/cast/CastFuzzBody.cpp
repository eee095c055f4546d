/*
 * Feeds one fuzz input to a receiving pin's delivery function, then judges the result against
 * AcceptCastDatagram on the same bytes. A refused datagram must leave the sample and the pin state
 * as they were. An accepted one must be delivered as up to four whole copies of its payload, or,
 * for video, refused only while no key frame has been seen.
 */
#include "CastFuzzBody.h"

#include <algorithm>
#include <memory>

#include "filters/Hathermoor/HathermoorDelivery.h"
#include "filters/common/CastDatagram.h"

namespace castfuzz {

namespace {

// Every sample byte starts as this value, so any byte the delivery wrote shows up.
constexpr std::uint8_t kSentinel = 0xEE;
// (data[0] >> 1) % 8 picks the size: a first byte of 0x0B picks index 5 (4096) and, being odd, a
// video pin.
constexpr std::size_t kSampleSizes[] = {0, 1, 39, 40, 1764, 4096, 16384, 65536};

}  // namespace

bool RunOne(std::span<const std::uint8_t> data) {
    if (data.size() < 3) return true;
    const bool video = data[0] & 1;
    const std::size_t sampleSize = kSampleSizes[(data[0] >> 1) % std::size(kSampleSizes)];
    const std::uint32_t startSequence = data[1];
    bool syncSeen = data[2] & 1;
    const auto received = data.subspan(3);

    auto sampleBuffer = std::make_unique<std::uint8_t[]>(sampleSize + 1);  // +1: never 0 bytes
    std::span<std::uint8_t> sample(sampleBuffer.get(), sampleSize);
    std::fill(sample.begin(), sample.end(), kSentinel);

    std::uint32_t lastSequence = startSequence;
    const bool syncBefore = syncSeen;
    const CastDelivery d = video ? DeliverVideoDatagram(received, sample, syncSeen)
                                 : DeliverAudioDatagram(received, sample, lastSequence);

    const auto accepted = AcceptCastDatagram(received, video ? CAST_MAGIC_VIDEO : CAST_MAGIC_AUDIO, sampleSize);
    if (!accepted) {
        // A refused datagram delivers nothing and changes nothing.
        if (d.deliver || lastSequence != startSequence || syncSeen != syncBefore) return false;
        return std::all_of(sample.begin(), sample.end(), [](std::uint8_t b) { return b == kSentinel; });
    }
    if (d.deliver) {
        if (d.length > sampleSize) return false;
        const std::size_t payload = accepted->payload.size();
        // With a 100-byte payload, lengths 100, 200, 300 and 400 pass and 500 (five copies) fails.
        // An empty payload allows only length 0.
        const bool wholeCopies = payload == 0 ? d.length == 0 : (d.length % payload == 0 && d.length / payload <= 4);
        if (!wholeCopies) return false;
        // Repeats must end short of sampleSize: with a 1764-byte sample and a 441-byte payload,
        // 1323 passes and 1764 fails.
        if (payload > 0 && d.length > payload && d.length >= sampleSize) return false;  // repeats stay below the sample size
        // Compares each copy in turn at offsets 0, payload, 2 * payload and so on.
        for (std::size_t at = 0; at < d.length; at += payload)
            if (!std::equal(accepted->payload.begin(), accepted->payload.end(), sample.begin() + static_cast<std::ptrdiff_t>(at)))
                return false;
    } else if (!video || syncSeen) {
        return false;  // only a video pin waiting for its key frame refuses an accepted datagram
    }
    return true;
}

}  // namespace castfuzz
