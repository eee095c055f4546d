// CWaveFile: the created header byte for byte, reading foreign files (long
// fmt chunks, read-only files, broken headers), seeking, closing, copying and
// the 2 GB limit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "media/wave/CWaveFile.h"
#include "media/wave/PcmPreset.h"
#include "support/TempDir.h"

namespace {

// Copies the file's text from ReadFile into unsigned bytes, so the whole file compares element by
// element with a brace-listed byte vector.
std::vector<std::uint8_t> Bytes(const std::string& path) {
    const std::string s = ReadFile(path);
    return {s.begin(), s.end()};
}

// Emits v lowest byte first; 22050 (0x5622) gives 0x22 0x56 0 0, the same bytes the expected
// header spells out.
std::string Le32(std::uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}
std::string Le16(std::uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }

// A foreign WAV with a fmt chunk of the given size (16, 18, 40 ...), a LIST
// chunk before the data and a trailing chunk after it.
std::string ForeignWav(std::uint32_t fmtSize, const std::string& samples, bool trailing = true) {
    // The 16 fixed bytes of a PCM fmt body: tag 1, 2 channels, 22050 Hz, 88200 bytes a second,
    // 4-byte blocks, 16 bits.
    std::string fmt = Le16(1) + Le16(2) + Le32(22050) + Le32(88200) + Le16(4) + Le16(16);
    // From 18 bytes on, cbSize holds the extension length, so 40 gives 22 and 200 gives 182; the
    // loop below fills those bytes with 0x5A.
    if (fmtSize >= 18) fmt += Le16(static_cast<std::uint16_t>(fmtSize - 18));
    while (fmt.size() < fmtSize) fmt += char(0x5A);
    std::string body = "WAVE";
    body += "fmt " + Le32(fmtSize) + fmt;
    // A reader that skips only the declared 3 bytes lands one byte short of "data".
    body += "LIST" + Le32(3) + "abc" + std::string(1, '\0');  // odd size, padded
    body += "data" + Le32(static_cast<std::uint32_t>(samples.size())) + samples;
    if (trailing) body += "junk" + Le32(4) + "zzzz";
    // The RIFF size counts everything after its own 8-byte header, starting with "WAVE".
    return "RIFF" + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST(WaveFileTest, CreatedHeaderByteForByte) {
    TempDir dir;
    const std::string path = dir.File("tone.wav");
    CWaveFile wav;
    // Preset 11: the rate is rates[11 / 4], 11 % 4 = 3 means stereo, and an odd index means 16
    // bits.
    ASSERT_TRUE(wav.Create(FromUtf8(path).c_str(), 11));  // 22050 Hz 16-bit stereo
    // 12 (RIFF, size, WAVE) + 26 (fmt with 18-byte body) + 12 (fact) + 8 (data header) = 58.
    EXPECT_EQ(wav.DataStart(), 58);
    const std::uint8_t samples[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(wav.Write(samples, 6), 6);
    EXPECT_TRUE(wav.Close());

    // 58 header bytes plus 6 samples make 64, so the RIFF field holds 56.
    const std::vector<std::uint8_t> expected = {
        'R', 'I', 'F', 'F', 56, 0, 0, 0, 'W', 'A', 'V', 'E',         // 64 - 8
        'f', 'm', 't', ' ', 18, 0, 0, 0,                            //
        1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 0x01, 0, 4, 0, 16, 0, 0, 0,  // PCM 2 ch 22050 88200 4 16 0
        'f', 'a', 'c', 't', 4, 0, 0, 0, 0, 0, 0, 0,                  //
        'd', 'a', 't', 'a', 6, 0, 0, 0,                             //
        1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Bytes(path), expected);
}

TEST(WaveFileTest, PresetTableBothWays) {
    const int rates[] = {8000, 11025, 22050, 44100};
    // The index packs the rate in i / 4, stereo in bit 1 and 16-bit depth in bit 0; each format
    // must map back to its own index.
    for (int i = 0; i < kPcmPresetCount; ++i) {
        const auto wfx = PcmPresetFormat(i);
        ASSERT_TRUE(wfx);
        const WAVEFORMATEX f = *wfx;
        EXPECT_EQ(DWORD{f.nSamplesPerSec}, static_cast<DWORD>(rates[i / 4])) << i;
        EXPECT_EQ(int{f.nChannels}, i % 4 >= 2 ? 2 : 1) << i;
        EXPECT_EQ(int{f.wBitsPerSample}, i % 2 ? 16 : 8) << i;
        EXPECT_EQ(int{f.nBlockAlign}, f.nChannels * f.wBitsPerSample / 8) << i;
        EXPECT_EQ(PcmPresetIndex(*wfx), i);
    }
    EXPECT_FALSE(PcmPresetFormat(-1));
    EXPECT_FALSE(PcmPresetFormat(16));
    EXPECT_EQ(PcmPresetIndex(MakePcmWaveFormat(48000, 2, 16)), 3);
    EXPECT_EQ(PcmPresetIndex(MakePcmWaveFormat(44100, 6, 16)), 12);
    CWaveFile wav;
    TempDir dir;
    // An out-of-table preset makes Create fail before any file is made.
    EXPECT_FALSE(wav.Create(FromUtf8(dir.File("x.wav")).c_str(), 16));
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.wav")));
}

TEST(WaveFileTest, ForeignFmtChunksAreReadWithoutOverrun) {
    TempDir dir;
    // 16 has no cbSize, 18 an empty extension, 40 and 200 extensions the reader must skip.
    for (std::uint32_t fmtSize : {16u, 18u, 40u, 200u}) {
        SCOPED_TRACE(fmtSize);
        const std::string path = WriteFile(dir.File("f" + std::to_string(fmtSize) + ".wav"), ForeignWav(fmtSize, "ABCDEFGH"));
        CWaveFile wav;
        ASSERT_TRUE(wav.Open(FromUtf8(path).c_str()));
        const WAVEFORMATEX wfx = wav.Format();
        EXPECT_EQ(int{wfx.nChannels}, 2);
        EXPECT_EQ(DWORD{wfx.nSamplesPerSec}, 22050u);
        EXPECT_EQ(int{wfx.wBitsPerSample}, 16);
        // Same rule as ForeignWav: the bytes past 18, or 0 for a 16-byte chunk.
        EXPECT_EQ(unsigned{wfx.cbSize}, fmtSize >= 18 ? fmtSize - 18 : 0u);
        EXPECT_EQ(wav.DataLength(), 8);  // the trailing chunk is not sample data
        char buf[32] = {};
        EXPECT_EQ(wav.Read(buf, 32), 8);
        EXPECT_EQ(std::string(buf, 8), "ABCDEFGH");
        // At the end of the data chunk, Read returns 0 rather than spilling into the trailing
        // chunk.
        EXPECT_EQ(wav.Read(buf, 32), 0);
        EXPECT_TRUE(wav.Close());
        EXPECT_EQ(ReadFile(path), ForeignWav(fmtSize, "ABCDEFGH"));  // reading leaves the file untouched
    }
}

TEST(WaveFileTest, BrokenHeadersAreRefused) {
    TempDir dir;
    const std::string good = ForeignWav(18, "ABCD", false);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string shortFmt = good;
    // Layout of good: fmt size at 16, fmt body 20..37, LIST at 38 with its size at 42, data at 50
    // with its size at 54, samples from 58. A fmt size of 12 is below the 16 bytes a PCM format
    // needs.
    shortFmt.replace(16, 4, Le32(12));
    std::string hugeFmt = good;
    // Declares a fmt chunk far longer than the file.
    hugeFmt.replace(16, 4, Le32(0xFFFFFFF0u));
    std::string hugeList = good;
    // The LIST size runs past the end, so the search for "data" must stop there.
    hugeList.replace(42, 4, Le32(0x7FFFFFFFu));
    // 30 bytes stop inside the fmt body; 54 bytes end just after the "data" tag, before its size
    // field.
    const Case cases[] = {
        {"empty", ""},
        {"not riff", "RIFX" + good.substr(4)},
        {"not wave", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"short fmt", shortFmt},
        {"fmt past the end", hugeFmt},
        {"chunk past the end", hugeList},
        {"cut in the header", good.substr(0, 30)},
        {"no data", good.substr(0, 54)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile(dir.File("bad.wav"), c.bytes);
        CWaveFile wav;
        EXPECT_FALSE(wav.Open(FromUtf8(path).c_str()));
        // A failed Open must leave the object closed.
        EXPECT_FALSE(wav.IsOpen());
    }
    CWaveFile fresh;
    EXPECT_FALSE(fresh.Open(nullptr));  // no path given and none stored
    EXPECT_FALSE(fresh.Open(u""));
    EXPECT_FALSE(fresh.Open(FromUtf8(dir.File("missing.wav")).c_str()));
}

// Opens a read-only file as the user "nobody" when the test runs as root
// (root may write any file); the checks run in a child process then.
TEST(WaveFileTest, ReadOnlyFileOpensForReading) {
    TempDir dir;
    const std::string path = WriteFile(dir.File("ro.wav"), ForeignWav(18, "12345678"));
    // Read-only for everyone, so Open must fall back to read access.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // The child that gives up root must still be able to reach the file through the directory.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    // Distinct return codes show which step failed, including through the child's exit status.
    const auto check = [&]() -> int {
        CWaveFile wav;
        if (!wav.Open(FromUtf8(path).c_str())) return 1;
        if (!wav.ReadOnly()) return 2;
        char buf[8];
        if (wav.Read(buf, 8) != 8 || std::string(buf, 8) != "12345678") return 3;
        // On a read-only open, Write returns -1; on a closed object it returns 0.
        if (wav.Write(buf, 8) != -1) return 4;
        if (!wav.Close()) return 5;
        if (!wav.Open(nullptr)) return 6;  // the stored path reopens
        return 0;
    };
    // Without root the mode bits already forbid writing, so the check runs in this process.
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), 0);
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first because, once the user id is dropped, setgid is no longer
            // allowed; 10 sets this failure apart from check's codes, and _exit skips the test
            // framework's teardown in the child.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
            ::_exit(check());
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal fails here instead of passing with status 0.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(ReadFile(path), ForeignWav(18, "12345678"));
}

TEST(WaveFileTest, SeekNeverGoesBelowTheDataStart) {
    TempDir dir;
    const std::string path = WriteFile(dir.File("s.wav"), ForeignWav(18, std::string(100, 'x'), false));
    CWaveFile wav;
    ASSERT_TRUE(wav.Open(FromUtf8(path).c_str()));
    const int start = wav.DataStart();
    struct Case {
        int offset, origin, expected;
    };
    // Origin 0 counts from the data start, 1 from the position and 2 back from the data end;
    // anything below the start clamps to it. Rows are order-dependent: after {-5, 0} leaves start,
    // {20, 1} gives start + 20, and {-1000, 1} clamps. From the end, 10 gives 100 - 10 = 90 and
    // -10 goes past the end to 110. A start-relative INT_MAX stops at INT_MAX instead of
    // overflowing.
    const Case cases[] = {
        {10, 0, start + 10}, {-5, 0, start},        {20, 1, start + 20}, {-1000, 1, start},
        {10, 2, start + 90}, {1000, 2, start},      {0, 2, start + 100}, {-10, 2, start + 110},
        {0x7FFFFFFF, 0, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wav.Seek(c.offset, c.origin), c.expected) << c.offset << "," << c.origin;
        EXPECT_EQ(wav.Position(), c.expected);
    }
    // An unknown origin fails.
    EXPECT_EQ(wav.Seek(0, 3), -1);
    // At the 2 GB limit nothing more is written.
    EXPECT_EQ(wav.Write("a", 1), -1);
    // A never-opened object: Seek gives -1, Read and Write give 0, and Close reports false.
    CWaveFile closed;
    EXPECT_EQ(closed.Seek(0, 0), -1);
    EXPECT_EQ(closed.Read(nullptr, 4), 0);
    EXPECT_EQ(closed.Write("a", 1), 0);
    EXPECT_FALSE(closed.Close());
}

TEST(WaveFileTest, FilesOfTwoGigabytesAreRefused) {
    TempDir dir;
    const std::string path = WriteFile(dir.File("big.wav"), ForeignWav(18, "abcd", false));
    // Extends the file to exactly 2 GB without using disk space; Open must refuse a file that
    // size.
    ASSERT_EQ(::truncate(path.c_str(), 0x80000000LL), 0);  // sparse
    CWaveFile wav;
    EXPECT_FALSE(wav.Open(FromUtf8(path).c_str()));
}

TEST(WaveFileTest, CloseMeasuresUpToTheLargerOfPositionAndEnd) {
    TempDir dir;
    const std::string path = dir.File("m.wav");
    CWaveFile wav;
    ASSERT_TRUE(wav.Create(FromUtf8(path).c_str(), 1));  // 8000 Hz 16-bit mono
    const std::string a(100, 'a');
    ASSERT_EQ(wav.Write(a.data(), 100), 100);
    // Seek returns the absolute file position: 58 + 20.
    ASSERT_EQ(wav.Seek(20, 0), 58 + 20);
    // Overwrites bytes 20..23; the position ends at 24, well short of the 100 bytes written.
    ASSERT_EQ(wav.Write("bbbb", 4), 4);
    ASSERT_TRUE(wav.Close());
    auto bytes = Bytes(path);
    // The end known at create is the data start, so the data chunk ends at
    // the position after the second write.
    EXPECT_EQ(bytes[54], 24);
    // The RIFF size is the file end 82 minus the 8-byte RIFF header.
    EXPECT_EQ(bytes[4], 58 + 24 - 8);
    EXPECT_EQ(bytes[46] | bytes[47] | bytes[48] | bytes[49], 0);  // fact stays 0

    // Reopened, appending after the end; a read-only pass changes nothing.
    ASSERT_TRUE(wav.Open(FromUtf8(path).c_str()));
    EXPECT_EQ(wav.DataLength(), 24);
    ASSERT_EQ(wav.Seek(0, 2), 58 + 24);
    ASSERT_EQ(wav.Write("ccc", 3), 3);  // odd: Close pads the chunk
    ASSERT_TRUE(wav.Close());
    bytes = Bytes(path);
    // The data size keeps the odd length 27.
    EXPECT_EQ(bytes[54], 27);
    // The RIFF size includes the pad byte: 58 + 27 + 1 - 8.
    EXPECT_EQ(bytes[4], 58 + 28 - 8);
    ASSERT_TRUE(wav.Open(FromUtf8(path).c_str()));
    char buf[64];
    // The pad byte is not sample data, so only 27 bytes are read.
    EXPECT_EQ(wav.Read(buf, 64), 27);
    EXPECT_EQ(std::string(buf + 20, 7), "bbbbccc");
}

TEST(WaveFileTest, CopyToGivesACompleteFileAndTheRecordingGoesOn) {
    TempDir dir;
    const std::string path = dir.File("rec.wav");
    const std::string copy = dir.File("copy.wav");
    CWaveFile wav;
    // CopyTo with nothing open fails.
    EXPECT_FALSE(wav.CopyTo(FromUtf8(copy).c_str()));
    ASSERT_TRUE(wav.Create(FromUtf8(path).c_str(), 3));
    ASSERT_EQ(wav.Write("0123456789", 10), 10);
    ASSERT_TRUE(wav.CopyTo(FromUtf8(copy).c_str()));
    EXPECT_TRUE(wav.IsOpen());
    // CopyTo leaves the recording's position at 58 + 10.
    EXPECT_EQ(wav.Position(), 68);

    CWaveFile snapshot;
    ASSERT_TRUE(snapshot.Open(FromUtf8(copy).c_str()));
    // The copy carries a finished header: data length 10 and a file size of exactly 68.
    EXPECT_EQ(snapshot.DataLength(), 10);
    EXPECT_EQ(std::filesystem::file_size(copy), 68u);

    ASSERT_EQ(wav.Write("abcdef", 6), 6);
    ASSERT_TRUE(wav.Close());
    ASSERT_TRUE(wav.Open(FromUtf8(path).c_str()));
    char buf[32];
    // Both writes are there, so the recording carried on after the copy.
    ASSERT_EQ(wav.Read(buf, 32), 16);
    EXPECT_EQ(std::string(buf, 16), "0123456789abcdef");

    // A target that cannot be made: false, and the recording stays open.
    ASSERT_TRUE(wav.Seek(0, 2) > 0);
    EXPECT_FALSE(wav.CopyTo(FromUtf8(dir.File("no/such/dir/x.wav")).c_str()));
    EXPECT_TRUE(wav.IsOpen());
}

}  // namespace
