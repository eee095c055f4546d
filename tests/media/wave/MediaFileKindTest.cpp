// File kinds by extension, the sniffed ".mpg" signatures, and WAV mixing
// checked against sums computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "media/wave/CWaveFile.h"
#include "media/wave/MediaFileKind.h"
#include "media/wave/WaveMix.h"
#include "support/TempDir.h"

namespace {

// Kinds come from the extension after the last dot, in any case. Only ".mpg" is opened and
// sniffed.
TEST(MediaFileKindTest, ExtensionTable) {
    struct Case {
        const char16_t* path;
        int kind;
    };
    // A path with no dot gives 0. Unknown extensions, a bare trailing dot and a dot inside a
    // folder name give 22. An .mpg that cannot be opened falls back to 3.
    const Case cases[] = {
        {u"/a/noext", 0}, {u"x.mp1", 1}, {u"x.MP2", 1}, {u"x.mp3", 1}, {u"x.mpa", 1}, {u"x.mpv", 2},
        {u"x.mpeg", 3}, {u"x.dat", 4}, {u"x.m2a", 5}, {u"x.m2v", 6}, {u"x.vob", 7}, {u"x.M2S", 7},
        {u"x.mp4", 10}, {u"x.avi", 11}, {u"x.Wav", 12}, {u"x.mid", 13}, {u"x.rmi", 13}, {u"x.cda", 14},
        {u"x.mov", 15}, {u"x.qt", 15}, {u"x.au", 16}, {u"x.snd", 16}, {u"x.aif", 16}, {u"x.aifc", 16},
        {u"x.aiff", 16}, {u"x.m3u", 17}, {u"x.asf", 18}, {u"x.asx", 18}, {u"x.wmv", 18}, {u"x.wma", 19},
        {u"x.ra", 20}, {u"x.ram", 20}, {u"x.rm", 20}, {u"x.rmm", 20}, {u"x.ogg", 22}, {u"x.", 22},
        {u"dir.d/file", 22},  // the last dot wins, even inside a folder name
        {u"/no/such/file.mpg", 3},  // cannot be opened
    };
    for (const Case& c : cases) EXPECT_EQ(GetMediaFileKind(c.path), c.kind) << ToUtf8(c.path);

    // Video kinds are 2, 3, 4 and 6 to 11. Audio-only kinds are 1, 12, 14 and 19. Kind 5, from
    // ".m2a", counts as neither.
    for (int kind = 0; kind <= 22; ++kind) {
        const bool video = kind == 2 || kind == 3 || kind == 4 || (kind >= 6 && kind <= 11);
        const bool audio = kind == 1 || kind == 12 || kind == 14 || kind == 19;
        EXPECT_EQ(IsVideoKind(kind), video ? 1 : 0) << kind;
        EXPECT_EQ(IsAudioOnlyKind(kind), audio ? 1 : 0) << kind;
    }
}

TEST(MediaFileKindTest, MpgSignatures) {
    TempDir dir;
    const std::string zeros(16, '\0');
    struct Case {
        const char* name;
        std::string head;
        int kind;
    };
    // The byte after the pack start code decides: the mpeg-2 case gives 7, while the mpeg-1 case
    // and the one with top bits 11 give 3. A 0x47 lead byte gives 8 only when at least 16 bytes
    // are present.
    const Case cases[] = {
        {"cdxa", std::string("RIFF\x10\0\0\0CDXAfmt ", 16), 9},
        {"riff not cdxa", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), 3},
        {"mpeg-2 pack", std::string("\0\0\1\xBA\x44", 5) + std::string(11, '\0'), 7},
        {"mpeg-1 pack", std::string("\0\0\1\xBA\x21", 5) + std::string(11, '\0'), 3},
        {"pack, top bits 11", std::string("\0\0\1\xBA\xC4", 5) + std::string(11, '\0'), 3},
        {"transport", "\x47" + std::string(15, '\x1F'), 8},
        {"transport, 15 bytes", "\x47" + std::string(14, '\x1F'), 3},
        {"other", zeros, 3},
        {"empty", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A tail is added so that a full 16-byte head is not also the end of the file.
        WriteFile(dir.File("clip.mpg"), c.head + "tail bytes after the head");
        // Heads shorter than 16 bytes are rewritten alone, so the file really is that short. The
        // 15-byte transport case and the empty case rely on this.
        if (c.head.size() < 16) WriteFile(dir.File("clip.mpg"), c.head);
        EXPECT_EQ(GetMediaFileKind(FromUtf8(dir.File("clip.mpg"))), c.kind);
    }
    // In capitals the signature still counts; as ".mpeg" the file is not read.
    WriteFile(dir.File("TS.MPG"), "\x47" + std::string(31, '\x1F'));
    // The uppercase ".MPG" is still sniffed and reports transport, 8.
    EXPECT_EQ(GetMediaFileKind(FromUtf8(dir.File("TS.MPG"))), 8);
    WriteFile(dir.File("ts.mpeg"), "\x47" + std::string(31, '\x1F'));
    // The same bytes named ".mpeg" give 3 from the table alone.
    EXPECT_EQ(GetMediaFileKind(FromUtf8(dir.File("ts.mpeg"))), 3);
}

// Writes a WAV of the given format with sample values from f(i).
template <typename F>
void MakeWav(const std::string& path, int rate, int channels, int bits, int frames, F f) {
    CWaveFile wav;
    // A failing ASSERT here returns only from MakeWav, and the calling test goes on with what was
    // written.
    ASSERT_TRUE(wav.Create(FromUtf8(path).c_str(), MakePcmWaveFormat(rate, channels, bits)));
    std::vector<std::uint8_t> data;
    // Samples are interleaved, frames times channels of them. An 8-bit value is one byte, and
    // other widths are written as two bytes, low byte first.
    for (int i = 0; i < frames * channels; ++i) {
        const int v = f(i);
        if (bits == 8) {
            data.push_back(static_cast<std::uint8_t>(v));
        } else {
            data.push_back(static_cast<std::uint8_t>(v & 0xFF));
            data.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
    }
    ASSERT_EQ(wav.Write(data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
    ASSERT_TRUE(wav.Close());
}

// The result is the whole data chunk. wfx, when given, receives the file's format.
std::vector<std::uint8_t> DataOf(const std::string& path, WAVEFORMATEX* wfx = nullptr) {
    CWaveFile wav;
    EXPECT_TRUE(wav.Open(FromUtf8(path).c_str()));
    std::vector<std::uint8_t> data(static_cast<std::size_t>(wav.DataLength()));
    EXPECT_EQ(wav.Read(data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
    if (wfx) *wfx = wav.Format();
    return data;
}

TEST(WaveMixTest, SixteenBitMixAsLongAsTheShorterFile) {
    TempDir dir;
    // 100,000 frames of stereo: more than one 64 KB block.
    const auto a = [](int i) { return static_cast<int>(std::lround(32767 * std::sin(i * 0.01))); };
    const auto b = [](int i) { return i % 2 ? -32768 + i % 7 : 32767 - i % 7; };
    // 100000 stereo frames of 4 bytes each make 400000 bytes, which is several 64 KB blocks.
    MakeWav(dir.File("a.wav"), 22050, 2, 16, 100000, a);
    // The odd frame count of 70001 makes the output end partway through a block.
    MakeWav(dir.File("b.wav"), 22050, 2, 16, 70001, b);
    ASSERT_TRUE(MixWaveFiles(FromUtf8(dir.File("a.wav")).c_str(), FromUtf8(dir.File("b.wav")).c_str(),
                             FromUtf8(dir.File("out.wav")).c_str()));
    WAVEFORMATEX wfx{};
    const auto out = DataOf(dir.File("out.wav"), &wfx);
    EXPECT_EQ(int{wfx.nChannels}, 2);
    EXPECT_EQ(DWORD{wfx.nSamplesPerSec}, 22050u);
    // The output is 70001 frames of 4 bytes, or 280004 bytes, the shorter input's length.
    ASSERT_EQ(out.size(), 70001u * 4);
    for (int i = 0; i < 70001 * 2; ++i) {
        const auto got = static_cast<std::int16_t>(out[2 * i] | out[2 * i + 1] << 8);
        // The first file is weighted 0.44 and the second 0.55, then truncated toward zero. At i =
        // 0, a is 0 and b is 32767, giving 18021.85, which becomes 18021.
        const auto want = static_cast<std::int16_t>(std::trunc(a(i) * 0.44 + b(i) * 0.55));
        ASSERT_EQ(got, want) << i;
    }
    // The other way round the output is as long as the shorter file too.
    ASSERT_TRUE(MixWaveFiles(FromUtf8(dir.File("b.wav")).c_str(), FromUtf8(dir.File("a.wav")).c_str(),
                             FromUtf8(dir.File("out2.wav")).c_str()));
    EXPECT_EQ(DataOf(dir.File("out2.wav")).size(), 70001u * 4);
}

TEST(WaveMixTest, EightBitSamplesAreUnsigned) {
    TempDir dir;
    // Sample values span the whole unsigned byte range 0 to 255.
    const auto a = [](int i) { return (i * 37) % 256; };
    const auto b = [](int i) { return 255 - (i * 11) % 256; };
    MakeWav(dir.File("a.wav"), 8000, 1, 8, 500, a);
    MakeWav(dir.File("b.wav"), 8000, 1, 8, 500, b);
    ASSERT_TRUE(MixWaveFiles(FromUtf8(dir.File("a.wav")).c_str(), FromUtf8(dir.File("b.wav")).c_str(),
                             FromUtf8(dir.File("out.wav")).c_str()));
    const auto out = DataOf(dir.File("out.wav"));
    ASSERT_EQ(out.size(), 500u);
    // The same weights apply to the unsigned bytes. At i = 1, 37 × 0.44 + 244 × 0.55 = 150.48,
    // which becomes 150.
    for (int i = 0; i < 500; ++i) EXPECT_EQ(out[i], static_cast<int>(a(i) * 0.44 + b(i) * 0.55)) << i;
}

TEST(WaveMixTest, UnmixableInputsFail) {
    TempDir dir;
    const auto one = [](int) { return 100; };
    MakeWav(dir.File("s16.wav"), 22050, 2, 16, 1000, one);
    MakeWav(dir.File("m16.wav"), 22050, 1, 16, 1000, one);
    MakeWav(dir.File("r16.wav"), 44100, 2, 16, 1000, one);
    // 24 frames times 2 channels times 2 bytes makes the 96 bytes.
    MakeWav(dir.File("tiny.wav"), 22050, 2, 16, 24, one);  // 96 data bytes
    MakeWav(dir.File("f32.wav"), 22050, 2, 32, 1000, one);
    struct Case {
        const char* a;
        const char* b;
    };
    // The cases fail on a channel mismatch, a rate mismatch, the tiny file in either order, 32-bit
    // samples even when matched with themselves, and a missing input.
    const Case cases[] = {
        {"s16.wav", "m16.wav"}, {"s16.wav", "r16.wav"}, {"s16.wav", "tiny.wav"},
        {"tiny.wav", "s16.wav"}, {"f32.wav", "f32.wav"}, {"s16.wav", "missing.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " + " + c.b);
        EXPECT_FALSE(MixWaveFiles(FromUtf8(dir.File(c.a)).c_str(), FromUtf8(dir.File(c.b)).c_str(),
                                  FromUtf8(dir.File("out.wav")).c_str()));
    }
    // Valid inputs still fail when the output folder does not exist.
    EXPECT_FALSE(MixWaveFiles(FromUtf8(dir.File("s16.wav")).c_str(), FromUtf8(dir.File("s16.wav")).c_str(),
                              FromUtf8(dir.File("no/dir/out.wav")).c_str()));
}

}  // namespace
