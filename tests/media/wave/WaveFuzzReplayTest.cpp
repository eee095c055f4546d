// A bounded set of mutated WAV files through the same entry the WAV fuzz
// target drives (the AddressSanitizer build runs it too).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "fuzz/wave/WaveFuzzBody.h"

namespace {

// Reads every file in fuzz/wave/corpus under LX_SOURCE_DIR, or under the working directory if it
// is unset; directory_iterator throws if the folder is missing.
std::vector<std::vector<std::uint8_t>> Seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    const char* src = std::getenv("LX_SOURCE_DIR");
    const std::filesystem::path dir = std::filesystem::path(src ? src : ".") / "fuzz/wave/corpus";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

TEST(WaveFuzzReplayTest, SeedsAndMutations) {
    const auto seeds = Seeds();
    ASSERT_GE(seeds.size(), 3u);
    for (const auto& s : seeds) EXPECT_TRUE(wavefuzz::RunOne(s));
    // A fixed seed makes all 3000 mutations the same on every run, so a failing "case i" can be
    // replayed.
    std::mt19937 rng(1234);
    for (int i = 0; i < 3000; ++i) {
        // Each round mutates a fresh copy of a seed, so changes never build on one another.
        auto d = seeds[rng() % seeds.size()];
        // Flip three bits, cut to a random length (possibly empty), overwrite four bytes with a
        // random little-endian 32-bit value, or insert up to 39 copies of a random byte.
        switch (rng() % 4) {
        case 0:
            for (int k = 0; k < 3; ++k) d[rng() % d.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            break;
        case 1:
            d.resize(rng() % (d.size() + 1));
            break;
        case 2: {  // a random size field
            const std::size_t at = rng() % (d.size() - 3);
            const std::uint32_t v = rng();
            for (int k = 0; k < 4; ++k) d[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
            break;
        }
        default:
            d.insert(d.begin() + static_cast<long>(rng() % d.size()), rng() % 40, static_cast<std::uint8_t>(rng()));
        }
        // RunOne must return true for every input, malformed ones included.
        ASSERT_TRUE(wavefuzz::RunOne(d)) << "case " << i;
    }
}

}  // namespace
