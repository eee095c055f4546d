// The transfer's wire bodies, blocks, bitmaps, paths and settings, with the
// hostile inputs the receivers must refuse.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/Bytes.h"
#include "support/TempDir.h"
#include "tools/filetransfer/CollectionBlocks.h"
#include "tools/filetransfer/CsvLog.h"
#include "tools/filetransfer/DistributionPackets.h"
#include "tools/filetransfer/PacketBitmap.h"
#include "tools/filetransfer/TransferPaths.h"
#include "tools/filetransfer/TransferSettings.h"

namespace {

namespace fs = std::filesystem;
using namespace ft;

// Writes the words in the same byte order the packets use (little-endian, as the golden bodies
// below show), then appends the zero padding.
std::vector<std::uint8_t> Body(std::initializer_list<std::uint32_t> words, std::size_t extra = 0) {
    ByteWriter w;
    for (auto v : words) w.U32(v);
    w.Zeros(extra);
    return w.Take();
}

TEST(PacketBitmap, MostSignificantBitFirstAndCompleteness) {
    PacketBitmap b(16);
    EXPECT_TRUE(b.Set(9));
    // Block 9 lies in byte 9 / 8 = 1, at position 9 % 8 = 1 counted from the top bit, so the mask
    // is 0x80 >> 1 = 0x40. Set returns false for a block already set and for an index at or past
    // the count.
    EXPECT_EQ(b.Bytes()[1], 0x40);  // block 9 is bit 6 of byte 1
    EXPECT_FALSE(b.Set(9));
    EXPECT_FALSE(b.Set(16));
    for (std::uint32_t i = 0; i < 16; ++i) b.Set(i);
    EXPECT_TRUE(b.IsComplete());

    // A count that is not a multiple of 8: only the top bits of the last byte count.
    PacketBitmap c(10);
    // Ten blocks need two bytes. CopyFrom keeps only the top two bits of the last byte, so 0xFF
    // becomes 0xC0, and 0x80 leaves block 9 unset.
    c.CopyFrom(std::vector<std::uint8_t>{0xFF, 0xFF});
    EXPECT_TRUE(c.IsComplete());
    EXPECT_EQ(c.CountSet(), 10u);
    EXPECT_EQ(c.Bytes()[1], 0xC0);
    c.CopyFrom(std::vector<std::uint8_t>{0xFF, 0x80});
    EXPECT_FALSE(c.IsComplete());
    EXPECT_TRUE(PacketBitmap(0).IsComplete());  // an empty file is complete
    EXPECT_EQ(PacketBitmap::BytesFor(8), 1u);
}

TEST(DistributionPackets, RoundTripAndGoldenLayout) {
    // A new-file packet is type 11 and is sent three times. Its body holds command 100, the file
    // size, the packet size, and then the path from byte 12.
    auto p = NewFilePacket({5000, 1024, u"C:\\tmp\\lesson.dlp"});
    EXPECT_EQ(p.type, 11);
    EXPECT_EQ(p.copies, 3);
    ASSERT_EQ(p.body.size(), kNewFileBodySize);
    EXPECT_EQ(LoadU32(p.body.data()), 100u);
    EXPECT_EQ(LoadU32(p.body.data() + 4), 5000u);
    EXPECT_EQ(LoadU32(p.body.data() + 8), 1024u);
    EXPECT_EQ(p.body[12], 'C');
    auto parsed = ParseCommand(p.body);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->newFile.path, u"C:\\tmp\\lesson.dlp");

