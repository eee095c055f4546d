// The stream player's timing rules against a sound buffer whose play cursor
// the test moves (8,000 Hz mono 16-bit: 16,000 bytes a second, 2-byte
// frames), and once against the ALSA backend on ALSA's file device.
#include <gtest/gtest.h>

#include <thread>

#include "filters/common/CDSoundStreamPlayer.h"
#include "platform/dshow/MediaFormats.h"
#include "player/TestSoundBuffer.h"
#include "support/AlsaFileDevice.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace {

constexpr std::uint32_t kAvg = 16000;

std::vector<std::uint8_t> Packet(std::uint32_t bytes, std::uint8_t value) { return std::vector<std::uint8_t>(bytes, value); }

bool All(const std::vector<std::uint8_t>& v, std::uint8_t value) {
    return std::all_of(v.begin(), v.end(), [value](std::uint8_t b) { return b == value; });
}

class StreamPlayerTest : public ::testing::Test {
protected:
    StreamPlayerTest()
        : player_([this](const WAVEFORMATEX& wfx, std::uint32_t bytes) {
                      auto b = std::make_unique<TestSoundBuffer>(wfx, bytes);
                      buffer_ = b.get();
                      return b;
                  },
                  [this] {
                      auto t = std::make_unique<ManualTimer>();
                      timer_ = t.get();
                      return t;
                  }) {}
    void Open(std::uint32_t bytes = 0) {
        const WAVEFORMATEX wfx = MakePcmWaveFormat(8000, 1, 16);
        ASSERT_TRUE(player_.Open(&wfx, bytes));
    }
    std::uint32_t Feed(const std::vector<std::uint8_t>& p) { return player_.Feed(p.data(), static_cast<std::uint32_t>(p.size())); }
    // Feeds one 100-ms packet with the cursor placed so that queued sound before it is queuedBytes.
    void FeedWithQueued(std::uint32_t queuedBytes) {
        buffer_->MovePlayCursor(player_.WritePos() + player_.GetBufferBytes() - queuedBytes);
        ASSERT_EQ(Feed(Packet(1600, 0x40)), 1600u);
    }

    TestSoundBuffer* buffer_ = nullptr;
    ManualTimer* timer_ = nullptr;
    CDSoundStreamPlayer player_;
};

TEST_F(StreamPlayerTest, OpenGivesASilentBufferWithAFiftyMillisecondLead) {
    Open();
    EXPECT_EQ(player_.GetBufferBytes(), 4 * kAvg);
    EXPECT_TRUE(player_.IsSilent());
    EXPECT_EQ(player_.WritePos(), 800u);
    EXPECT_EQ(buffer_->PlayCursor(), 0u);
    EXPECT_EQ(player_.GetQueuedBytes(), 800u);
    EXPECT_EQ(player_.GetWritableBytes(), 4 * kAvg - 800);
    player_.Close();
    EXPECT_EQ(player_.GetBufferBytes(), 0u);
    EXPECT_EQ(player_.Feed(Packet(10, 1).data(), 10), 0u);
}

TEST_F(StreamPlayerTest, StalledStreamIsSilencedAfterAWholePeriod) {
    Open();
    ASSERT_TRUE(player_.Play());
    EXPECT_EQ(timer_->period, 100u);
    timer_->Fire();  // the first tick never silences
    ASSERT_EQ(Feed(Packet(1600, 0x40)), 1600u);
    timer_->Fire();  // fed during the period
    EXPECT_FALSE(player_.IsSilent());
    timer_->Fire();  // a whole period without a packet
    EXPECT_TRUE(player_.IsSilent());
    EXPECT_EQ(player_.WritePos(), 800u);
    EXPECT_EQ(buffer_->PlayCursor(), 0u);
    ASSERT_TRUE(player_.Stop());
    EXPECT_FALSE(timer_->running);
    // Normal mode ticks every second.
    player_.m_bLowDelay = 0;
    ASSERT_TRUE(player_.Play());
    EXPECT_EQ(timer_->period, 1000u);
}

TEST_F(StreamPlayerTest, ShortPacketIsFollowedBySilenceUpToOneSecondOrTheFreeSpace) {
    Open();
    ASSERT_TRUE(player_.Play());
    buffer_->Fill(0x55);
    ASSERT_EQ(Feed(Packet(100, 0x40)), 100u);
    EXPECT_TRUE(All(buffer_->Bytes(800, 100), 0x40));
    EXPECT_TRUE(All(buffer_->Bytes(900, kAvg - 100), 0));
    EXPECT_TRUE(All(buffer_->Bytes(800 + kAvg, 100), 0x55));
    EXPECT_EQ(player_.WritePos(), 900u);

    // Half a second of buffer: the free space (7,200 bytes) is less than a second.
    Open(8000);
    ASSERT_TRUE(player_.Play());
    buffer_->Fill(0x55);
    ASSERT_EQ(Feed(Packet(100, 0x40)), 100u);
    EXPECT_TRUE(All(buffer_->Bytes(900, 7100), 0));
    EXPECT_TRUE(All(buffer_->Bytes(0, 800), 0x55));
}

