// Reading ".bmp" files into CDIB and CDIBSectionBitmap: every depth and
// layout the program meets reads as its picture; damaged files are refused
// without reading outside the file.
#include <gtest/gtest.h>

#include <QImage>
#include <random>

#include "BmpFixtures.h"
#include "support/TempDir.h"
#include "ui/bitmap/DIB.h"
#include "ui/bitmap/DIBSectionBitmap.h"

using namespace bmptest;

namespace {

// One well-formed file shape: the name SCOPED_TRACE prints, and the colour count CDIB must report
// after reading. That count is 2, 16 or 256 for the indexed depths unless clrUsed names fewer, and
// 0 for 16, 24 and 32 bits, which carry no table.
struct GoodCase {
    const char* name;
    BmpLayout layout;
    int numColors;  // CDIB::NumColors after reading
};

// Sets only width, height and depth, so every other BmpLayout field keeps its default and each
// case changes just what it names.
BmpLayout Layout(int w, int h, int depth) {
    BmpLayout s;
    s.width = w;
    s.height = h;
    s.depth = depth;
    return s;
}
// Takes the layout by value, lets the lambda edit that copy and returns it, so a varied case stays
// one expression inside the braced list.
BmpLayout With(BmpLayout s, auto change) {
    change(s);
    return s;
}

// Cases that must all read: each depth, top-down rows, short tables, trailing bytes, pixels cut
// short (read zero-filled), a gap before the pixels, and larger headers with bit fields. For the
// gap case, offBits 14 + 40 + 1024 + 100 is the file header, the 40-byte info header and the
// 256-entry table of 4 bytes each, plus 100 unused bytes.
std::vector<GoodCase> GoodCases() {
    std::vector<GoodCase> cases = {
        {"1bit", Layout(13, 4, 1), 2},
        {"4bit", Layout(7, 3, 4), 16},
        {"8bit", Layout(5, 3, 8), 256},
        {"16bit", Layout(6, 2, 16), 0},
        {"24bit", Layout(5, 3, 24), 0},
        {"32bit", Layout(4, 3, 32), 0},
        {"1bit top-down", With(Layout(9, 3, 1), [](BmpLayout& s) { s.topDown = true; }), 2},
        {"4bit top-down", With(Layout(7, 3, 4), [](BmpLayout& s) { s.topDown = true; }), 16},
        {"8bit top-down", With(Layout(5, 4, 8), [](BmpLayout& s) { s.topDown = true; }), 256},
        {"24bit top-down", With(Layout(3, 3, 24), [](BmpLayout& s) { s.topDown = true; }), 0},
        {"32bit top-down", With(Layout(3, 5, 32), [](BmpLayout& s) { s.topDown = true; }), 0},
        {"8bit 16 colours used", With(Layout(6, 2, 8), [](BmpLayout& s) { s.clrUsed = 16; }), 16},
        {"8bit 1 colour used", With(Layout(3, 2, 8), [](BmpLayout& s) { s.clrUsed = 1; }), 1},
        {"24bit width 1", Layout(1, 3, 24), 0},
        {"8bit trailing bytes", With(Layout(5, 3, 8), [](BmpLayout& s) { s.trailing = 37; }), 256},
        {"8bit pixels cut short", With(Layout(5, 3, 8), [](BmpLayout& s) { s.cutPixels = 11; }), 256},
        {"24bit pixels cut short", With(Layout(5, 3, 24), [](BmpLayout& s) { s.cutPixels = 20; }), 0},
        {"8bit no pixels at all", With(Layout(4, 2, 8), [](BmpLayout& s) { s.cutPixels = 8; }), 256},
        {"8bit top-down cut short", With(Layout(4, 3, 8), [](BmpLayout& s) { s.topDown = true; s.cutPixels = 6; }), 256},
        {"8bit gap before pixels", With(Layout(4, 2, 8), [](BmpLayout& s) { s.offBits = 14 + 40 + 1024 + 100; }), 256},
        {"8bit version-5 header", With(Layout(5, 3, 8), [](BmpLayout& s) { s.infoSize = 124; }), 256},
        {"32bit bit fields", With(Layout(4, 2, 32), [](BmpLayout& s) {
             // Compression 3 takes its colours from the masks. Here masks[0], taken as red, is the
             // low byte, the reverse of the usual layout, so a reader that ignored the masks would
             // swap red and blue and fail the Diff.
             s.compression = 3;
             s.masks[0] = 0x000000FF; s.masks[1] = 0x0000FF00; s.masks[2] = 0x00FF0000;
         }), 0},
        {"32bit bit fields in version-4 header", With(Layout(3, 2, 32), [](BmpLayout& s) {
             s.compression = 3;
             // With infoSize 108 the colour data starts after a 108-byte header, so the reader
             // must step by biSize and not by a fixed 40.
             s.infoSize = 108;
             s.masks[0] = 0x000000FF; s.masks[1] = 0x0000FF00; s.masks[2] = 0x00FF0000;
         }), 0},
    };
    return cases;
}

}  // namespace

