// The tracer's texts and file contents from known values: window fields,
// sample-info lines, the rate text and the bitmap file.
#include <gtest/gtest.h>

#include "filters/Brindlow/TracerFiles.h"
#include "filters/Brindlow/TracerWindow.h"
#include "platform/base/Bytes.h"
#include "platform/dshow/MediaFormats.h"
#include "platform/dshow/StreamInterfaces.h"

namespace {

// Start is 10,000,005 units of 100 ns, written as 1.0000005 with all seven fraction digits, and
// stop 20,400,000 gives 2.0400000. The duration is their difference, 10,399,995 units or
// 1.0399995. Sizes and the pointer come out as 0X with eight upper-case hex digits, and 3,670,016
// bytes over 1,048,576 give 3.500.
TEST(TracerTexts, FieldsKeepTheLeadingZerosOfTheirFractions) {
    TracerSample s;
    s.elapsedMs = 1005;
    s.start = 10'000'000 + 5;      // 1 s and 5 units of 100 ns
    s.stop = 2 * 10'000'000 + 400'000;
    s.bufferSize = 0x1000;
    s.actualSize = 0xC00;
    s.dataPointer = 0xABCDEF;
    s.samples = 7;
    s.bytes = (3 << 20) + (1 << 19);  // 3.5 MB
    s.fromProperties = true;
    s.streamId = AM_STREAM_CONTROL;
    s.flags = AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_ENDOFSTREAM;
    s.range = 4 * 10'000'000;
    const TracerTexts t = MakeTracerTexts(s);
    EXPECT_EQ(t.sysTime, "1.005");
    EXPECT_EQ(t.startTime, "1.0000005");
    EXPECT_EQ(t.endTime, "2.0400000");
    EXPECT_EQ(t.duration, "1.0399995");
    EXPECT_EQ(t.bufferSize, "0X00001000");
    EXPECT_EQ(t.actualSize, "0X00000C00");
    EXPECT_EQ(t.dataPointer, "0X00ABCDEF");
    EXPECT_EQ(t.samples, "7");
    EXPECT_EQ(t.mbytes, "3.500");
    EXPECT_EQ(t.streamId, "Control");
    EXPECT_EQ(t.flags, (std::vector<std::string>{"Sample_SplicePoint", "Sample_TimeValid", "Sample_StopValid",
                                                 "Sample_EndOfStream"}));
    // Progress is stop over range as a percentage: 20,400,000 / 40,000,000 gives 51.
    EXPECT_EQ(t.progress, 51);
}

// A range of 0 gives progress -1 instead of a division. A sample not built from properties is
// Unknown whatever its stream id, and so is an id outside the known ones. Progress is held to
// 0..100, so 1000 over 10 gives 100 and a stop of -5 gives 0.
TEST(TracerTexts, StreamIdAndProgressEdges) {
    struct Case {
        bool fromProperties;
        DWORD streamId;
        std::int64_t range;
        REFERENCE_TIME stop;
        const char* id;
        int progress;
    } cases[] = {
        {true, AM_STREAM_MEDIA, 0, 5, "Media", -1},      // no range: no division
        {false, AM_STREAM_MEDIA, 100, 50, "Unknown", 50},  // built from the tests
        {true, 7, 10, 1000, "Unknown", 100},               // beyond the range
        {true, AM_STREAM_MEDIA, 10, -5, "Media", 0},
    };
    for (const Case& c : cases) {
        TracerSample s;
        s.fromProperties = c.fromProperties;
        s.streamId = c.streamId;
        s.range = c.range;
        s.stop = c.stop;
        const TracerTexts t = MakeTracerTexts(s);
        EXPECT_EQ(t.streamId, c.id);
        EXPECT_EQ(t.progress, c.progress) << c.range << " " << c.stop;
    }
}

// The line ends plainly only when start equals the previous end; one unit later (a gap) or one
// unit earlier (an overlap) both add the marker. The expected text uses the same ten-wide format.
TEST(TracerFiles, SampleInfoLineMarksGapsAndOverlaps) {
    struct Case {
        REFERENCE_TIME start, stop, lastEnd;
        const char* end;
    } cases[] = {
        {400000, 800000, 400000, "\n"},
        {400001, 800000, 400000, " ***Attention***\n"},  // gap
        {399999, 800000, 400000, " ***Attention***\n"},  // overlap
    };
    for (const Case& c : cases) {
        const std::string line = SampleInfoLine(3, 1920, c.start, c.stop, c.lastEnd);
        char expected[160];
        std::snprintf(expected, sizeof expected, "Index: %10d  Length: %10d  Start: %10d  End: %10d%s", 3, 1920,
                      static_cast<int>(c.start), static_cast<int>(c.stop), c.end);
        EXPECT_EQ(line, expected);
    }
    // Only the low 32 bits of a time are written, as a signed number.
    EXPECT_EQ(SampleInfoLine(0, 0, 0x1'0000'0005LL, 0xFFFF'FFFFLL, 0),
              "Index:          0  Length:          0  Start:          5  End:         -1 ***Attention***\n");
}

// No elapsed time gives no text. Otherwise the rate has three decimals, so 10 samples over 3000
// give 10 × 1000 / 3000 = 3.333.
TEST(TracerFiles, FrameRateNeedsElapsedTime) {
    EXPECT_FALSE(FrameRateText(5, 0).has_value());
    EXPECT_EQ(FrameRateText(25, 1000).value(), "Actual sample rate is : 25.000");
    EXPECT_EQ(FrameRateText(10, 3000).value(), "Actual sample rate is : 3.333");
}

TEST(TracerFiles, BitmapFileCopiesNoMoreThanTheSampleHolds) {
    CMediaType rgb = MakeRgbVideoType(4, 2, 24, UNITS / 25);  // 12 bytes a row, 24 in all
    std::vector<std::uint8_t> frame(24);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i + 1);

    // The file is a 14-byte file header, a 40-byte info header and the pixels: 14 + 40 + 24 = 78
    // bytes, with the pixels at offset 54.
    auto whole = BitmapFile(rgb, frame);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), 54u + 24u);
    // The file header is read in order: the two signature bytes, the file size, the two reserved
    // words as one zero U32, then the pixel offset.
    ByteReader r(*whole);
    EXPECT_EQ(r.U8(), 'B');
    EXPECT_EQ(r.U8(), 'M');
    EXPECT_EQ(r.U32(), 78u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 54u);
    const BITMAPINFOHEADER bih = ReadBitmapInfoHeader(r);
    EXPECT_EQ(bih.biWidth, 4);
    EXPECT_EQ(bih.biSizeImage, 24u);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), whole->begin() + 54));

    // A short sample: the file holds what there is and says so.
    auto part = BitmapFile(rgb, std::span(frame).first(10));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->size(), 64u);
    ByteReader pr(*part);
    // Skip 2 passes the signature and Skip 8 passes the reserved words and the offset, which
    // leaves the info header next.
    pr.Skip(2);
    EXPECT_EQ(pr.U32(), 64u);
    pr.Skip(8);
    EXPECT_EQ(ReadBitmapInfoHeader(pr).biSizeImage, 10u);

    // A header that leaves the image size 0 gets it computed.
    VIDEOINFOHEADER vih;
    vih.bmiHeader.biWidth = 4;
    vih.bmiHeader.biHeight = 2;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biSizeImage = 0;
    ByteWriter w;
    WriteVideoInfoHeader(w, vih);
    CMediaType zero = rgb;
    zero.SetFormat(w.Data());
    // With biSizeImage 0, the size is worked out from 4 × 2 pixels at 24 bits, which is 24 bytes,
    // so the file is 78 bytes again.
    auto computed = BitmapFile(zero, frame);
    ASSERT_TRUE(computed);
    EXPECT_EQ(computed->size(), 78u);

    // Not a VIDEOINFOHEADER type, or a cut format block: no file.
    CMediaType audio = MakeAudioType(MakePcmWaveFormat(8000, 1, 16));
    EXPECT_FALSE(BitmapFile(audio, frame));
    CMediaType cut = rgb;
    // 40 bytes are fewer than a VIDEOINFOHEADER needs, so no file is made.
    cut.SetFormat(std::span<const std::uint8_t>(rgb.pbFormat, 40));
    EXPECT_FALSE(BitmapFile(cut, frame));
}

}  // namespace
