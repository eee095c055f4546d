// Wire layout of STEP_RECORD (3,040 bytes) and CastRequest (540 bytes).
#include <gtest/gtest.h>

#include <random>

#include "platform/base/Bytes.h"
#include "station/lesson/StepRecord.h"

namespace {

// Each flag gets its own value, from base to base + 10, so a flag written to the wrong byte shows
// up. The negative videoPort checks that the port is stored signed.
CastRequest SampleCast(std::uint8_t base, const char16_t* file) {
    CastRequest c;
    c.captureAudio = base;
    c.captureVideo = base + 1;
    c.playFile = base + 2;
    c.recvAudio = base + 3;
    c.recvVideo = base + 4;
    c.recvFile = base + 5;
    c.sendAudio = base + 6;
    c.sendVideo = base + 7;
    c.grabAudio = base + 8;
    c.noReencode = base + 9;
    c.captureToAvi = base + 10;
    c.audioPort = 61 + base;
    c.videoPort = -64;
    c.SetFile(file);
    return c;
}

// Multi-byte values have distinct bytes (0x01020304, 0x1122334455667788), so byte order and
// offsets are visible. slaveStart is negative to check sign, and the type arrays get the patterns
// i*7+1 and i*13+5.
StepRecord SampleRecord() {
    StepRecord r;
    r.stepIndex = 0x01020304;
    r.chain = 1;
    r.masterActive = 1;
    r.masterAction = 1001;
    r.masterStart = 0x1122334455667788;
    r.masterStop = 108'000'000'000;
    r.slaveActive = 1;
    r.slaveAction = 1003;
    r.slaveStart = -5;
    r.slaveStop = 7;
    r.masterCast = SampleCast(1, u"c:\\media\\lesson.avi");
    r.slaveCast = SampleCast(20, u"StudentTrack.wav");
    for (std::size_t i = 0; i < r.audioType.size(); ++i) r.audioType[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::size_t i = 0; i < r.videoType.size(); ++i) r.videoType[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return r;
}

// Prefilling with 0xEE exposes any byte Write skips. The image holds 11 flag bytes, a zero pad at
// 11, the ports at 12 and 16, and the UTF-16 name from 20, with zeros after "ab" up to 540.
TEST(CastRequest, GoldenLayout) {
    std::array<std::uint8_t, CastRequest::kSize> b{};
    b.fill(0xEE);
    SampleCast(1, u"ab").Write(b);
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(b[i], 1 + i) << "flag byte " << i;
    EXPECT_EQ(b[11], 0);
    EXPECT_EQ(LoadU32(&b[12]), 62u);
    EXPECT_EQ(static_cast<std::int32_t>(LoadU32(&b[16])), -64);
    EXPECT_EQ(LoadU16(&b[20]), u'a');
    EXPECT_EQ(LoadU16(&b[22]), u'b');
    for (std::size_t i = 24; i < CastRequest::kSize; ++i) ASSERT_EQ(b[i], 0) << "offset " << i;
}

// 300 characters are cut to 259, so the last slot, at 20 + 2 × 259 = 538, holds the terminator,
// and 538 + 2 = 540, the full size.
TEST(CastRequest, LongFileNameIsCutAndTerminated) {
    CastRequest c;
    c.SetFile(WString(300, u'x'));
    EXPECT_EQ(c.File().size(), 259u);
    std::array<std::uint8_t, CastRequest::kSize> b{};
    c.Write(b);
    EXPECT_EQ(LoadU16(&b[20 + 2 * 258]), u'x');
    EXPECT_EQ(LoadU16(&b[20 + 2 * 259]), 0);
}

// The offsets show padding at 6–7, 12–15 and 33–35. The casts sit at 56 and 56 + 540 = 596,
// audioType at 596 + 540 = 1136, and the last four bytes, 3036–3039, stay zero.
TEST(StepRecord, GoldenLayout) {
    StepRecord r = SampleRecord();
    auto b = r.Bytes();
    static_assert(sizeof(b) == 3040);
    EXPECT_EQ(LoadU32(&b[0]), 0x01020304u);
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(b[5], 1);
    EXPECT_EQ(LoadU16(&b[6]), 0);
    EXPECT_EQ(LoadU32(&b[8]), 1001u);
    EXPECT_EQ(LoadU32(&b[12]), 0u);
    EXPECT_EQ(LoadU64(&b[16]), 0x1122334455667788u);
    EXPECT_EQ(LoadU64(&b[24]), 108'000'000'000u);
    EXPECT_EQ(b[32], 1);
    EXPECT_EQ(b[33] | b[34] | b[35], 0);
    EXPECT_EQ(LoadU32(&b[36]), 1003u);
    EXPECT_EQ(static_cast<std::int64_t>(LoadU64(&b[40])), -5);
    EXPECT_EQ(LoadU64(&b[48]), 7u);
    // The two cast requests at 56 and 596, each its own 540-byte image.
    std::array<std::uint8_t, CastRequest::kSize> cast{};
    r.masterCast.Write(cast);
    EXPECT_TRUE(std::equal(cast.begin(), cast.end(), b.begin() + 56));
    r.slaveCast.Write(cast);
    EXPECT_TRUE(std::equal(cast.begin(), cast.end(), b.begin() + 596));
    EXPECT_TRUE(std::equal(r.audioType.begin(), r.audioType.end(), b.begin() + 1136));
    EXPECT_TRUE(std::equal(r.videoType.begin(), r.videoType.end(), b.begin() + 1436));
    EXPECT_EQ(LoadU32(&b[3036]), 0u);
}

// A default record serialises to 3,040 zero bytes.
TEST(StepRecord, NewRecordIsAllZeros) {
    auto b = StepRecord{}.Bytes();
    for (std::size_t i = 0; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << "offset " << i;
}

// Random rounds zero the pad offsets, including each cast's pad byte at 56 + 11 and 596 + 11,
// since the expectation is that padding comes back as zero. The fixed seed 7 makes every run use
// the same bytes.
TEST(StepRecord, RoundTripsByteForByte) {
    StepRecord r = SampleRecord();
    auto bytes = r.Bytes();
    StepRecord back = StepRecord::Read(bytes);
    EXPECT_EQ(back, r);
    EXPECT_EQ(back.Bytes(), bytes);

    // Arbitrary field contents (padding zero, as every writer leaves it),
    // including bytes after the file names' terminators, come back unchanged.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::array<std::uint8_t, StepRecord::kSize> in{};
        for (auto& v : in) v = static_cast<std::uint8_t>(random());
        for (std::size_t pad : {6u, 7u, 12u, 13u, 14u, 15u, 33u, 34u, 35u, 3036u, 3037u, 3038u, 3039u,
                                56u + 11u, 596u + 11u})
            in[pad] = 0;
        EXPECT_EQ(StepRecord::Read(in).Bytes(), in) << "round " << round;
    }
}

TEST(StepRecord, ParseNeedsTheWholeRecord) {
    auto bytes = SampleRecord().Bytes();
    // One byte short of 3,040 gives no record.
    EXPECT_FALSE(StepRecord::Parse(std::span(bytes).first(3039)).has_value());
    auto parsed = StepRecord::Parse(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, SampleRecord());
}

// Opens is true when a player is active and its action is 1000. The action alone, or an active
// player with 1001, is not enough.
TEST(StepRecord, OpensWhenEitherPlayerBuildsAGraph) {
    StepRecord r;
    EXPECT_FALSE(r.Opens());
    r.masterAction = 1000;
    EXPECT_FALSE(r.Opens());  // not active
    r.masterActive = 1;
    EXPECT_TRUE(r.Opens());
    r.masterAction = 1001;
    EXPECT_FALSE(r.Opens());
    r.slaveActive = 1;
    r.slaveAction = 1000;
    EXPECT_TRUE(r.Opens());
}

}  // namespace