// Each file is read from memory, and its picture is compared pixel by pixel with what MakeBmp says
// it draws, so row order, cut data and masks are checked, not only the size.
TEST(DibRead, ReadsEveryDepthAndLayoutAsItsPicture) {
    for (const GoodCase& c : GoodCases()) {
        SCOPED_TRACE(c.name);
        const BmpFile file = MakeBmp(c.layout);
        CDIB dib;
        ASSERT_TRUE(dib.Read(file.bytes));
        EXPECT_EQ(dib.GetWidth(), c.layout.width);
        EXPECT_EQ(dib.GetHeight(), c.layout.height);  // stored bottom-up, height positive
        EXPECT_EQ(dib.NumColors(), c.numColors);
        EXPECT_EQ(Diff(dib.ToImage(), file.expected), "");
    }
}

// Five 8-bit pixels take 5 bytes, padded to 8 because rows are whole multiples of 4 bytes, so
// three rows take 24 bytes; the 37 trailing bytes are kept after them.
TEST(DibRead, KeepsTrailingBytesAndZeroFillsMissingPixels) {
    BmpLayout s = Layout(5, 3, 8);  // rows of 8 bytes
    s.trailing = 37;
    CDIB withTrailing;
    ASSERT_TRUE(withTrailing.Read(MakeBmp(s).bytes));
    EXPECT_EQ(withTrailing.Bits().size(), 3u * 8 + 37);
    EXPECT_EQ(withTrailing.Bits().back(), 0x5A);

    s.trailing = 0;
    s.cutPixels = 11;
    CDIB cut;
    ASSERT_TRUE(cut.Read(MakeBmp(s).bytes));
    ASSERT_EQ(cut.Bits().size(), 3u * 8);
    // With 11 of the 24 bytes cut, 24 - 11 = 13, so indexes 13 up to 23 are the missing ones and
    // must read as zero.
    for (std::size_t i = 13; i < 24; ++i) EXPECT_EQ(cut.Bits()[i], 0) << i;
}

// Run-length files are expanded while reading, so the header afterwards says BI_RGB and later code
// sees plain rows.
TEST(DibRead, RunLengthFilesAreDecoded) {
    for (const auto& [name, file] : {std::pair{"RLE8", MakeRle8()}, std::pair{"RLE4", MakeRle4()}}) {
        SCOPED_TRACE(name);
        CDIB dib;
        ASSERT_TRUE(dib.Read(file.bytes));
        EXPECT_EQ(dib.Header().biCompression, BI_RGB);
        EXPECT_EQ(Diff(dib.ToImage(), file.expected), "");
    }
}

TEST(DibRead, ColourTableCountsFollowEachClass) {
    // CDIB trusts biClrUsed of an 8-bit file; the section bitmap always takes 256.
    BmpLayout s = Layout(6, 2, 8);
    s.clrUsed = 16;
    s.tableEntries = 256;  // a full table in the file, of which the header names 16
    // The pixels are placed after all 256 entries, so both readers find the same pixels whatever
    // colour count each uses.
    s.offBits = 14 + 40 + 1024;
    const BmpFile file = MakeBmp(s);
    CDIB dib;
    ASSERT_TRUE(dib.Read(file.bytes));
    EXPECT_EQ(dib.NumColors(), 16);

    // The section bitmap reads only from a path, so the same bytes go through a file in a
    // temporary folder.
    TempDir dir;
    const std::string path = WriteFile(dir.File("c.bmp"), ToString(file.bytes));
    CDIBSectionBitmap section;
    ASSERT_TRUE(section.Load(path));
    EXPECT_EQ(section.GetColorCount(), 256);
    // All 256 entries must match, including the 240 past biClrUsed, so the section bitmap must
    // have copied the whole table from the file.
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD c = section.GetInfo()->bmiColors[i];
        ASSERT_EQ(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue), TableColour(i)) << i;
    }
}

