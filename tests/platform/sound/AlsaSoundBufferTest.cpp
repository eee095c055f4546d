// The ALSA backend of the sound buffer on ALSA's file device: locked regions
// round-trip, the play cursor moves while it plays and the ring's sound
// reaches the device round and round.
#include <gtest/gtest.h>

#include <thread>

#include "platform/sound/SoundBuffer.h"
#include "support/AlsaFileDevice.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace {

TEST(AlsaSoundBuffer, LockedRegionsWrapAndComeBack) {
    TempDir tmp;
    AlsaFileDevice alsa(tmp.Path().string());
    const WAVEFORMATEX wfx = MakePcmWaveFormat(8000, 1, 16);
    auto buffer = sound::CreateAlsaSoundBuffer({}, wfx, 1000);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Size(), 1000u);
    sound::LockedRegions r;
    // On the 1000-byte ring, 200 bytes from offset 900 split in two: 900..999 gives n1 = 100, and
    // the wrap to 0..99 gives n2 = 100.
    ASSERT_TRUE(buffer->Lock(900, 200, &r));
    EXPECT_EQ(r.n1, 100u);
    EXPECT_EQ(r.n2, 100u);
    std::memset(r.p1, 0x21, r.n1);
    std::memset(r.p2, 0x22, r.n2);
    ASSERT_TRUE(buffer->Unlock(r));
    ASSERT_TRUE(buffer->Lock(0, 0, &r));  // the whole buffer
    ASSERT_EQ(r.n1, 1000u);
    // Read back as one region, bytes 0..99 hold the wrapped part. Byte 100 was never written and
    // stays zero, and byte 900 starts the first part.
    EXPECT_EQ(r.p1[0], 0x22);
    EXPECT_EQ(r.p1[99], 0x22);
    EXPECT_EQ(r.p1[100], 0);
    EXPECT_EQ(r.p1[900], 0x21);
    buffer->Unlock(r);
    // Offsets must lie in 0..999, so 1000 is refused both for a lock and as a play position.
    EXPECT_FALSE(buffer->Lock(1000, 10, &r));
    EXPECT_FALSE(buffer->SetPosition(1000));
}

TEST(AlsaSoundBuffer, PlaysTheRingRoundAndRound) {
    TempDir tmp;
    AlsaFileDevice alsa(tmp.Path().string());
    const WAVEFORMATEX wfx = MakePcmWaveFormat(8000, 1, 16);
    auto buffer = sound::CreateAlsaSoundBuffer({}, wfx, 1600);  // 100 ms
    ASSERT_TRUE(buffer);
    sound::LockedRegions r;
    ASSERT_TRUE(buffer->Lock(0, 0, &r));
    // Values run 1..200 and are never 0, so padded silence cannot pass for ring data.
    for (std::uint32_t i = 0; i < r.n1; ++i) r.p1[i] = static_cast<std::uint8_t>(i % 200 + 1);
    buffer->Unlock(r);
    ASSERT_TRUE(buffer->PlayLooping());
    EXPECT_TRUE(buffer->IsPlaying());
    // Three rounds reach the device.
    testwait::WaitUntil([&] { return alsa.Played().size() >= 3 * 1600; });
    std::uint32_t play = 0, write = 0;
    ASSERT_TRUE(buffer->GetPositions(&play, &write));
    // Both cursors are offsets into the ring, so after three rounds they have wrapped to below its
    // 1600 bytes.
    EXPECT_LT(play, 1600u);
    EXPECT_LT(write, 1600u);
    ASSERT_TRUE(buffer->Stop());
    EXPECT_FALSE(buffer->IsPlaying());
    buffer.reset();
    const auto played = alsa.Played();
    ASSERT_GE(played.size(), 3u * 1600);
    // Each round repeats the ring, so byte i of the device output equals ring byte i % 1600, which
    // was written as i % 1600 % 200 + 1.
    for (std::size_t i = 0; i < 3 * 1600; ++i) ASSERT_EQ(played[i], static_cast<std::uint8_t>(i % 1600 % 200 + 1)) << i;
}

TEST(AlsaSoundBuffer, VolumeAndPanScaleTheSamples) {
    const WAVEFORMATEX stereo = MakePcmWaveFormat(8000, 2, 16);
    std::vector<std::uint8_t> pcm = {0x00, 0x40, 0x00, 0x40};  // 16384 left and right
    sound::ApplyVolumeAndPan(pcm.data(), pcm.size(), stereo, -600, 0);
    // -600 hundredths of a decibel is -6 dB, a factor of about 0.501: 16384 × 0.501 ≈ 8212.
    EXPECT_NEAR(static_cast<std::int16_t>(pcm[0] | pcm[1] << 8), 8212, 2);
    pcm = {0x00, 0x40, 0x00, 0x40};
    sound::ApplyVolumeAndPan(pcm.data(), pcm.size(), stereo, 0, 10000);  // right only
    EXPECT_EQ(static_cast<std::int16_t>(pcm[0] | pcm[1] << 8), 0);
    EXPECT_EQ(static_cast<std::int16_t>(pcm[2] | pcm[3] << 8), 16384);
    std::vector<std::uint8_t> eight = {0xC0};
    sound::ApplyVolumeAndPan(eight.data(), 1, MakePcmWaveFormat(8000, 1, 8), -10000, 0);
    // 8-bit PCM is unsigned around 0x80. At -100 dB the offset 0x40 above the midpoint shrinks to
    // nothing, leaving 0x80 rather than 0.
    EXPECT_EQ(eight[0], 0x80);  // 8-bit silence
}

}  // namespace
