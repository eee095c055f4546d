// The ring buffer: the wrap rule as a table, reserved regions, Reset and
// Alloc, and one producer against one consumer on two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "media/wave/CRingBuffer.h"

namespace {

std::vector<std::uint8_t> Pattern(std::uint32_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> v(n);
    for (std::uint32_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
    return v;
}

// Brings an empty 16-byte buffer's positions to pos (both sides).
void MoveTo(CRingBuffer& rb, std::uint32_t pos) {
    std::vector<std::uint8_t> scratch(pos);
    ASSERT_EQ(rb.Write(scratch.data(), pos), pos);
    ASSERT_EQ(rb.Read(scratch.data(), pos), pos);
}

TEST(RingBufferTest, WrapRuleForWritesAndRegions) {
    struct Case {
        std::uint32_t start;   // both positions before the transfer
        std::uint32_t length;  // bytes asked for
        std::uint32_t first;   // expected first region
        std::uint32_t second;  // expected second region (at offset 0)
        std::uint32_t next;    // position after
    };
    const Case cases[] = {
        {0, 5, 5, 0, 5},      // inside
        {10, 5, 5, 0, 15},    // ends one short of the end
        {10, 6, 6, 0, 0},     // ends exactly at the end: position wraps to 0
        {10, 9, 6, 3, 3},     // crosses the end
        {15, 16, 1, 15, 15},  // the whole buffer from the last byte
        {0, 16, 16, 0, 0},    // the whole buffer from the start
        {4, 20, 12, 4, 4},    // more than fits: only the free space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start << " length " << c.length);
        CRingBuffer rb;
        ASSERT_TRUE(rb.Alloc(16));
        MoveTo(rb, c.start);
        const auto in = Pattern(c.length, 3);
        const std::uint32_t stored = rb.Write(in.data(), c.length);
        EXPECT_EQ(stored, c.first + c.second);
        std::uint32_t r = 0, w = 0;
        rb.GetPositions(&r, &w);
        EXPECT_EQ(w, c.next);
        EXPECT_EQ(rb.DataSize(), stored);
        EXPECT_EQ(rb.FreeSpace(), 16 - stored);

        std::uint8_t *p1 = nullptr, *p2 = nullptr;
        std::uint32_t n1 = 0, n2 = 0;
        ASSERT_EQ(rb.GetReadRegions(100, &p1, &n1, &p2, &n2), stored);
        EXPECT_EQ(n1, c.first);
        EXPECT_EQ(n2, c.second);
        if (c.second) {
            rb.GetPositions(&r, &w);
            EXPECT_EQ(r, c.next);
            EXPECT_NE(p2, nullptr);
        } else {
            EXPECT_EQ(p2, nullptr);
        }
        std::vector<std::uint8_t> out(p1, p1 + n1);
        if (n2) out.insert(out.end(), p2, p2 + n2);
        EXPECT_EQ(out, std::vector<std::uint8_t>(in.begin(), in.begin() + stored));
        rb.ReleaseHold();
        EXPECT_EQ(rb.DataSize(), 0u);
        EXPECT_EQ(rb.FreeSpace(), 16u);
    }
}

TEST(RingBufferTest, FullBufferDropsAndEmptyRegionsAreZero) {
    CRingBuffer rb;
    ASSERT_TRUE(rb.Alloc(8));
    std::uint8_t *p1 = reinterpret_cast<std::uint8_t*>(1), *p2 = reinterpret_cast<std::uint8_t*>(1);
    std::uint32_t n1 = 9, n2 = 9;
    EXPECT_EQ(rb.GetReadRegions(4, &p1, &n1, &p2, &n2), 0u);
    EXPECT_EQ(p1, nullptr);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n1, 0u);
    EXPECT_EQ(n2, 0u);

    const auto in = Pattern(12, 1);
    EXPECT_EQ(rb.Write(in.data(), 12), 8u);  // the rest is dropped
    EXPECT_EQ(rb.Write(in.data(), 1), 0u);   // full: nothing changes
    std::uint32_t r = 0, w = 0;
    rb.GetPositions(&r, &w);
    EXPECT_EQ(w, 0u);
    std::vector<std::uint8_t> out(8);
    EXPECT_EQ(rb.Read(out.data(), 100), 8u);
    EXPECT_EQ(out, std::vector<std::uint8_t>(in.begin(), in.begin() + 8));
}

TEST(RingBufferTest, HandedOutRegionsAreNotOverwrittenUntilReleased) {
    CRingBuffer rb;
    ASSERT_TRUE(rb.Alloc(8));
    const auto a = Pattern(8, 10);
    ASSERT_EQ(rb.Write(a.data(), 8), 8u);
    std::uint8_t *p1 = nullptr, *p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(rb.GetReadRegions(6, &p1, &n1, &p2, &n2), 6u);
    // While the consumer copies, the producer finds no room and the read side
    // hands out nothing more.
    const auto b = Pattern(8, 99);
    EXPECT_EQ(rb.FreeSpace(), 0u);
    EXPECT_EQ(rb.Write(b.data(), 8), 0u);
    EXPECT_EQ(rb.DataSize(), 2u);
    EXPECT_EQ(rb.GetReadRegions(6, &p1, &n1, &p2, &n2), 0u);
    ASSERT_EQ(rb.GetReadRegions(6, &p1, &n1, &p2, &n2), 0u);
    rb.ReleaseHold();
    EXPECT_EQ(rb.FreeSpace(), 6u);
    EXPECT_EQ(rb.Write(b.data(), 8), 6u);
    std::vector<std::uint8_t> out(8);
    ASSERT_EQ(rb.Read(out.data(), 8), 8u);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{a[6], a[7], b[0], b[1], b[2], b[3], b[4], b[5]}));
}

