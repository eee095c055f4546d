// Writing ".bmp" files with CDIBSectionBitmap, bitmap resources and the
// halftone palette.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "BmpFixtures.h"
#include "support/TempDir.h"
#include "ui/bitmap/BitmapResources.h"
#include "ui/bitmap/DIB.h"
#include "ui/bitmap/DIBSectionBitmap.h"

using namespace bmptest;

namespace {

// Casts each char to uint8_t before shifting, so bytes above 0x7F do not sign-extend into the
// higher bits.
std::uint32_t U32At(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + i])) << (8 * i);
    return v;
}

// An 8-bit indexed picture: a diagonal pattern over a grey ramp table.
QImage IndexedPicture(int w, int h) {
    // Table entry i is (i, 255 - i, 3i mod 256). The pixel at (x, y) is x / 7 + y / 5, so entry 10
    // is (10, 245, 30).
    QImage image(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i) table.push_back(qRgb(i, 255 - i, (i * 3) & 0xFF));
    image.setColorTable(table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.scanLine(y)[x] = static_cast<uchar>((x / 7 + y / 5) & 0xFF);
    return image;
}

}  // namespace

// 800 bytes per row is already a multiple of 4, so the pixels take 800 x 600 = 480000 bytes. With
// 54 header bytes and a 1024-byte table that gives 481078, and the pixels start at 1078.
TEST(DibSave, An800By600EightBitSaveHasTheFileLayoutAndReadsBackEqual) {
    TempDir dir;
    CDIBSectionBitmap bmp;
    ASSERT_TRUE(bmp.CreateFromBitmap(IndexedPicture(800, 600), nullptr));
    const std::string path = dir.File("normal.bmp");
    ASSERT_TRUE(bmp.Save(path));

    const std::string file = ReadFile(path);
    ASSERT_EQ(file.size(), 481078u);  // 54 + 1024 + 480000
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(U32At(file, 2), 481078u);
    EXPECT_EQ(U32At(file, 6), 0u);  // both reserved words
    EXPECT_EQ(U32At(file, 10), 1078u);
    EXPECT_EQ(U32At(file, 14), 40u);
    EXPECT_EQ(U32At(file, 18), 800u);
    EXPECT_EQ(U32At(file, 22), 600u);
    EXPECT_EQ(U32At(file, 26), 1u | 8u << 16);  // planes, bit count
    EXPECT_EQ(U32At(file, 30), 0u);             // BI_RGB
    EXPECT_EQ(U32At(file, 34), 480000u);        // biSizeImage
    // Table entry 10 (blue, green, red, 0) and the first pixel byte (bottom row).
    EXPECT_EQ(U32At(file, 54 + 4 * 10), static_cast<std::uint32_t>(30 | 245 << 8 | 10 << 16));
    // The first stored row is the bottom one, y = 599: 0 / 7 + 599 / 5 = 119.
    EXPECT_EQ(static_cast<std::uint8_t>(file[1078]), (0 / 7 + 599 / 5) & 0xFF);

    // Loading the saved file must give the same bits, colour table and file bytes that were saved.
    CDIBSectionBitmap back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.GetSize(), CSize(800, 600));
    EXPECT_EQ(back.GetBitCount(), 8);
    ASSERT_EQ(back.Bits().size(), bmp.Bits().size());
    EXPECT_TRUE(std::equal(back.Bits().begin(), back.Bits().end(), bmp.Bits().begin()));
    EXPECT_EQ(0, std::memcmp(back.GetInfo()->bmiColors, bmp.GetInfo()->bmiColors, 1024));
    EXPECT_EQ(back.FileBytes(), bmp.FileBytes());

    // CDIB must read the saved file back as the original picture, compared in RGB32.
    CDIB dib;
    ASSERT_TRUE(dib.Load(path));
    EXPECT_EQ(Diff(dib.ToImage(), IndexedPicture(800, 600).convertToFormat(QImage::Format_RGB32)), "");
}