    auto map = MapPacket(std::vector<std::uint8_t>{0xFF, 0x80});
    EXPECT_EQ(map.copies, 2);
    // A map body is command 103, the bitmap's byte count and the bitmap itself. A data body is the
    // packet index, the length and the bytes.
    EXPECT_EQ(map.body, (std::vector<std::uint8_t>{103, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0x80}));
    auto data = DataPacketOf(7, std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_EQ(data.type, 12);
    EXPECT_EQ(data.body, (std::vector<std::uint8_t>{7, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3}));
}

TEST(DistributionPackets, HostileBodiesAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> body;
    };
    const Case commands[] = {
        {"empty", {}},
        {"unknown command", Body({99})},
        {"packet size 0", Body({100, 10, 0}, 520)},
        {"packet size above 32 KB", Body({100, 10, 32769}, 520)},
        {"more packets than a bitmap datagram holds", Body({100, 0xFFFFFFFF, 1024}, 520)},
        {"new file without a path", Body({100, 10, 1024})},
        {"map count beyond the datagram", Body({103, 5}, 4)},
    };
    for (const auto& c : commands) EXPECT_FALSE(ParseCommand(c.body)) << c.what;
    EXPECT_TRUE(ParseCommand(Body({100, 0, 1024}, 520))) << "a zero-length file is fine";
    EXPECT_EQ(PacketCountOf(0, 1024), 0u);
    // 515840 packets is the largest count accepted; a file one byte longer would need 515841 and
    // is refused.
    EXPECT_EQ(PacketCountOf(515840u * 1024, 1024), 515840u);
    EXPECT_FALSE(PacketCountOf(515840u * 1024 + 1, 1024));

    EXPECT_FALSE(ParseData(Body({0, 9}, 8))) << "length beyond the datagram";
    auto d = ParseData(Body({2, 4}, 4));
    ASSERT_TRUE(d);
    // File of 2052 bytes in 1024-byte packets: packet 2 has 4 bytes exactly.
    EXPECT_TRUE(DataFits(*d, 2052, 1024));
    EXPECT_FALSE(DataFits(*d, 2053, 1024)) << "shorter than its packet";
    EXPECT_FALSE(DataFits(*d, 2048, 1024)) << "index past the last packet";
    EXPECT_FALSE(DataFits(*d, 2052, 0));
}

TEST(CollectionBlocks, CommandsAndHeaders) {
    // The trailing backslash is removed from the source path, and the destination folder is given
    // one.
    auto begin = BeginBlock(u"C:\\rec\\tom.mp3\\", u"D:\\collect\\Tom");
    ASSERT_TRUE(begin);
    ParsedBlock p = ParseBlock(*begin);
    EXPECT_EQ(p.kind, BlockKind::Begin);
    EXPECT_EQ(p.sourcePath, u"C:\\rec\\tom.mp3");
    EXPECT_EQ(p.destFolder, u"D:\\collect\\Tom\\");
    EXPECT_EQ(ParseBlock(EndBlock()).kind, BlockKind::End);
    EXPECT_EQ(ParseBlock(ExitBlock()).kind, BlockKind::Exit);

    auto header = HeaderBlock(u"D:\\c\\Tom\\a\"b.wav", 1234, 99999999999LL);
    ASSERT_TRUE(header);
    p = ParseBlock(*header);
    ASSERT_EQ(p.kind, BlockKind::Header);
    // The size and total follow the last two quotes, so the path itself may contain a quote, and
    // the total holds values beyond 32 bits.
    EXPECT_EQ(p.path, u"D:\\c\\Tom\\a\"b.wav");  // split at the last two quotes
    EXPECT_EQ(p.size, 1234);
    EXPECT_EQ(p.total, 99999999999LL);

    EXPECT_FALSE(TextBlock(WString(512, u'x'))) << "511 characters at most";
    EXPECT_TRUE(TextBlock(WString(511, u'x')));
    // Refused: a negative size, a size past 2147483647, a missing total, a non-digit, an empty
    // path, no quotes, and a begin block without a destination.
    for (const char16_t* bad : {u"p\"-1\"5", u"p\"2147483648\"5", u"p\"12\"", u"p\"1x\"5", u"\"12\"5", u"no quotes",
                                u".RECVBEGIN\"only-source"})
        EXPECT_EQ(ParseBlock(*TextBlock(bad)).kind, BlockKind::Invalid) << ToUtf8(bad);
    // A block with no terminator yields exactly kBlockChars characters.
    Block unterminated;
    unterminated.fill('A');
    EXPECT_EQ(BlockText(unterminated).size(), kBlockChars);
}

