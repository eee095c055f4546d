// What the multicast source's pins make of single datagrams: gap
// concealment, waiting for the first key frame, and hostile datagrams that
// must deliver nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "filters/Hathermoor/HathermoorDelivery.h"
#include "filters/common/CastPacketHeader.h"
#include "platform/base/Bytes.h"

namespace {

std::vector<std::uint8_t> Datagram(std::uint16_t magic, std::uint32_t sequence, std::size_t payload, std::uint8_t fill,
                                   bool sync = false) {
    CastPacketHeader h;
    h.magic = magic;
    h.sampleSize = 16384;
    h.sync = sync;
    h.payloadLength = static_cast<std::int32_t>(payload);
    h.sequence = sequence;
    std::vector<std::uint8_t> d(CastPacketHeader::kSize + payload, fill);
    h.WriteTo(std::span<std::uint8_t, 40>(d.data(), 40));
    return d;
}

std::vector<std::uint8_t> Audio(std::uint32_t sequence, std::size_t payload, std::uint8_t fill = 0x11) {
    return Datagram(CAST_MAGIC_AUDIO, sequence, payload, fill);
}

// A sample buffer of exactly its size, so a write past it trips AddressSanitizer.
struct Sample {
    explicit Sample(std::size_t size) : bytes(std::make_unique<std::uint8_t[]>(size)), span(bytes.get(), size) {
        std::fill(span.begin(), span.end(), 0xEE);
    }
    bool Untouched() const { return std::all_of(span.begin(), span.end(), [](std::uint8_t b) { return b == 0xEE; }); }
    std::unique_ptr<std::uint8_t[]> bytes;
    std::span<std::uint8_t> span;
};

TEST(HathermoorDelivery, SequenceOneTwoFourRepeatsTheThirdPayload) {
    std::uint32_t last = 0;
    std::size_t lengths[3];
    int i = 0;
    for (std::uint32_t seq : {1u, 2u, 4u}) {
        Sample s(16384);
        CastDelivery d = DeliverAudioDatagram(Audio(seq, 2000, static_cast<std::uint8_t>(seq)), s.span, last);
        ASSERT_TRUE(d.deliver);
        lengths[i++] = d.length;
        EXPECT_TRUE(std::all_of(s.span.begin(), s.span.begin() + d.length, [&](std::uint8_t b) { return b == seq; }));
        EXPECT_EQ(s.span[d.length], 0xEE);
    }
    EXPECT_EQ(lengths[0], 2000u);
    EXPECT_EQ(lengths[1], 2000u);
    EXPECT_EQ(lengths[2], 4000u);
    EXPECT_EQ(last, 4u);
}

TEST(HathermoorDelivery, GapTable) {
    struct Case {
        std::uint32_t last, sequence;
        std::size_t payload, sampleSize, length;
    };
    const Case cases[] = {
        {10, 11, 1000, 16384, 1000},   // next in line
        {10, 12, 1000, 16384, 2000},   // one lost
        {10, 13, 1000, 16384, 3000},   // two lost
        {10, 14, 1000, 16384, 4000},   // three lost
        {10, 15, 1000, 16384, 1000},   // four lost: heard as a gap
        {10, 900, 1000, 16384, 1000},  // far ahead
        {10, 10, 1000, 16384, 1000},   // repeated number
        {10, 9, 1000, 16384, 1000},    // going back
        {0, 0, 1000, 16384, 1000},     // a sender that always sends 0
        {10, 12, 8192, 16384, 8192},   // doubled would fill the sample exactly: not concealed
        {10, 12, 8191, 16384, 16382},  // just below
        {10, 14, 4096, 16384, 4096},   // four copies would not fit
        {0xFFFFFFFF, 1, 100, 16384, 200},  // numbering wraps around: one lost
        {0x80000000, 2, 100, 16384, 100},  // half the range away: going back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.last << " -> " << c.sequence << " x " << c.payload);
        std::uint32_t last = c.last;
        Sample s(c.sampleSize);
        CastDelivery d = DeliverAudioDatagram(Audio(c.sequence, c.payload), s.span, last);
        ASSERT_TRUE(d.deliver);
        EXPECT_EQ(d.length, c.length);
        EXPECT_EQ(last, c.sequence);
    }
}

TEST(HathermoorDelivery, FlagsComeFromTheHeader) {
    auto d = Datagram(CAST_MAGIC_AUDIO, 1, 10, 0x22);
    d[8] = 1;   // sync
    d[9] = 1;   // preroll
    d[16] = 1;  // discontinuity
    std::uint32_t last = 0;
    Sample s(100);
    CastDelivery r = DeliverAudioDatagram(d, s.span, last);
    EXPECT_TRUE(r.deliver && r.sync && r.preroll && r.discontinuity);
}

TEST(HathermoorDelivery, VideoWaitsForTheFirstKeyFrame) {
    bool syncSeen = false;
    std::vector<bool> delivered;
    for (bool sync : {false, false, true, false, false, true}) {
        Sample s(65536);
        CastDelivery d = DeliverVideoDatagram(Datagram(CAST_MAGIC_VIDEO, 0, 57600, 0x33, sync), s.span, syncSeen);
        delivered.push_back(d.deliver);
        if (d.deliver) {
            EXPECT_EQ(d.length, 57600u);
            EXPECT_EQ(d.sync, sync);
        } else {
            EXPECT_TRUE(s.Untouched());
        }
    }
    EXPECT_EQ(delivered, (std::vector<bool>{false, false, true, true, true, true}));
    EXPECT_TRUE(syncSeen);
}

TEST(HathermoorDelivery, HostileDatagramsDeliverNothing) {
    auto negative = Audio(5, 100);
    StoreU32(negative.data() + 12, static_cast<std::uint32_t>(-1));
    auto veryNegative = Audio(5, 100);
    StoreU32(veryNegative.data() + 12, 0x80000000u);
    auto overstated = Audio(5, 100);
    StoreU32(overstated.data() + 12, 101);  // one byte more than arrived
    auto huge = Audio(5, 100);
    StoreU32(huge.data() + 12, 0x7FFFFFFF);
    auto truncated = Audio(5, 100);
    truncated.resize(39);
    const std::vector<std::uint8_t> empty;
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t sampleSize;
    } cases[] = {
        {"negative payload length", negative, 16384},
        {"most negative payload length", veryNegative, 16384},
        {"payload length beyond the bytes received", overstated, 16384},
        {"huge payload length", huge, 16384},
        {"payload larger than the sample", Audio(5, 16385), 16384},
        {"video datagram on an audio pin", Datagram(CAST_MAGIC_VIDEO, 5, 100, 0x44), 16384},
        {"media-type magic", Datagram(CAST_MAGIC_MEDIATYPE, 5, 100, 0x44), 16384},
        {"header cut short", truncated, 16384},
        {"nothing at all", empty, 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t last = 3;
        Sample s(c.sampleSize);
        EXPECT_FALSE(DeliverAudioDatagram(c.bytes, s.span, last).deliver);
        EXPECT_EQ(last, 3u) << "a refused datagram leaves the sequence alone";
        EXPECT_TRUE(s.Untouched());

        // The same bytes relabelled as video are refused by a video pin as well.
        auto asVideo = c.bytes;
        if (asVideo.size() >= 2 && LoadU16(asVideo.data()) == CAST_MAGIC_AUDIO) StoreU16(asVideo.data(), CAST_MAGIC_VIDEO);
        else if (asVideo.size() >= 2 && LoadU16(asVideo.data()) == CAST_MAGIC_VIDEO) StoreU16(asVideo.data(), CAST_MAGIC_AUDIO);
        bool syncSeen = true;
        Sample v(c.sampleSize);
        EXPECT_FALSE(DeliverVideoDatagram(asVideo, v.span, syncSeen).deliver);
        EXPECT_TRUE(v.Untouched());
    }

    // The edges that are fine: a payload filling the sample, and an empty one.
    std::uint32_t last = 0;
    Sample s(16384);
    EXPECT_EQ(DeliverAudioDatagram(Audio(1, 16384), s.span, last).length, 16384u);
    CastDelivery none = DeliverAudioDatagram(Audio(2, 0), s.span, last);
    EXPECT_TRUE(none.deliver);
    EXPECT_EQ(none.length, 0u);
    // Extra bytes behind the stated payload are ignored.
    auto padded = Audio(3, 100, 0x55);
    padded.resize(padded.size() + 50, 0x66);
    CastDelivery d = DeliverAudioDatagram(padded, s.span, last);
    EXPECT_EQ(d.length, 100u);
}

}  // namespace
