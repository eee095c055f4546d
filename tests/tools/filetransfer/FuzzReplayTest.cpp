// The fuzz bodies over their seed corpora and a run of mutated inputs, in
// the normal suite (the fuzz build runs them far longer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "TransferFuzzBody.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::vector<std::uint8_t>> Corpus(const char* name) {
    const char* source = std::getenv("LX_SOURCE_DIR");
    fs::path dir = fs::path(source ? source : ".") / "fuzz/filetransfer" / name;
    std::vector<std::vector<std::uint8_t>> inputs;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

// Each seed, then each seed with random bytes flipped.
template <typename Body>
void Replay(const char* corpus, Body body) {
    auto seeds = Corpus(corpus);
    ASSERT_FALSE(seeds.empty());
    std::mt19937 random(7);
    for (const auto& seed : seeds) {
        body(seed.data(), seed.size());
        for (int round = 0; round < 200; ++round) {
            auto input = seed;
            for (int flips = 0; flips < 4 && !input.empty(); ++flips) input[random() % input.size()] = static_cast<std::uint8_t>(random());
            if (round % 5 == 0) input.resize(random() % (input.size() + 1));
            body(input.data(), input.size());
        }
    }
}

TEST(TransferFuzzReplay, DistributionBodies) { Replay("corpus-distribution", ftfuzz::DistributionInput); }
TEST(TransferFuzzReplay, CollectionBlocks) { Replay("corpus-collection", ftfuzz::CollectionInput); }

}  // namespace