TEST_F(StreamPlayerTest, LowDelayRestartsAheadOfTheCursor) {
    struct Case {
        const char* what;
        std::uint32_t buffer;
        int packetsBefore;
        std::uint32_t cursor;
        std::uint32_t expectedWritePos;  // after the next 1,600-byte packet
    } cases[] = {
        // The cursor passed all written sound (800 lead): restart avg/17 (940 aligned) ahead.
        {"overrun", 0, 0, 1000, 1000 + 940 + 1600},
        // 7,200 bytes queued in an 8,000-byte buffer: the next packet would overflow, restart avg/20 ahead.
        {"overflow", 8000, 4, 0, 0 + 800 + 1600},
        // Cursor inside the written sound with room left: the packet follows on.
        {"in time", 0, 2, 1000, 4000 + 1600},
    };
    for (const Case& c : cases) {
        Open(c.buffer);
        ASSERT_TRUE(player_.Play());
        for (int i = 0; i < c.packetsBefore; ++i) ASSERT_EQ(Feed(Packet(1600, 0x40)), 1600u) << c.what;
        buffer_->MovePlayCursor(c.cursor);
        EXPECT_EQ(Feed(Packet(1600, 0x41)), 1600u) << c.what;
        EXPECT_EQ(player_.WritePos(), c.expectedWritePos % player_.GetBufferBytes()) << c.what;
        EXPECT_TRUE(All(buffer_->Bytes(c.expectedWritePos - 1600, 1600), 0x41)) << c.what;
    }
}

TEST_F(StreamPlayerTest, LowDelayRepeatsThePreviousPacketWhenAlmostEmpty) {
    Open();
    ASSERT_TRUE(player_.Play());
    ASSERT_EQ(Feed(Packet(320, 0x31)), 320u);  // 50 ms queued before it: no repetition
    EXPECT_EQ(player_.WritePos(), 1120u);
    buffer_->MovePlayCursor(1000);  // 120 bytes (7 ms) left
    ASSERT_EQ(Feed(Packet(320, 0x32)), 320u);
    // The previous packet and the new one repeated, then the new one as usual.
    EXPECT_TRUE(All(buffer_->Bytes(1120, 320), 0x31));
    EXPECT_TRUE(All(buffer_->Bytes(1440, 320), 0x32));
    EXPECT_TRUE(All(buffer_->Bytes(1760, 320), 0x32));
    EXPECT_EQ(player_.WritePos(), 2080u);
}

TEST_F(StreamPlayerTest, NormalModeDropsWhatDoesNotFit) {
    player_.m_bLowDelay = 0;
    Open(8000);
    ASSERT_TRUE(player_.Play());
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Feed(Packet(1600, 0x40)), 1600u);
    EXPECT_EQ(player_.QueuedMs(), 450);
    EXPECT_EQ(Feed(Packet(1600, 0x41)), 0u);
    EXPECT_EQ(player_.WritePos(), 7200u);
    EXPECT_EQ(Feed(Packet(800, 0x41)), 800u);  // exactly full
}

TEST_F(StreamPlayerTest, NormalModeStartsEachRunJustAheadOfTheCursor) {
    struct Case {
        const char* what;
        std::uint32_t cursor;  // where the cursor ran before the first packet
    } cases[] = {
        {"cursor still inside the lead", 400},
        {"cursor just past the lead (the packet once was dropped)", 1000},
        {"cursor 700 ms on (the packet once went behind it)", 11200},
    };
    for (const Case& c : cases) {
        player_.m_bLowDelay = 0;
        Open();
        ASSERT_TRUE(player_.Play());
        buffer_->MovePlayCursor(c.cursor);
        ASSERT_EQ(Feed(Packet(1600, 0x40)), 1600u) << c.what;
        EXPECT_TRUE(All(buffer_->Bytes(c.cursor + 800, 1600), 0x40)) << c.what;
        EXPECT_EQ(player_.WritePos(), c.cursor + 800 + 1600) << c.what;
    }
}

