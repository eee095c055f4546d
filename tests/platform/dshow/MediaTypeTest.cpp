// Media types: golden bytes of the 72-byte AM_MEDIA_TYPE image and of
// WAVEFORMATEX, and the checks that parsing untrusted blocks makes.
#include <gtest/gtest.h>

#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/MediaType.h"

namespace {

// Expected output of WriteMediaTypeImage for the 44100 Hz, 2-channel, 16-bit PCM type below; pUnk
// and pbFormat are written as zero, and cbFormat as 18.
const std::vector<std::uint8_t> kPcmImage = {
    0x61, 0x75, 0x64, 0x73, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71,  // MEDIATYPE_Audio
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71,  // MEDIASUBTYPE_PCM
    0x01, 0x00, 0x00, 0x00,                                                                          // bFixedSizeSamples
    0x00, 0x00, 0x00, 0x00,                                                                          // bTemporalCompression
    0x04, 0x00, 0x00, 0x00,                                                                          // lSampleSize
    0x81, 0x9F, 0x58, 0x05, 0x56, 0xC3, 0xCE, 0x11, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A,  // FORMAT_WaveFormatEx
    0x00, 0x00, 0x00, 0x00,                                                                          // pUnk
    0x12, 0x00, 0x00, 0x00,                                                                          // cbFormat
    0x00, 0x00, 0x00, 0x00,                                                                          // pbFormat
};
// Expected WriteWaveFormat output for the same format, which must also be the 18 bytes that follow
// the 72-byte image in the block.
const std::vector<std::uint8_t> kPcmWaveFormat = {
    0x01, 0x00, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x10, 0xB1, 0x02, 0x00, 0x04, 0x00, 0x10, 0x00, 0x00, 0x00,
};

TEST(MediaType, GuidValuesFollowThePlatform) {
    EXPECT_EQ(GuidToString(MEDIATYPE_Audio), "{73647561-0000-0010-8000-00AA00389B71}");
    EXPECT_EQ(GuidToString(MEDIATYPE_Video), "{73646976-0000-0010-8000-00AA00389B71}");
    EXPECT_EQ(GuidToString(MEDIASUBTYPE_YUY2), "{32595559-0000-0010-8000-00AA00389B71}");
    EXPECT_EQ(GuidToString(MEDIASUBTYPE_RGB24), "{E436EB7D-524F-11CE-9F53-0020AF0BA770}");
    EXPECT_EQ(GuidToString(FORMAT_VideoInfo2), "{F72A76A0-EB0A-11D0-ACE4-0000C0CC16BA}");
    std::uint32_t fourcc = 0;
    // Reports the FourCC through the out parameter; the check on RGB24 passes no out parameter.
    EXPECT_TRUE(IsFourCCSubtype(MEDIASUBTYPE_MP43, &fourcc));
    EXPECT_EQ(fourcc, MakeFourCC('M', 'P', '4', '3'));
    EXPECT_FALSE(IsFourCCSubtype(MEDIASUBTYPE_RGB24));
}

TEST(MediaType, PcmTypeImageAndWaveFormatGoldenBytes) {
    CMediaType mt = MakeAudioType(MakePcmWaveFormat(44100, 2, 16));
    ByteWriter w;
    WriteMediaTypeImage(w, mt);
    ASSERT_EQ(w.Size(), kMediaTypeImageSize);
    EXPECT_EQ(w.Data(), kPcmImage);

    std::vector<std::uint8_t> block = MediaTypeToBlock(mt);
    // A block is the image followed by the format bytes: 72 + 18.
    ASSERT_EQ(block.size(), 72u + 18u);
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 72, block.end()), kPcmWaveFormat);
    EXPECT_EQ(LoadU32(block.data() + kMediaTypeCbFormatOffset), 18u);

    ByteWriter wf;
    WriteWaveFormat(wf, MakePcmWaveFormat(44100, 2, 16));
    EXPECT_EQ(wf.Data(), kPcmWaveFormat);
    ByteReader r(kPcmWaveFormat);
    WAVEFORMATEX back = ReadWaveFormat(r);
    EXPECT_TRUE(r.Ok());
    // 44100 samples × 2 channels × 2 bytes = 176400; the block align is 2 channels × 16 / 8 = 4.
    EXPECT_EQ(back.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(back.nBlockAlign, 4);
}

