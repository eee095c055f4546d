// The media cast wire format: the datagram header, the media-type packet and
// the MediaTypeBlock byte by byte, and the address rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filters/common/CastAddress.h"
#include "filters/common/CastMediaTypeBlock.h"
#include "filters/common/CastMediaTypePacket.h"
#include "filters/common/CastPacketHeader.h"
#include "platform/dshow/MediaGuids.h"

namespace {

// Reads the text two characters at a time as one hex byte and skips a space only where a byte
// would start, so groups may be split anywhere on byte boundaries; a lone last digit is dropped
// because the loop needs two characters left.
std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// The AM_MEDIA_TYPE image of 22050 Hz 16-bit stereo PCM, then its 18-byte WAVEFORMATEX.
const std::string kPcmImage =
    "61756473 0000 1000 8000 00AA00389B71"  // MEDIATYPE_Audio
    "01000000 0000 1000 8000 00AA00389B71"  // MEDIASUBTYPE_PCM
    "01000000 00000000 04000000"            // fixed size, not temporal, sample size 4
    "819F5805 56C3 CE11 BF01 00AA0055595A"  // FORMAT_WaveFormatEx
    "00000000 12000000 00000000";           // pUnk, cbFormat 18, pbFormat
// Seven little-endian fields totalling 18 bytes, matching the cbFormat of 18 in the image above.
const std::string kPcmFormat = "0100 0200 22560000 88580100 0400 1000 0000";

CMediaType Pcm22050Stereo() { return MakeAudioType(MakePcmWaveFormat(22050, 2, 16)); }

// Keeps the PCM major type and subtype but replaces the format block with formatBytes of a running
// pattern (i * 7 + 1, wrapping at 256), so a shifted, cut or padded copy fails the equality
// checks.
CMediaType AudioTypeWithFormat(std::size_t formatBytes) {
    CMediaType mt = Pcm22050Stereo();
    std::vector<std::uint8_t> format(formatBytes);
    for (std::size_t i = 0; i < formatBytes; ++i) format[i] = static_cast<std::uint8_t>(i * 7 + 1);
    mt.SetFormat(format);
    return mt;
}

// The 40-byte header is magic at offset 0, sampleSize at 4, sync at 8, preroll at 9, payloadLength
// at 12, discontinuity at 16, sequence at 20, start at 24 and stop at 32, all little-endian; bytes
// 2-3, 10-11 and 17-19 are reserved and written as zero.
TEST(CastPacketHeader, GoldenBytesAndRoundTrip) {
    CastPacketHeader h;
    h.magic = CAST_MAGIC_AUDIO;
    h.sampleSize = 0x01020304;
    h.sync = true;
    h.preroll = false;
    h.payloadLength = 1764;
    h.discontinuity = true;
    h.sequence = 0xA1B2C3D4;
    h.start = 0x1122334455667788;
    h.stop = -1;
    std::array<std::uint8_t, 40> bytes;
    // A 0xCC left anywhere in the golden comparison would mean WriteTo skipped that byte, reserved
    // ones included.
    bytes.fill(0xCC);
    h.WriteTo(bytes);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
              Hex("3131 0000 04030201 01 00 0000 E4060000 01 000000 D4C3B2A1 8877665544332211 FFFFFFFFFFFFFFFF"));
    EXPECT_EQ(CastPacketHeader::ReadFrom(bytes), h);

    // Readers take any non-zero flag byte as set and skip the reserved bytes.
    bytes[2] = bytes[10] = bytes[17] = 0x5A;
    // Offset 9 is the preroll byte; 2 checks that any non-zero value, not just 1, reads as set.
    bytes[9] = 2;
    auto read = CastPacketHeader::ReadFrom(bytes);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->preroll);
    EXPECT_EQ(read->sequence, 0xA1B2C3D4u);

    // One byte short of the header is refused rather than read partly.
    EXPECT_FALSE(CastPacketHeader::ReadFrom(std::span(bytes).first(39)));
}

TEST(CastMediaTypePacket, GoldenBytes) {
    auto packet = MakeCastMediaTypePacket(Pcm22050Stereo());
    ASSERT_TRUE(packet);
    // 2 magic bytes, the 72-byte image and the 18-byte format: 92 bytes.
    const std::vector<std::uint8_t> head = Hex("8931 " + kPcmImage + kPcmFormat);
    ASSERT_EQ(head.size(), 92u);
    EXPECT_EQ(std::vector<std::uint8_t>(packet->begin(), packet->begin() + 92), head);
    // Zero padding runs from the end of the format up to the typeLength field at offset 516.
    for (std::size_t i = 92; i < 516; ++i) ASSERT_EQ((*packet)[i], 0) << i;
    EXPECT_EQ(std::vector<std::uint8_t>(packet->begin() + 516, packet->begin() + 520), Hex("5A000000"));  // 18 + 72
    for (std::size_t i = 520; i < packet->size(); ++i) ASSERT_EQ((*packet)[i], 0) << i;

    auto back = ReadCastMediaTypePacket(*packet);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == Pcm22050Stereo());
}