TEST(DibSave, RowSizesAndDepthsSurviveASaveAndLoad) {
    TempDir dir;
    struct Case {
        QImage image;
        int depth;
        std::size_t fileSize;
    };
    // Mono 10 wide needs 2 bytes per row, padded to 4, plus a 2-entry table of 8 bytes. RGB 1 wide
    // needs 3 bytes, padded to 4. ARGB 3 wide needs 12 bytes, already aligned, with no table.
    QImage mono(10, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    // One set pixel in the last column checks the final used bits of a padded row.
    mono.setPixel(9, 2, 1);
    QImage rgb(1, 3, QImage::Format_RGB888);  // width 1, 24 bits: rows of 4 bytes
    rgb.fill(QColor(10, 20, 30));
    QImage argb(3, 2, QImage::Format_ARGB32);
    argb.fill(QColor(200, 100, 50));
    const Case cases[] = {
        {mono, 1, 54 + 8 + 4 * 3},
        {rgb, 24, 54 + 4 * 3},
        {argb, 32, 54 + 12 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        CDIBSectionBitmap bmp;
        ASSERT_TRUE(bmp.CreateFromBitmap(c.image, nullptr));
        EXPECT_EQ(bmp.GetBitCount(), c.depth);
        const std::string path = dir.File("x.bmp");
        ASSERT_TRUE(bmp.Save(path));
        EXPECT_EQ(ReadFile(path).size(), c.fileSize);
        CDIB dib;
        ASSERT_TRUE(dib.Load(path));
        EXPECT_EQ(Diff(dib.ToImage(), c.image.convertToFormat(QImage::Format_RGB32)), "");
    }
    // One 24-bit pixel takes 3 bytes, rounded up to 4.
    EXPECT_EQ(CDIB::BytesPerLine(1, 24), 4);
}

TEST(DibSave, CreateFromInfoSavesTheRowsItHolds) {
    // A header with biSizeImage 0 still saves its whole picture.
    BITMAPINFO info{};
    // biSizeImage stays 0 from value-initialisation. Rows of 3 pixels take 4 bytes each, so two
    // rows need 8 bytes; the 7-byte span is one short.
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 8;
    info.bmiColors[1] = RGBQUAD{1, 2, 3, 0};
    const std::vector<std::uint8_t> pixels = {1, 1, 1, 0, 0, 1, 0, 0};
    CDIBSectionBitmap bmp;
    ASSERT_TRUE(bmp.CreateFromInfo(&info, pixels));
    const std::vector<std::uint8_t> bytes = bmp.FileBytes();
    ASSERT_EQ(bytes.size(), 54u + 1024 + 8);
    // The pixels are the last 8 bytes, after the 54 header bytes and a full 1024-byte table, even
    // though only entry 1 was set.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), bytes.end() - 8));
    // Fewer pixel bytes than the rows need: refused.
    CDIBSectionBitmap shortOne;
    EXPECT_FALSE(shortOne.CreateFromInfo(&info, std::span(pixels).first(7)));
    EXPECT_FALSE(shortOne.CreateFromInfo(nullptr, pixels));
}

TEST(DibSave, SaveFindsAnExistingFileWhateverItsCaseAndReportsFailure) {
    TempDir dir;
    CDIBSectionBitmap bmp;
    ASSERT_TRUE(bmp.CreateFromBitmap(IndexedPicture(4, 4), nullptr));
    WriteFile(dir.File("skins/Default/disable.bmp"), "old");
    // The saved path uses backslashes and other letter case. It must overwrite the existing
    // disable.bmp with 16 pixel bytes (4 x 4 at 8 bits) and not create a second file.
    ASSERT_TRUE(bmp.Save(dir.Str() + "skins\\default\\Disable.bmp"));
    EXPECT_EQ(ReadFile(dir.File("skins/Default/disable.bmp")).size(), 54u + 1024 + 16);
    EXPECT_FALSE(std::filesystem::exists(dir.File("skins/Default/Disable.bmp")));
    EXPECT_FALSE(bmp.Save(dir.File("no/such/folder/x.bmp")));
    CDIBSectionBitmap empty;
    EXPECT_FALSE(empty.Save(dir.File("empty.bmp")));
}

TEST(DibSave, ResourcesLoadWithTheirTableAndTheHalftonePalette) {
    CDIBSectionBitmap bmp;
    bmp.CreateFromBitmap(IndexedPicture(4, 4), nullptr);
    // A failed load of an unknown id empties a bitmap that already held a picture.
    EXPECT_FALSE(bmp.LoadFromResource(424242u));
    EXPECT_TRUE(bmp.IsEmpty());

    RegisterBitmapResource(424243u, [] { return IndexedPicture(16, 8); });
    RegisterBitmapResource(u"Face", [] { return IndexedPicture(2, 2); });
    ASSERT_TRUE(bmp.LoadFromResource(424243u));
    EXPECT_EQ(bmp.GetSize(), CSize(16, 8));
    EXPECT_EQ(bmp.GetInfo()->bmiColors[7].rgbRed, 7);  // the bitmap's own table
    CPalette* palette = bmp.GetPalette();
    ASSERT_TRUE(palette->HasObject());
    ASSERT_EQ(palette->GetEntryCount(), 256);
    // "Face" was registered and "FACE" loads, so resource names match without regard to case.
    EXPECT_TRUE(bmp.LoadFromResource(u"FACE"));
    UnregisterBitmapResource(424243u);
    EXPECT_FALSE(bmp.LoadFromResource(424243u));

    LOGPALETTE half;
    // The first 16 entries are fixed colours. A 6 x 6 x 6 cube in steps of 51 follows, with red
    // fastest, ending white at 231; greys follow, with 233 holding 11. With 20 as the argument
    // only 20 entries are made.
    MakeHalftonePalette(half, 0);
    ASSERT_EQ(half.palNumEntries, 256);
    auto entry = [&](int i) { return qRgb(half.palPalEntry[i].peRed, half.palPalEntry[i].peGreen, half.palPalEntry[i].peBlue); };
    EXPECT_EQ(entry(0), qRgb(0, 0, 0));
    EXPECT_EQ(entry(2), qRgb(0, 0, 255));
    EXPECT_EQ(entry(15), qRgb(192, 192, 192));
    EXPECT_EQ(entry(16), qRgb(0, 0, 0));      // cube starts, red fastest
    EXPECT_EQ(entry(17), qRgb(51, 0, 0));
    EXPECT_EQ(entry(16 + 6), qRgb(0, 51, 0));
    EXPECT_EQ(entry(16 + 36), qRgb(0, 0, 51));
    EXPECT_EQ(entry(231), qRgb(255, 255, 255));
    EXPECT_EQ(entry(233), qRgb(11, 11, 11));  // 255 / 23
    EXPECT_EQ(entry(255), qRgb(255, 255, 255));
    for (int i = 0; i < 256; ++i) EXPECT_EQ(palette->Entries()[i].peRed, half.palPalEntry[i].peRed);
    MakeHalftonePalette(half, 20);
    EXPECT_EQ(half.palNumEntries, 20);
}

TEST(DibSave, PaletteAndColourTableFollowTheirRules) {
    CDIBSectionBitmap bmp;
    ASSERT_TRUE(bmp.CreateFromBitmap(IndexedPicture(4, 4), nullptr));
    LOGPALETTE log;
    // Only entries 0 and 1 are copied into the table; entry 2 keeps IndexedPicture's red of 2.
    log.palNumEntries = 2;
    log.palPalEntry[0] = PALETTEENTRY{9, 8, 7, 0};
    log.palPalEntry[1] = PALETTEENTRY{1, 2, 3, 0};
    EXPECT_TRUE(bmp.SetLogPalette(&log));
    EXPECT_EQ(bmp.GetPalette()->GetEntryCount(), 2);
    EXPECT_EQ(bmp.GetInfo()->bmiColors[0].rgbRed, 9);
    EXPECT_EQ(bmp.GetInfo()->bmiColors[1].rgbBlue, 3);
    EXPECT_EQ(bmp.GetInfo()->bmiColors[2].rgbRed, 2);  // untouched

    // After the failed call the palette is rebuilt from the 256-entry table, so entry 0 keeps the
    // 9 written before.
    log.palNumEntries = 0;  // out of range: palette rebuilt from the table
    EXPECT_FALSE(bmp.SetLogPalette(&log));
    EXPECT_EQ(bmp.GetPalette()->GetEntryCount(), 256);
    EXPECT_EQ(bmp.GetPalette()->Entries()[0].peRed, 9);

    // Colour table counts outside 1 to 256 are refused, and so is a null palette.
    EXPECT_FALSE(bmp.SetColorTable(0, bmp.GetInfo()->bmiColors));
    EXPECT_FALSE(bmp.SetColorTable(257, bmp.GetInfo()->bmiColors));
    EXPECT_FALSE(bmp.SetPalette(nullptr));

    // A 32-bit bitmap has no colour table, so SetColorTable fails there, yet SetLogPalette still
    // succeeds.
    CDIBSectionBitmap rgb;
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(rgb.CreateFromBitmap(image, nullptr));
    RGBQUAD one{1, 1, 1, 0};
    EXPECT_FALSE(rgb.SetColorTable(1, &one));  // no colour table
    log.palNumEntries = 1;
    EXPECT_TRUE(rgb.SetLogPalette(&log));
}
