// The fuzz body of fuzz/protocol over a bounded corpus: every packet kind,
// then random mutations of them (flipped bytes, cuts, forged counts and
// lengths) and random bytes. Under the sanitizer build any read out of
// bounds fails the test; a broken reader promise aborts it.
#include <gtest/gtest.h>

#include <random>

#include "fuzz/protocol/ProtocolFuzzBody.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/ExamPackets.h"
#include "station/protocol/ItemPackets.h"
#include "station/protocol/MediaPackets.h"

using namespace classroom;

namespace {

std::vector<std::vector<std::uint8_t>> Seeds() {
    const std::uint32_t own[] = {0x0501A8C0};
    const std::vector<std::uint8_t> piece(300, 9);
    const std::vector<float> marks(20, 1.f);
    std::vector<OutPacket> packets = {
        LoginInvitePacket(), LoginPacket({1, 0, u"PC-1"}), LoginReplyPacket({0x0501A8C0, 1, {}}),
        MonitorSelectPacket(1), LateJoinPacket({}), LogoutPacket(1), StudentCommandPacket(CommandWord::InClass),
        CommandToPacket(own, CommandWord::AnswerSheet), CommandArgPacket(CommandWord::WindowShape, 1), ReclaimRequestPacket({}),
        ReclaimInfoPacket(1, {}), DirectoriesPacket({}), LanguagePacket({}), WfmNamePacket(u"a"),
        WindowPosPacket(1, 2), OpenMediaPacket(u"b"), SoundOptionsPacket({}), LoginStatePacket(1, {}),
        VolumePacket(521, 1), PlayRangePacket(1, 2), MediaInfoPacket(1, {}), WavePiecePacket(100, piece),
        StepRecordPacket({}), FormatsPacket({}, {}), MarkListPacket(marks), StepListPacket({}),
        ExamStatePacket({}), ExamAnswerPacket({}), TextItemPacket({}), ItemListPacket(102, marks),
        ChatPacket({}), NoticePacket({}),
    };
    std::vector<std::vector<std::uint8_t>> seeds;
    std::uint64_t seq = 1;
    for (const auto& p : packets) seeds.push_back(EncodeDatagram(p.type, seq++, p.targets, p.body));
    const std::uint8_t fileCommand[] = {100, 0, 0, 0, 1, 0, 0, 0};
    seeds.push_back(EncodeDatagram(11, seq++, {}, fileCommand));
    seeds.push_back(EncodeDatagram(12, seq++, own, fileCommand));
    return seeds;
}

std::vector<std::uint8_t> Mutate(std::vector<std::uint8_t> d, std::mt19937& rng) {
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const std::uint32_t forged[] = {0, 1, 2, 50, 51, 512, 513, 0x7FFFFFFF, 0xFFFFFFFF, 0x40000000};
    int steps = 1 + static_cast<int>(pick(4));
    for (int s = 0; s < steps; ++s) {
        switch (pick(6)) {
        case 0:  // flip a byte
            if (!d.empty()) d[pick(d.size())] ^= static_cast<std::uint8_t>(1 + pick(255));
            break;
        case 1:  // cut
            d.resize(pick(d.size() + 1));
            break;
        case 2:  // forge a u32 (count, length, offset) at a 4-aligned spot or in the header
            if (d.size() >= 4) {
                std::size_t at = pick(4) == 0 ? 16 : pick(d.size() / 4) * 4;
                if (at + 4 <= d.size()) StoreU32(d.data() + at, forged[pick(std::size(forged))]);
            }
            break;
        case 3:  // make the whole text area non-zero (unterminated strings)
            for (std::size_t i = 24; i < d.size(); ++i)
                if (d[i] == 0) d[i] = 0x41;
            break;
        case 4:  // append junk
            for (std::size_t i = pick(64); i > 0; --i) d.push_back(static_cast<std::uint8_t>(pick(256)));
            break;
        default:  // new sequence so the duplicate filter lets it through
            if (d.size() >= 16) StoreU64(d.data() + 8, rng());
            break;
        }
    }
    return d;
}

}  // namespace

TEST(ProtocolFuzzReplay, SeedsMutationsAndRandomBytes) {
    std::mt19937 rng(20240611);
    auto seeds = Seeds();
    for (const auto& s : seeds) protofuzz::RunOne(s);
    for (int i = 0; i < 20000; ++i) {
        auto d = Mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], rng);
        protofuzz::RunOne(d);
    }
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint8_t> d(std::uniform_int_distribution<std::size_t>(0, 200)(rng));
        for (auto& b : d) b = static_cast<std::uint8_t>(rng());
        if (d.size() >= 8 && (i & 1)) {
            auto tag = PacketTag(static_cast<int>(rng() % kPacketTypeCount));
            std::copy(tag.begin(), tag.end(), d.begin());
        }
        protofuzz::RunOne(d);
    }
    SUCCEED();
}