TEST(RingBufferTest, WriteRegionsBecomeVisibleOnRelease) {
    CRingBuffer rb;
    ASSERT_TRUE(rb.Alloc(8));
    MoveTo(rb, 6);
    std::uint8_t *p1 = nullptr, *p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(rb.GetWriteRegions(5, &p1, &n1, &p2, &n2), 5u);
    EXPECT_EQ(n1, 2u);
    EXPECT_EQ(n2, 3u);
    EXPECT_EQ(rb.DataSize(), 0u);
    std::fill(p1, p1 + n1, 0xAA);
    std::fill(p2, p2 + n2, 0xBB);
    rb.ReleaseWriteHold();
    std::vector<std::uint8_t> out(5);
    ASSERT_EQ(rb.Read(out.data(), 5), 5u);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xAA, 0xAA, 0xBB, 0xBB, 0xBB}));
}

TEST(RingBufferTest, ResetAllocAndNoStorage) {
    CRingBuffer none;
    std::uint8_t byte = 1;
    std::uint8_t* p = nullptr;
    std::uint32_t n = 0;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.Write(&byte, 1), 0u);
    EXPECT_EQ(none.Read(&byte, 1), 0u);
    EXPECT_EQ(none.GetReadRegions(1, &p, &n, &p, &n), 0u);
    EXPECT_EQ(none.GetWriteRegions(1, &p, &n, &p, &n), 0u);
    EXPECT_EQ(none.FreeSpace(), 0u);
    EXPECT_EQ(none.DataSize(), 0u);
    EXPECT_FALSE(none.Alloc(0));

    CRingBuffer rb;
    ASSERT_TRUE(rb.Alloc(8));
    const auto in = Pattern(5, 40);
    ASSERT_EQ(rb.Write(in.data(), 5), 5u);
    std::uint8_t* p1 = nullptr;
    ASSERT_EQ(rb.GetReadRegions(2, &p1, &n, nullptr, nullptr), 2u);
    rb.Reset();
    EXPECT_EQ(rb.DataSize(), 0u);
    EXPECT_EQ(rb.FreeSpace(), 8u);
    std::uint32_t r = 9, w = 9;
    rb.GetPositions(&r, &w);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(w, 0u);
    // The storage keeps its old bytes: a region over it shows them.
    ASSERT_EQ(rb.GetWriteRegions(5, &p1, &n, nullptr, nullptr), 5u);
    EXPECT_EQ(std::vector<std::uint8_t>(p1, p1 + 5), in);
    rb.ReleaseWriteHold();

    // A second Alloc replaces the storage and starts empty.
    ASSERT_TRUE(rb.Alloc(32));
    EXPECT_EQ(rb.GetSize(), 32u);
    EXPECT_EQ(rb.DataSize(), 0u);
    rb.Free();
    EXPECT_FALSE(rb.IsValid());
    EXPECT_EQ(rb.GetSize(), 0u);
}

