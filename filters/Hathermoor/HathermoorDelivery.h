// What a receiving pin makes of one received datagram: whether a sample is
// delivered, its length and flags, and its bytes. Pure functions over the
// received bytes and the sample buffer, so hostile datagrams can be tested
// and fuzzed without sockets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

struct CastDelivery {
    bool deliver = false;  // false: nothing for the sample (S_CAST_NODATA)
    std::size_t length = 0;
    bool sync = false;
    bool preroll = false;
    bool discontinuity = false;
};

// An audio datagram (magic 0x3131) whose payload fits the sample. A gap of
// 2, 3 or 4 in the sequence numbers after lastSequence hides the lost pieces
// by repeating the payload gap times when that stays strictly below the
// sample size. lastSequence takes the sequence of every accepted datagram.
CastDelivery DeliverAudioDatagram(std::span<const std::uint8_t> received, std::span<std::uint8_t> sample,
                                  std::uint32_t& lastSequence);

// A datagram with the given magic whose payload fits the sample, delivered
// once as it came (no repetition, the sequence ignored).
CastDelivery DeliverCastPayload(std::span<const std::uint8_t> received, std::span<std::uint8_t> sample,
                                std::uint16_t magic);

// A video datagram (magic 0x3132) whose payload fits the sample. Nothing is
// delivered until a datagram with the sync flag has been seen (syncSeen);
// after it every frame is.
CastDelivery DeliverVideoDatagram(std::span<const std::uint8_t> received, std::span<std::uint8_t> sample,
                                  bool& syncSeen);
