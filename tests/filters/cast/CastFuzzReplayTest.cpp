// A bounded set of random and mutated datagrams through the same entry the
// cast fuzz target drives: nothing delivered from a refused datagram and
// nothing written or read out of bounds (the AddressSanitizer build runs it too).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fuzz/cast/CastFuzzBody.h"
#include "filters/common/CastPacketHeader.h"
#include "platform/base/Bytes.h"

namespace {

std::vector<std::uint8_t> Valid(std::mt19937& rng) {
    CastPacketHeader h;
    h.magic = (rng() & 1) ? CAST_MAGIC_AUDIO : CAST_MAGIC_VIDEO;
    h.sync = rng() & 1;
    h.sequence = rng() % 300;
    const std::size_t payload = rng() % 20000;
    h.payloadLength = static_cast<std::int32_t>(payload);
    std::vector<std::uint8_t> d(3 + CastPacketHeader::kSize + payload);
    d[0] = static_cast<std::uint8_t>(rng());
    d[1] = static_cast<std::uint8_t>(rng());
    d[2] = static_cast<std::uint8_t>(rng());
    h.WriteTo(std::span<std::uint8_t, 40>(d.data() + 3, 40));
    for (std::size_t i = 3 + CastPacketHeader::kSize; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(rng());
    return d;
}

void Mutate(std::vector<std::uint8_t>& d, std::mt19937& rng) {
    switch (rng() % 5) {
    case 0:  // flip bytes anywhere
        for (int i = 0; i < 4 && !d.empty(); ++i) d[rng() % d.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
    case 1:  // cut it short
        d.resize(rng() % (d.size() + 1));
        break;
    case 2:  // lie about the payload length
        if (d.size() >= 3 + 16) StoreU32(d.data() + 3 + 12, static_cast<std::uint32_t>(rng()));
        break;
    case 3:  // a length near the edges
        if (d.size() >= 3 + 16) {
            const std::int64_t body = static_cast<std::int64_t>(d.size()) - 3 - 40;
            const std::int64_t choices[] = {-1, 0, body - 1, body, body + 1, 16384, 16385, 65536, INT32_MAX, INT32_MIN};
            StoreU32(d.data() + 3 + 12, static_cast<std::uint32_t>(choices[rng() % std::size(choices)]));
        }
        break;
    default:  // add junk behind
        d.resize(d.size() + rng() % 64, static_cast<std::uint8_t>(rng()));
        break;
    }
}

TEST(CastFuzzReplay, RandomAndMutatedDatagrams) {
    std::mt19937 rng(20240611);
    for (int i = 0; i < 4000; ++i) {
        std::vector<std::uint8_t> input = Valid(rng);
        if (i % 4 != 0) Mutate(input, rng);
        ASSERT_TRUE(castfuzz::RunOne(input)) << "input " << i;
    }
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint8_t> noise(rng() % 200);
        for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
        ASSERT_TRUE(castfuzz::RunOne(noise)) << "noise " << i;
    }
}

}  // namespace