TEST(MediaType, BlockRoundTripKeepsTypeAndFormat) {
    // The last argument is a frame duration of UNITS / 25.
    CMediaType video = MakeRgbVideoType(320, 240, 24, UNITS / 25);
    auto block = MediaTypeToBlock(video);
    auto back = MediaTypeFromBlock(block);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == video);
    // 320 × 240 × 3 bytes for 24 bits = 230400.
    EXPECT_EQ(back->lSampleSize, 320u * 240u * 3u);
    auto bih = BitmapHeaderFromBlock(FORMAT_VideoInfo, FormatBytes(*back));
    ASSERT_TRUE(bih);
    EXPECT_EQ(bih->biWidth, 320);
    EXPECT_EQ(bih->biSizeImage, 320u * 240u * 3u);
}

TEST(MediaType, UntrustedBlocksAreChecked) {
    CMediaType mt = MakeAudioType(MakePcmWaveFormat(8000, 1, 8));
    // This 8000 Hz, 1-channel, 8-bit type yields a 90-byte block, 72 + 18, which the checks below
    // rely on.
    auto block = MediaTypeToBlock(mt);
    // Too short for the image, or for the stated format.
    EXPECT_FALSE(MediaTypeFromBlock(std::span(block).first(71)));
    // One byte short of the format length the block states.
    EXPECT_FALSE(MediaTypeFromBlock(std::span(block).first(block.size() - 1)));
    // cbFormat above the caller's limit (a receiver that keeps 128 format bytes).
    StoreU32(block.data() + kMediaTypeCbFormatOffset, 129);
    block.resize(72 + 129);
    EXPECT_FALSE(MediaTypeFromBlock(block, 128));
    EXPECT_TRUE(MediaTypeFromBlock(block, 129));
    // A huge cbFormat never reads past the bytes.
    StoreU32(block.data() + kMediaTypeCbFormatOffset, 0xFFFFFFF0u);
    EXPECT_FALSE(MediaTypeFromBlock(block));
    // Into a fixed block: refused when it does not fit, zero-filled behind when it does.
    std::vector<std::uint8_t> small(80, 0xEE), big(300, 0xEE);
    // 80 bytes is less than the 90 needed, and the buffer is left untouched.
    EXPECT_FALSE(MediaTypeToBlock(mt, small));
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](auto b) { return b == 0xEE; }));
    EXPECT_TRUE(MediaTypeToBlock(mt, big));
    // Everything after the 90 bytes written is zeroed.
    EXPECT_TRUE(std::all_of(big.begin() + 90, big.end(), [](auto b) { return b == 0; }));
}

TEST(MediaType, CopiesOwnTheirFormat) {
    CMediaType a = MakeAudioType(MakePcmWaveFormat(22050, 2, 16));
    AM_MEDIA_TYPE* copy = CreateMediaType(&a);
    ASSERT_NE(copy, nullptr);
    // The copy owns a separate format buffer.
    EXPECT_NE(copy->pbFormat, a.pbFormat);
    EXPECT_TRUE(MediaTypesEqual(*copy, a));
    // Flipping one format byte breaks equality, so MediaTypesEqual compares the format bytes.
    copy->pbFormat[2] ^= 1;
    EXPECT_FALSE(MediaTypesEqual(*copy, a));
    DeleteMediaType(copy);
    CMediaType partial(&MEDIATYPE_Audio);
    // GUID_NULL fields act as wildcards in MatchesPartial, so an audio type with any format
    // matches.
    partial.formattype = GUID_NULL;
    EXPECT_TRUE(a.MatchesPartial(&partial));
    // A concrete subtype that differs makes the match fail.
    partial.subtype = MEDIASUBTYPE_RGB24;
    EXPECT_FALSE(a.MatchesPartial(&partial));
    auto wfx = WaveFormatOf(a);
    ASSERT_TRUE(wfx);
    EXPECT_EQ(wfx->nSamplesPerSec, 22050u);
}

}  // namespace