// For each plain depth the section bitmap must keep the file's bit count and draw the expected
// picture.
TEST(DibRead, SectionBitmapReadsWhatTheSkinEngineReads) {
    TempDir dir;
    for (int depth : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(depth);
        const BmpFile file = MakeBmp(Layout(7, 3, depth));
        const std::string path = WriteFile(dir.File("d.bmp"), ToString(file.bytes));
        CDIBSectionBitmap bmp;
        ASSERT_TRUE(bmp.Load(path));
        EXPECT_EQ(bmp.GetBitCount(), depth);
        EXPECT_EQ(Diff(bmp.ToImage(), file.expected), "");
    }
    // What the skin engine draws, the section bitmap reads too.
    struct Read {
        const char* name;
        BmpFile file;
    };
    // These masks put red in the high byte, the opposite of the bit-field good case, so both mask
    // orders are read.
    BmpLayout masks = Layout(4, 2, 32);
    masks.compression = 3;
    masks.masks[0] = 0x00FF0000;
    masks.masks[1] = 0x0000FF00;
    masks.masks[2] = 0x000000FF;
    const Read read[] = {
        {"version-4 header", MakeBmp(With(Layout(4, 2, 8), [](BmpLayout& s) { s.infoSize = 108; }))},
        {"version-5 header", MakeBmp(With(Layout(4, 2, 8), [](BmpLayout& s) { s.infoSize = 124; }))},
        {"top-down", MakeBmp(With(Layout(4, 2, 24), [](BmpLayout& s) { s.topDown = true; }))},
        {"last row cut short", MakeBmp(With(Layout(4, 2, 8), [](BmpLayout& s) { s.cutPixels = 1; }))},
        {"bit fields", MakeBmp(masks)},
        {"RLE8", MakeRle8()},
        {"RLE4", MakeRle4()},
    };
    // Each file overwrites the same path in turn. CDIB's picture is the reference, so the two
    // readers must agree.
    for (const Read& r : read) {
        SCOPED_TRACE(r.name);
        const std::string path = WriteFile(dir.File("r.bmp"), ToString(r.file.bytes));
        CDIB dib;
        ASSERT_TRUE(dib.Load(path));
        CDIBSectionBitmap bmp;
        ASSERT_TRUE(bmp.Load(path));
        EXPECT_EQ(Diff(bmp.ToImage(), dib.ToImage()), "");
    }
    // A path with no file behind it must fail.
    CDIBSectionBitmap missing;
    EXPECT_FALSE(missing.Load(dir.File("none.bmp")));
}

namespace {

// Bytes of a valid 8-bit file with one 32-bit field changed.
std::vector<std::uint8_t> Patched(std::size_t at, std::uint32_t value, BmpLayout s = Layout(4, 2, 8)) {
    // Writes value little-endian, the byte order of BMP fields, into the four bytes from at. at
    // plus 4 must stay inside the 4 x 2 8-bit file.
    std::vector<std::uint8_t> v = MakeBmp(s).bytes;
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return v;
}
// The same as Patched for a 16-bit field such as the signature or the bit count.
std::vector<std::uint8_t> Patched16(std::size_t at, std::uint16_t value, BmpLayout s = Layout(4, 2, 8)) {
    std::vector<std::uint8_t> v = MakeBmp(s).bytes;
    v[at] = static_cast<std::uint8_t>(value);
    v[at + 1] = static_cast<std::uint8_t>(value >> 8);
    return v;
}

// A file CDIB must refuse. sectionReadsIt is set only for the two colour-count cases, which the
// section bitmap accepts.
struct BadCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // The section bitmap takes its colour count from the depth alone.
    bool sectionReadsIt = false;
};