// A producer writing a counting stream in odd-sized pieces, a consumer taking
// it by regions and by Read, and resets in between: the consumer always sees
// a contiguous piece of the stream, and never more than the capacity is held.
TEST(RingBufferTest, ProducerAndConsumerOnTwoThreads) {
    CRingBuffer rb;
    ASSERT_TRUE(rb.Alloc(997));
    constexpr std::uint32_t kTotal = 4'000'000;
    std::atomic<bool> done{false};
    std::atomic<std::uint32_t> written{0};

    std::thread producer([&] {
        std::vector<std::uint8_t> piece(301);
        std::uint32_t next = 0;
        std::uint32_t size = 1;
        while (next < kTotal) {
            size = std::min(size % 300 + 1, kTotal - next);
            for (std::uint32_t i = 0; i < size; ++i) piece[i] = static_cast<std::uint8_t>((next + i) % 251);
            const std::uint32_t n = rb.Write(piece.data(), size);
            next += n;  // the rest is dropped; the next piece starts where the stored bytes ended
            written = next;
            if (n == 0) std::this_thread::yield();
        }
        done = true;
    });

    std::uint32_t taken = 0;
    std::uint32_t round = 0;
    std::vector<std::uint8_t> out(700);
    int expected = -1;  // the stream value the next byte must have; -1 after nothing was read
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(done && rb.DataSize() == 0) && std::chrono::steady_clock::now() < deadline) {
        ASSERT_LE(rb.DataSize(), 997u);
        std::vector<std::uint8_t> got;
        if (++round % 2) {
            std::uint8_t *p1 = nullptr, *p2 = nullptr;
            std::uint32_t n1 = 0, n2 = 0;
            rb.GetReadRegions(700, &p1, &n1, &p2, &n2);
            got.assign(p1, p1 + n1);
            if (n2) got.insert(got.end(), p2, p2 + n2);
            rb.ReleaseHold();
        } else {
            got.assign(out.begin(), out.begin() + rb.Read(out.data(), 700));
        }
        for (std::uint8_t b : got) {
            if (expected >= 0) {
                ASSERT_EQ(b, expected) << "after " << taken << " bytes";
            }
            expected = (b + 1) % 251;
        }
        taken += static_cast<std::uint32_t>(got.size());
        if (got.empty()) std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(taken, kTotal);
}

TEST(RingBufferTest, ResetWhileWritingKeepsTheTotalsSane) {
    CRingBuffer rb;
    ASSERT_TRUE(rb.Alloc(4096));
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        std::vector<std::uint8_t> piece(1000, 5);
        while (!stop) rb.Write(piece.data(), 1000);
    });
    for (int i = 0; i < 20000; ++i) {
        rb.Reset();
        const std::uint32_t held = rb.DataSize();
        const std::uint32_t free = rb.FreeSpace();
        ASSERT_LE(held, 4096u);
        ASSERT_LE(free, 4096u);
    }
    stop = true;
    producer.join();
    EXPECT_EQ(rb.DataSize() + rb.FreeSpace(), 4096u);
}

}  // namespace
