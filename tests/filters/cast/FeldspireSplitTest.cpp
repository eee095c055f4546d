// How the audio sender cuts samples into datagrams: the worked examples and
// the rules for short chunks, unsplit mode and odd formats.
#include <gtest/gtest.h>

#include <vector>

#include "filters/Feldspire/FeldspireSplit.h"

namespace {

// Piece sizes in sending order and the pause chosen for them.
struct Plan {
    std::vector<std::size_t> pieces;
    int pauseMs;
};

// Chooses the split once for the whole sample, as the sender does, then takes pieces until nothing
// is left; NextFeldspirePiece lowers rest by the piece it returns, and the loop ends only if every
// call takes at least one byte.
Plan Cut(bool split, std::uint32_t avgBytesPerSec, std::uint16_t blockAlign, std::size_t length) {
    const FeldspireSplit s = ChooseFeldspireSplit(split, avgBytesPerSec, blockAlign, length);
    Plan plan{{}, s.pauseMs};
    std::size_t rest = length;
    while (rest > 0) plan.pieces.push_back(NextFeldspirePiece(s.chunk, rest));
    return plan;
}

struct Case {
    const char* what;
    bool split;
    std::uint32_t avg;
    std::uint16_t align;
    std::size_t length;
    std::vector<std::size_t> pieces;
    int pauseMs;
};

TEST(FeldspireSplit, Table) {
    // Worked numbers: 88200 / 20 = 4410 rounds down to 4408 whole blocks, leaving 10000 - 2 * 4408
    // = 1184; 9217 / 5 = 1843.4 rounds up to 1856, so four pieces take 7424 and the last is 1793;
    // 60000 / 8 = 7500 rounds up to 7504 and the last is 60000 - 7 * 7504 = 7472; unsplit 9000
    // leaves an 808-byte tail, under the 1024 limit, merged into 4904.
    const Case cases[] = {
        // 44100 Hz 16-bit stereo: 50 ms = 8820 bytes.
        {"20000 bytes: two chunks and the tail", true, 176400, 4, 20000, {8820, 8820, 2360}, 2},
        {"18000 bytes: a 360-byte tail is merged", true, 176400, 4, 18000, {8820, 9180}, 2},
        {"a sample shorter than 50 ms goes whole", true, 176400, 4, 3000, {3000}, 2},
        {"a 1024-byte tail is merged", true, 176400, 4, 8820 + 1024, {9844}, 2},
        {"a 1025-byte tail is not", true, 176400, 4, 8820 + 1025, {8820, 1025}, 2},
        // 8 kHz 8-bit mono: 50 ms = 400 bytes; the 600 bytes left are merged.
        {"8 kHz mono 1000 bytes in one datagram", true, 8000, 1, 1000, {1000}, 2},
        // 22050 Hz stereo: 4410 bytes are no whole number of 4-byte blocks.
        {"chunk rounded down to whole blocks", true, 88200, 4, 10000, {4408, 4408, 1184}, 2},
        {"block align 0 rounds nothing", true, 176400, 0, 20000, {8820, 8820, 2360}, 2},
        // Below 200 bytes per 50 ms.
        {"short chunk, sample up to 9216 bytes: whole, no pause", true, 2000, 2, 5000, {5000}, 0},
        {"short chunk because the sample is short", true, 176400, 4, 150, {150}, 0},
        {"short chunk, 20000 bytes: fifths", true, 2000, 2, 20000, {4000, 4000, 4000, 4000, 4000}, 2},
        {"short chunk, 9217 bytes: fifths rounded up to 16", true, 2000, 2, 9217, {1856, 1856, 1856, 1856, 1793}, 2},
        {"short chunk, 60000 bytes: eighths", true, 0, 0, 60000,
         {7504, 7504, 7504, 7504, 7504, 7504, 7504, 7472}, 2},
        // Split mode off: 4096-byte pieces, no pause.
        {"unsplit 10000 bytes", false, 176400, 4, 10000, {4096, 4096, 1808}, 0},
        {"unsplit 9000 bytes: 808-byte tail merged", false, 176400, 4, 9000, {4096, 4904}, 0},
        {"nothing to send", true, 176400, 4, 0, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plan plan = Cut(c.split, c.avg, c.align, c.length);
        EXPECT_EQ(plan.pieces, c.pieces);
        // With no pieces no pause is ever used, so the table's value for the empty sample is not
        // checked.
        if (!c.pieces.empty()) {
            EXPECT_EQ(plan.pauseMs, c.pauseMs);
        }
    }
}

// Every piece must be non-empty and the pieces must sum to the sample for all these rates and
// alignments, including rate 0 and a block align larger than any chunk.
TEST(FeldspireSplit, PiecesAlwaysAddUpToTheSample) {
    for (std::uint32_t avg : {0u, 1000u, 3999u, 8000u, 88200u, 176400u, 384000u, 6144000u}) {
        for (std::uint16_t align : {0, 1, 2, 3, 4, 6, 8, 4096}) {
            // Lengths sit on both sides of the 16-byte rounding, the 200-byte short-chunk limit,
            // the 1024-byte tail limit and the 9216-byte whole-sample limit.
            for (std::size_t length : {1u, 15u, 16u, 199u, 1024u, 1025u, 9216u, 9217u, 50000u, 50001u, 65536u, 300000u}) {
                Plan plan = Cut(true, avg, align, length);
                std::size_t sum = 0;
                for (std::size_t p : plan.pieces) {
                    ASSERT_GT(p, 0u);
                    sum += p;
                }
                ASSERT_EQ(sum, length) << avg << " " << align << " " << length;
            }
        }
    }
}

}  // namespace