// Patched offsets follow the BMP header: 0 signature, 10 pixel offset, 14 header size, 18 width,
// 22 height, 28 bit count, 30 compression and 46 colours used.
std::vector<BadCase> BadCases() {
    const std::vector<std::uint8_t> good = MakeBmp(Layout(4, 2, 8)).bytes;
    BmpLayout bitfields = Layout(4, 2, 32);
    bitfields.compression = 3;
    return {
        {"empty", {}},
        {"shorter than the file header", std::vector<std::uint8_t>(good.begin(), good.begin() + 10)},
        {"not BM", Patched16(0, 0x4D43)},
        {"shorter than the information header", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
        {"core header size 12", Patched(14, 12)},
        {"header size past the end", Patched(14, 0x7FFFFFF0)},
        {"width 0", Patched(18, 0)},
        {"negative width", Patched(18, static_cast<std::uint32_t>(-4))},
        {"huge width", Patched(18, 0x7FFFFFFF)},
        {"height 0", Patched(22, 0)},
        {"most negative height", Patched(22, 0x80000000u)},
        {"huge height", Patched(22, 0x40000000)},
        {"width x height too large", [] {
             // 60000 x 60000 at 8 bits is 3,600,000,000 bytes. That is above 2^31 (2,147,483,648),
             // so a signed 32-bit size would overflow.
             auto v = Patched(18, 60000);
             for (int i = 0; i < 4; ++i) v[22 + i] = static_cast<std::uint8_t>(60000u >> (8 * i));
             return v;
         }()},
        {"width x depth past 2^31", Patched(18, 0x7FFFFFFF, Layout(4, 2, 32))},
        {"depth 7", Patched16(28, 7)},
        {"depth 0", Patched16(28, 0)},
        {"depth 64", Patched16(28, 64)},
        {"300 colours used", Patched(46, 300), true},
        {"4 billion colours used", Patched(46, 0xFFFFFFFFu), true},
        {"colour table past the end", std::vector<std::uint8_t>(good.begin(), good.begin() + 14 + 40 + 500)},
        {"pixel offset past the end", Patched(10, static_cast<std::uint32_t>(good.size() + 1))},
        {"pixel offset 0xFFFFFFFF", Patched(10, 0xFFFFFFFFu)},
        {"pixel offset inside the header", Patched(10, 20)},
        {"JPEG compression", Patched(30, 4)},
        {"unknown compression", Patched(30, 99)},
        {"RLE8 on 24 bits", Patched(30, 1, Layout(4, 2, 24))},
        {"RLE4 on 8 bits", Patched(30, 2)},
        {"RLE8 top-down", [] {
             // Run-length data read top-down must be refused even though each field on its own is
             // valid.
             BmpLayout s = Layout(4, 2, 8);
             s.topDown = true;
             s.compression = 1;
             return MakeBmp(s).bytes;
         }()},
        {"bit fields on 8 bits", Patched(30, 3)},
        {"bit fields with no masks", MakeBmp(bitfields).bytes},
        {"bit fields cut off", [&] {
             // The braced list is built left to right, so the "no masks" case was made before this
             // lambda changes bitfields. Cutting to 14 + 40 + 6 leaves only half of the 12 mask
             // bytes.
             bitfields.masks[0] = 0xFF;
             auto v = MakeBmp(bitfields).bytes;
             v.resize(14 + 40 + 6);
             return v;
         }()},
    };
}

}  // namespace

// A failed Read must leave CDIB empty, with width 0 and no palette object, so no half-read state
// is kept.
TEST(DibRead, RefusesDamagedFilesWithoutReadingOutsideThem) {
    TempDir dir;
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        // Exactly sized copies, so that any read past the end shows under ASan.
        std::vector<std::uint8_t> bytes(c.bytes);
        CDIB dib;
        CPalette palette;
        EXPECT_FALSE(dib.Read(bytes, &palette, 0));
        EXPECT_TRUE(dib.IsEmpty());
        EXPECT_EQ(dib.GetWidth(), 0);
        EXPECT_FALSE(palette.HasObject());

        const std::string path = WriteFile(dir.File("bad.bmp"), ToString(bytes));
        CDIBSectionBitmap section;
        // Only the two colour-count cases load in the section bitmap; every other case must leave
        // it empty.
        EXPECT_EQ(section.Load(path), c.sectionReadsIt ? TRUE : FALSE);
        EXPECT_EQ(section.IsEmpty(), !c.sectionReadsIt);
    }
}

