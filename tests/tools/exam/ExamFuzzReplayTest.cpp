// The fuzz body of fuzz/exam over a bounded corpus: the seed inputs of the
// repository, then random mutations of them (flipped bytes, cuts, forged
// counts, times and choice bytes). Under the sanitizer build any read out of
// bounds fails the test; a broken promise aborts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "fuzz/exam/ExamFuzzBody.h"
#include "support/TempDir.h"

namespace {

std::vector<std::vector<std::uint8_t>> Seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    const std::filesystem::path folder = std::filesystem::path(LX_EXAM_CORPUS);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string bytes = ReadFile(entry.path().string());
        seeds.emplace_back(bytes.begin(), bytes.end());
    }
    return seeds;
}

std::vector<std::uint8_t> Mutate(std::vector<std::uint8_t> d, std::mt19937& rng) {
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const std::uint32_t forged[] = {0,          1,          6,          7,          255,        511,       512,
                                    513,        0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 0x7FC00000 /* NaN */,
                                    0x7F800000 /* inf */, 0x461C4000 /* 10000.0f */};
    const int steps = 1 + static_cast<int>(pick(4));
    for (int s = 0; s < steps; ++s) {
        switch (pick(4)) {
        case 0:
            if (d.size() > 1) d[1 + pick(d.size() - 1)] ^= static_cast<std::uint8_t>(1 + pick(255));
            break;
        case 1:
            d.resize(pick(d.size() + 1));
            break;
        case 2:
            if (d.size() >= 5) {
                const std::size_t at = 1 + pick((d.size() - 1) / 4) * 4;
                const std::uint32_t v = forged[pick(std::size(forged))];
                if (at + 4 <= d.size()) for (int i = 0; i < 4; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
            }
            break;
        default:  // another form for the same bytes
            if (!d.empty()) d[0] = static_cast<std::uint8_t>(pick(4));
            break;
        }
    }
    return d;
}

}  // namespace

TEST(ExamFuzzReplay, SeedsAndMutations) {
    const auto seeds = Seeds();
    ASSERT_GE(seeds.size(), 5u);
    for (const auto& seed : seeds) examfuzz::RunOne(seed);
    std::mt19937 rng(20261212);
    for (int i = 0; i < 400; ++i) examfuzz::RunOne(Mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], rng));
    std::vector<std::uint8_t> noise(7400);
    for (int i = 0; i < 40; ++i) {
        for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
        examfuzz::RunOne(noise);
    }
    examfuzz::RunOne({});
}