TEST_F(StreamPlayerTest, NormalModeLetsTheQueuedSoundPlayOutBeforeSilencing) {
    player_.m_bLowDelay = 0;
    Open();
    ASSERT_TRUE(player_.Play());
    timer_->Fire();  // the first tick never silences
    for (int i = 0; i < 20; ++i) ASSERT_EQ(Feed(Packet(1600, 0x40)), 1600u);  // 2 s queued
    timer_->Fire();                                                            // fed during the period
    buffer_->MovePlayCursor(16000);  // one second played, one still queued
    timer_->Fire();
    EXPECT_FALSE(player_.IsSilent()) << "the end of the stream is still to be heard";
    EXPECT_TRUE(All(buffer_->Bytes(16000, 16000), 0x40));
    buffer_->MovePlayCursor(33000);  // all played
    timer_->Fire();
    EXPECT_TRUE(player_.IsSilent());
    // The next packet starts a new run ahead of the cursor.
    buffer_->MovePlayCursor(5000);
    ASSERT_EQ(Feed(Packet(1600, 0x41)), 1600u);
    EXPECT_TRUE(All(buffer_->Bytes(5800, 1600), 0x41));
}

TEST_F(StreamPlayerTest, DelayControlWaitsForThreeSecondsAndThirtyOneFeeds) {
    player_.m_bLowDelay = 0;
    player_.m_bDelayControl = 1;
    Open();
    ASSERT_TRUE(player_.Play());
    EXPECT_EQ(player_.SettleBytes(), 3 * kAvg);
    // 1,500 ms queued with each packet: 300 ms too much. 800 + 30 x 1,600 bytes is the first amount above 3 s.
    for (int i = 0; i < 30; ++i) FeedWithQueued(22400);
    EXPECT_EQ(player_.DelayCount(), 0);
    for (int i = 0; i < 30; ++i) FeedWithQueued(22400);
    EXPECT_EQ(player_.DelayCount(), 30);
    const std::uint32_t before = player_.WritePos();
    FeedWithQueued(22400);  // the 31st counted feed corrects
    const std::uint32_t play = buffer_->PlayCursor();
    EXPECT_NE(player_.WritePos(), (before + 1600) % (4 * kAvg));
    EXPECT_EQ(player_.WritePos(), (play + 19200 + 1600) % (4 * kAvg));
    EXPECT_EQ(player_.DelayCount(), 0);
    EXPECT_EQ(player_.BytesFed(), 1600u);
    EXPECT_EQ(player_.SettleBytes(), 5 * kAvg);
}

TEST_F(StreamPlayerTest, DelayControlThresholds) {
    struct Case {
        const char* what;
        std::uint32_t queued;   // bytes before each 100-ms packet
        std::uint32_t silence;  // bytes written before the 61st packet
    } cases[] = {
        {"mean exactly 100 ms too little", 16048, 0},  // error 97 each, 31 x 97 / 30 = 100
        {"gap of exactly 2048 bytes", 15552, 0},       // 972 ms queued: gap (1200 - 100 - 972) x 16
        {"gap above 2048 bytes", 14400, 3200},         // 900 ms queued: gap 200 ms
    };
    for (const Case& c : cases) {
        player_.m_bLowDelay = 0;
        player_.m_bDelayControl = 1;
        Open();
        ASSERT_TRUE(player_.Play());
        for (int i = 0; i < 60; ++i) FeedWithQueued(c.queued);
        const std::uint32_t before = player_.WritePos();
        FeedWithQueued(c.queued);
        EXPECT_EQ(player_.WritePos(), (before + c.silence + 1600) % (4 * kAvg)) << c.what;
        EXPECT_EQ(player_.SettleBytes(), c.silence ? 5 * kAvg : 3 * kAvg) << c.what;
    }
}

TEST_F(StreamPlayerTest, SettleAmountGrowsToEightSeconds) {
    player_.m_bLowDelay = 0;
    player_.m_bDelayControl = 1;
    Open();
    ASSERT_TRUE(player_.Play());
    std::vector<std::uint64_t> settles;
    for (int correction = 0; correction < 4; ++correction) {
        // Feed until a correction happened (the fed count drops back).
        for (int i = 0; i < 400; ++i) {
            const std::uint64_t fed = player_.BytesFed();
            FeedWithQueued(22400);
            if (player_.BytesFed() < fed) break;
        }
        settles.push_back(player_.SettleBytes() / kAvg);
    }
    EXPECT_EQ(settles, (std::vector<std::uint64_t>{5, 7, 8, 8}));
}

TEST_F(StreamPlayerTest, OversizePacketsNeitherOverrunNorOverwriteUnplayedSound) {
    Open();
    ASSERT_TRUE(player_.Play());
    // Longer than the staging copy: played, but not kept for repetition.
    ASSERT_EQ(Feed(Packet(30000, 0x50)), 30000u);
    buffer_->MovePlayCursor(30700);  // 100 bytes left: repetition wanted, nothing staged
    ASSERT_EQ(Feed(Packet(320, 0x51)), 320u);
    EXPECT_EQ(player_.WritePos(), 30800u + 320);
    // Longer than the whole buffer: refused.
    EXPECT_EQ(Feed(Packet(4 * kAvg + 2, 0x52)), 0u);

    // Almost empty (31 ms queued) and a packet larger than the free space.
    Open(8000);
    ASSERT_TRUE(player_.Play());
    ASSERT_EQ(Feed(Packet(100, 0x53)), 100u);
    buffer_->MovePlayCursor(400);  // 500 bytes queued
    const auto queued = buffer_->Bytes(400, 500);
    EXPECT_EQ(Feed(Packet(7800, 0x54)), 0u);
    EXPECT_EQ(buffer_->Bytes(400, 500), queued);
}