// Every prefix of each file is read, from 0 bytes up to one byte short. Some prefixes read,
// because cut pixels are allowed, and the picture must then still be drawable.
TEST(DibRead, SurvivesEveryTruncationAndRandomDamage) {
    const std::vector<BmpFile> files = {MakeBmp(Layout(5, 3, 8)), MakeBmp(Layout(9, 2, 1)), MakeBmp(Layout(3, 3, 24)),
                                        MakeRle8(), MakeRle4()};
    for (const BmpFile& file : files) {
        for (std::size_t n = 0; n < file.bytes.size(); ++n) {
            std::vector<std::uint8_t> cut(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(n));
            CDIB dib;
            if (dib.Read(cut)) {
                (void)dib.ToImage();
            }
        }
    }
    // The fixed seed 1234 gives the same damage on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bytes = files[round % files.size()].bytes;
        const int flips = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < flips; ++i) {
            // Damage the headers mostly: that is where the sizes are.
            const std::size_t at = random() % std::min<std::size_t>(bytes.size(), 70 + (random() % 2) * bytes.size());
            bytes[at] = static_cast<std::uint8_t>(random());
        }
        CDIB dib;
        if (dib.Read(bytes)) {
            // Any damaged file that still reads must give a picture as wide as the header it kept.
            const QImage image = dib.ToImage();
            EXPECT_EQ(image.width(), dib.GetWidth());
        }
    }
}

// A header may not make the readers allocate more than the file can hold: a
// tiny file that claims a huge picture is refused at once (no 256-MiB
// buffer), while files whose pixels are all there, or well compressed, read.
TEST(DibRead, HeadersClaimingMoreThanTheFileHoldsAreRefused) {
    TempDir dir;
    // Keeps the 4 x 2 file's headers and 1024-byte table, sizes the file so exactly pixelBytes
    // follow them, then writes the claimed width, height and compression little-endian.
    auto claiming = [](std::uint32_t compression, std::int32_t width, std::int32_t height, std::size_t pixelBytes) {
        BmpLayout s = Layout(4, 2, 8);
        std::vector<std::uint8_t> v = MakeBmp(s).bytes;
        v.resize(14 + 40 + 1024 + pixelBytes, 0);
        for (int i = 0; i < 4; ++i) {
            v[18 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (8 * i));
            v[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
            v[30 + i] = static_cast<std::uint8_t>(compression >> (8 * i));
        }
        return v;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool read;
    };
    const Case cases[] = {
        {"16384 x 16384 in 55 bytes", [] {
             // A 24-bit file cut to 55 bytes leaves one byte after the 54 header bytes, yet it
             // claims 16384 x 16384.
             std::vector<std::uint8_t> v = MakeBmp(Layout(4, 2, 24)).bytes;
             v.resize(55);
             for (int i = 0; i < 4; ++i) v[18 + i] = v[22 + i] = static_cast<std::uint8_t>(16384u >> (8 * i));
             return v;
         }(), false},
        {"8-bit 8000 x 8000 with 100 pixel bytes", claiming(0, 8000, 8000, 100), false},
        {"8-bit 100 x 100 with half its pixels", claiming(0, 100, 100, 5000), true},
        {"RLE8 8000 x 8000 with 100 bytes", claiming(1, 8000, 8000, 100), false},
        {"RLE8 1000 x 1000 with 8000 bytes", claiming(1, 1000, 1000, 8000), true},
    };
    // Both readers must decide each case the same way, so neither one allocates for a picture the
    // file cannot hold.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIB dib;
        EXPECT_EQ(dib.Read(c.bytes) != FALSE, c.read);
        const std::string path = WriteFile(dir.File("claim.bmp"), ToString(c.bytes));
        CDIBSectionBitmap section;
        EXPECT_EQ(section.Load(path) != FALSE, c.read);
    }
}