// The format may use the bytes from offset 74 (after magic and image) up to 516, which is 442
// bytes; the 443rd would overlap typeLength.
TEST(CastMediaTypePacket, FormatLimitAndDamagedPackets) {
    auto largest = MakeCastMediaTypePacket(AudioTypeWithFormat(442));
    ASSERT_TRUE(largest);
    EXPECT_EQ(LoadU32(largest->data() + 516), 442u + 72u);
    EXPECT_TRUE(*ReadCastMediaTypePacket(*largest) == AudioTypeWithFormat(442));
    EXPECT_FALSE(MakeCastMediaTypePacket(AudioTypeWithFormat(443))) << "no room before the typeLength field";

    auto packet = *MakeCastMediaTypePacket(Pcm22050Stereo());
    // 91 bytes hold the whole image but only 17 of the 18 format bytes the image announces.
    EXPECT_FALSE(ReadCastMediaTypePacket(std::span(packet).first(91))) << "format cut off";
    // The image ends at offset 74, so 73 bytes cut its last byte.
    EXPECT_FALSE(ReadCastMediaTypePacket(std::span(packet).first(73))) << "image cut off";
    auto foreign = packet;
    // The first byte of the audio datagram magic makes this a packet of another kind.
    foreign[0] = 0x31;
    EXPECT_FALSE(ReadCastMediaTypePacket(foreign));
    auto oversized = packet;
    // Offset 66 is 2 + 64, the image's cbFormat field; 443 is one past the 442-byte room, and
    // 0xFFFFFFFF checks that the largest value is refused as well.
    StoreU32(oversized.data() + 66, 443);
    EXPECT_FALSE(ReadCastMediaTypePacket(oversized));
    StoreU32(oversized.data() + 66, 0xFFFFFFFF);
    EXPECT_FALSE(ReadCastMediaTypePacket(oversized));
}

// The block is the 72-byte image and format with no magic, zero-padded to the block size; the
// receiver reads only the first kMediaTypeBlockCopySize bytes of it.
TEST(MediaTypeBlock, GoldenBytesAndTheReceiversCopy) {
    std::array<std::uint8_t, kAudioMediaTypeBlockSize> block;
    // Filled with 0xCC so the zero check below proves WriteMediaTypeBlock writes the padding.
    block.fill(0xCC);
    ASSERT_TRUE(WriteMediaTypeBlock(Pcm22050Stereo(), block));
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 90), Hex(kPcmImage + kPcmFormat));
    for (std::size_t i = 90; i < block.size(); ++i) ASSERT_EQ(block[i], 0) << i;

    std::array<std::uint8_t, kMediaTypeBlockCopySize> copy;
    std::copy_n(block.begin(), copy.size(), copy.begin());
    auto type = ReadMediaTypeBlockCopy(copy);
    ASSERT_TRUE(type);
    EXPECT_TRUE(*type == Pcm22050Stereo());
    // These come from the image fields, not from the format; 4 is the block align of 16-bit
    // stereo.
    EXPECT_EQ(type->lSampleSize, 4u);
    EXPECT_EQ(type->bFixedSizeSamples, TRUE);

    // 128 format bytes are taken whole; 129 would not fit the 200 bytes copied.
    std::array<std::uint8_t, kVideoMediaTypeBlockSize> big{};
    // The video block is large enough that the 129-byte write also succeeds, so the refusal below
    // comes from the copy reader alone.
    ASSERT_TRUE(WriteMediaTypeBlock(AudioTypeWithFormat(128), big));
    std::copy_n(big.begin(), copy.size(), copy.begin());
    auto full = ReadMediaTypeBlockCopy(copy);
    ASSERT_TRUE(full);
    EXPECT_TRUE(*full == AudioTypeWithFormat(128));
    ASSERT_TRUE(WriteMediaTypeBlock(AudioTypeWithFormat(129), big));
    std::copy_n(big.begin(), copy.size(), copy.begin());
    EXPECT_FALSE(ReadMediaTypeBlockCopy(copy));
    // 72 image bytes plus 300 format bytes exceed the 300-byte block.
    EXPECT_FALSE(WriteMediaTypeBlock(AudioTypeWithFormat(300), block)) << "does not fit the 300-byte audio block";
}

TEST(CastAddress, AdvancedPortsAndOldChannelTable) {
    EXPECT_EQ(CastDataPort(62), 4062);
    EXPECT_EQ(CastIdlePort(62), 2062);

    struct Row {
        int channel;
        int n;
    };
    // Channels below 1 clamp to 1 and above 250 to 250, and every endpoint's last octet uses the
    // clamped number, so OldCastEndpoint clamps as well; each stream k from 1 to 4 uses group
    // 236.2.k.n and port 2360 + k.
    for (Row row : {Row{0, 1}, Row{-5, 1}, Row{1, 1}, Row{37, 37}, Row{250, 250}, Row{300, 250}}) {
        SCOPED_TRACE(row.channel);
        EXPECT_EQ(ClampCastChannel(row.channel), row.n);
        const std::string n = std::to_string(row.n);
        EXPECT_EQ(OldCastEndpoint(OldCastStream::AudioData, row.channel), (CastEndpoint{"236.2.1." + n, 2361}));
        EXPECT_EQ(OldCastEndpoint(OldCastStream::AudioType, row.channel), (CastEndpoint{"236.2.2." + n, 2362}));
        EXPECT_EQ(OldCastEndpoint(OldCastStream::VideoData, row.channel), (CastEndpoint{"236.2.3." + n, 2363}));
        EXPECT_EQ(OldCastEndpoint(OldCastStream::VideoType, row.channel), (CastEndpoint{"236.2.4." + n, 2364}));
    }
}

}  // namespace