TEST(TransferPaths, NamesFromTheNetworkStayInside) {
    // Only the last component is kept, with either separator. Empty names, names ending in a
    // separator and dot names are refused.
    EXPECT_EQ(SafeFileName(u"C:\\tmp\\a.wav"), u"a.wav");
    EXPECT_EQ(SafeFileName(u"/tmp/a.wav"), u"a.wav");
    for (const char16_t* bad : {u"", u"x/", u"..", u"a\\..", u".", u"dir/."}) EXPECT_FALSE(SafeFileName(bad)) << ToUtf8(bad);

    const fs::path root = "/r";
    // Both separators are accepted. Parent steps, absolute or drive paths, empty components and an
    // empty name are refused.
    EXPECT_EQ(ResolveUnder(root, u"a\\b/c.wav"), fs::path("/r/a/b/c.wav"));
    for (const char16_t* bad : {u"../x", u"a/../../x", u"/etc/passwd", u"\\x", u"a//b", u"C:\\x", u"a/", u""})
        EXPECT_FALSE(ResolveUnder(root, bad)) << ToUtf8(bad);
    EXPECT_EQ(FolderPart(u"D:\\c\\Tom\\rec.mp3"), u"D:\\c\\Tom\\");
    EXPECT_EQ(Extension(u"D:\\c\\Tom\\rec.mp3"), u".mp3");
}

TEST(TransferPaths, WalkSkipsDotEntriesByNameNotTheFirstEmptyFile) {
    TempDir dir;
    WriteFile(dir.File("a-empty"), "");
    WriteFile(dir.File("b-empty"), "");
    WriteFile(dir.File("c.wav"), "xyz");
    WriteFile(dir.File("sub/d.wav"), "12345");
    auto entries = ListEntries(dir.Path(), true);
    std::vector<std::string> names;
    for (auto& e : entries) names.push_back(e.name);
    // The names come back sorted, and both empty files are listed. The total of 8 adds 3 bytes
    // from c.wav and 5 from sub/d.wav, while the pattern total counts only c.wav.
    EXPECT_EQ(names, (std::vector<std::string>{"a-empty", "b-empty", "c.wav", "sub"}));
    auto wav = ListEntries(dir.Path() / "*.wav", false);
    ASSERT_EQ(wav.size(), 1u);
    EXPECT_EQ(TotalSize(dir.Path()), 8u);
    EXPECT_EQ(TotalSize(dir.Path() / "*.wav"), 3u);
}

TEST(TransferSettings, ValuesAreClamped) {
    TempDir dir;
    WriteFile(dir.File("dll.ini"), "[Setting]\r\nTransPackSize=0\r\nTransCount=100\r\nTransPerSleep=-3\r\n");
    TransferSettings s = TransferSettings::Read(dir.File("dll.ini"));
    // Out-of-range values are clamped: a packet size of 0 becomes 1 KB, a count of 100 becomes 40,
    // and a sleep of -3 becomes 1 ms. A packet size of 64 KB is capped at 32768 bytes, and a
    // missing file gives 8 KB, 3 and 10.
    EXPECT_EQ(s.packSizeKb, 1);
    EXPECT_EQ(s.transCount, 40);
    EXPECT_EQ(s.perSleepMs, 1);
    EXPECT_EQ(TransferSettings::Clamped(64, 3, 10).PacketSize(), 32768u);
    TransferSettings d = TransferSettings::Read(dir.File("missing.ini"));
    EXPECT_EQ(d.PacketSize(), 8192u);
    EXPECT_EQ(d.transCount, 3);
    EXPECT_EQ(d.perSleepMs, 10);
}

TEST(CsvLog, HeaderOnceAndCrLfRows) {
    TempDir dir;
    std::tm t{};
    // 126 is 2026 counted from 1900, and month 11 is December.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 3;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(CsvFileName(t), "2026.12.03.csv");
    EXPECT_EQ(CsvDate(t), u"2026/12/03   09:05:07");
    const std::string csv = dir.File("log.csv");
    ASSERT_TRUE(WriteCsvLog(u"Tom", u"Failed", u"d1", u"a.wav", csv));
    ASSERT_TRUE(WriteCsvLog(u"Ann", u"Failed", u"d2", u"b.wav", csv));
    // A call with an empty path still reports success.
    ASSERT_TRUE(WriteCsvLog(u"", u"", u"", u"", ""));
    // The header is written only once, and the date is the last column, though it is passed before
    // the media file.
    EXPECT_EQ(ReadFile(csv), "Student Name,State,MediaFile,Date\r\nTom,Failed,a.wav,d1\r\nAnn,Failed,b.wav,d2\r\n");
}

}  // namespace