TEST_F(StreamPlayerTest, VolumePanAndBalance) {
    Open();
    player_.SetVolume(-2500);
    EXPECT_EQ(buffer_->volume, -2500);
    player_.SetVolumeRatio(50, 100);
    EXPECT_EQ(buffer_->volume, -5000);
    player_.SetVolumeRatio(1, 0);  // no range: ignored
    EXPECT_EQ(buffer_->volume, -5000);
    // The stored volume is applied to the next buffer.
    Open();
    EXPECT_EQ(buffer_->volume, -2500);
    struct Case {
        int position, width;
        long pan;
    } cases[] = {{50, 100, 0}, {75, 100, 0}, {76, 100, 10000}, {25, 100, 0}, {24, 100, -10000}, {0, 0, 0}, {1, 0, 10000}};
    for (const Case& c : cases) {
        player_.SetBalance(c.position, c.width);
        EXPECT_EQ(buffer_->pan, c.pan) << c.position << "/" << c.width;
    }
}

TEST_F(StreamPlayerTest, CursorThatCannotBeReadTakesNothing) {
    Open();
    ASSERT_TRUE(player_.Play());
    buffer_->failPositions = true;
    EXPECT_EQ(Feed(Packet(100, 1)), 0u);
    EXPECT_EQ(player_.Feed(nullptr, 0), 0u);
}

// The tick and Feed on their own threads (run under ThreadSanitizer).
TEST(StreamPlayerThreads, TickAndFeedDoNotInterleave) {
    TestSoundBuffer* buffer = nullptr;
    CDSoundStreamPlayer player(
        [&](const WAVEFORMATEX& wfx, std::uint32_t bytes) {
            auto b = std::make_unique<TestSoundBuffer>(wfx, bytes);
            buffer = b.get();
            return b;
        },
        [] { return std::make_unique<sound::ThreadPeriodicTimer>(); });
    const WAVEFORMATEX wfx = MakePcmWaveFormat(8000, 1, 16);
    ASSERT_TRUE(player.Open(&wfx, 0));
    ASSERT_TRUE(player.Play());
    std::atomic<bool> stop{false};
    std::thread mover([&] {
        std::uint32_t pos = 0;
        while (!stop) {
            buffer->MovePlayCursor(pos += 160);
            std::this_thread::yield();
        }
    });
    const auto packet = Packet(320, 0x40);
    int fed = 0;
    for (int i = 0; i < 300; ++i) {
        fed += player.Feed(packet.data(), 320) > 0;
        std::this_thread::yield();
    }
    stop = true;
    mover.join();
    EXPECT_GT(fed, 0);
    player.Close();
}

// The real backend on ALSA's file device: a tone fed in packets arrives intact.
TEST(StreamPlayerAlsa, ToneArrivesIntactInTheDevice) {
    TempDir tmp;
    AlsaFileDevice alsa(tmp.Path().string());
    CDSoundStreamPlayer player;
    player.m_bLowDelay = 0;
    const WAVEFORMATEX wfx = MakePcmWaveFormat(22050, 2, 16);
    ASSERT_TRUE(player.Open(&wfx, 0));
    // Queued before the start, so a slow machine cannot make the first packet late.
    const auto tone = MakeToneS16(22050, 2, 440.0, 1.0);
    for (std::size_t at = 0; at < tone.size(); at += 8820)
        ASSERT_EQ(player.Feed(tone.data() + at, 8820), 8820u);
    ASSERT_TRUE(player.Play());
    // Lead (50 ms: 4,410 bytes down to whole frames), tone (1 s), then some of the silence after it.
    const long lead = 4408;
    const std::size_t want = lead + tone.size() + 8820;
    testwait::WaitUntil([&] { return alsa.Played().size() >= want; });
    player.Close();
    const auto played = alsa.Played();
    ASSERT_GE(played.size(), want);
    EXPECT_TRUE(All(std::vector<std::uint8_t>(played.begin(), played.begin() + lead), 0));
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), played.begin() + lead));
    EXPECT_TRUE(All(std::vector<std::uint8_t>(played.begin() + lead + static_cast<long>(tone.size()), played.begin() + static_cast<long>(want)), 0));
}

}  // namespace
