// Drawing CDIB bitmaps into device contexts and the bitmap's palette and
// pixel operations.
#include <gtest/gtest.h>

#include "BmpFixtures.h"
#include "support/TempDir.h"
#include "ui/bitmap/DIB.h"

using namespace bmptest;

namespace {

// Background every canvas starts with; the picture's colours all have zero green and blue, so none
// of them equals it.
constexpr QRgb kPaper = 0xFF123456;

struct Canvas {
    QImage image{20, 12, QImage::Format_RGB32};
    CDC dc{&image};
    Canvas() { image.fill(kPaper); }
    QRgb At(int x, int y) const { return image.pixel(x, y); }
    // Number of pixels not of the paper colour.
    int Painted() const {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != kPaper;
        return n;
    }
};

// A 6 x 4 8-bit bitmap: index = x + 6y; entry i has red i*10, entry 5 and 9 are black.
CDIB& Picture() {
    // Built on the first call; every later call returns the same object, so tests calling it share
    // one bitmap.
    static CDIB dib;
    if (dib.IsEmpty()) {
        BmpLayout s;
        s.width = 6;
        s.height = 4;
        s.depth = 8;
        BmpFile file = MakeBmp(s);
        EXPECT_TRUE(dib.Read(file.bytes));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) *dib.GetPixelAddress(x, y) = static_cast<BYTE>(x + 6 * y);
        auto table = dib.ColorTable();
        // RGBQUAD is blue, green, red, reserved, so entry i gets red i * 10; the indices used stay
        // at 23 or below, so nothing wraps.
        for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{0, 0, static_cast<BYTE>(i * 10), 0};
        // Entry 0 gets red 1 so it is not pure black; only entries 5 and 9 are.
        table[0] = RGBQUAD{0, 0, 1, 0};
        table[5] = RGBQUAD{0, 0, 0, 0};
        table[9] = RGBQUAD{0, 0, 0, 0};
    }
    return dib;
}
QRgb Colour(int index) {
    if (index == 5 || index == 9) return qRgb(0, 0, 0);
    return index == 0 ? qRgb(1, 0, 0) : qRgb((index * 10) & 0xFF, 0, 0);
}

}  // namespace

TEST(DibDraw, DrawAtTakesTopDownSourceRectangles) {
    Canvas whole;
    // Pixel (2, 3) is the bitmap's top-left, index 0, and (7, 6) is its (5, 3), index 5 + 18 = 23.
    ASSERT_TRUE(Picture().DrawAt(&whole.dc, 2, 3, nullptr, CRect(), SRCCOPY));  // empty: all of it
    EXPECT_EQ(whole.Painted(), 24);
    EXPECT_EQ(whole.At(2, 3), Colour(0));
    EXPECT_EQ(whole.At(7, 6), Colour(23));

    Canvas part;
    // Columns 1-3 of top-down row 2 are indices 13, 14 and 15, drawn from (0, 0).
    ASSERT_TRUE(Picture().DrawAt(&part.dc, 0, 0, nullptr, CRect(1, 2, 4, 3), SRCCOPY));
    EXPECT_EQ(part.Painted(), 3);
    EXPECT_EQ(part.At(0, 0), Colour(13));
    EXPECT_EQ(part.At(2, 0), Colour(15));

    Canvas none;
    EXPECT_FALSE(Picture().DrawAt(&none.dc, 0, 0, nullptr, CRect(0, 0, 0, 5), SRCCOPY));
    EXPECT_EQ(none.Painted(), 0);

    CDIB empty;
    EXPECT_FALSE(empty.DrawAt(&none.dc, 0, 0, nullptr, CRect(), SRCCOPY));
}

TEST(DibDraw, DrawStretchedScalesByWholePixels) {
    Canvas c;
    // 6 x 4 into 12 x 8 doubles each pixel into a 2 x 2 block, so (1, 1) is still index 0 and (2,
    // 0) is index 1.
    ASSERT_TRUE(Picture().DrawStretched(&c.dc, CRect(0, 0, 12, 8), nullptr, CRect()));
    EXPECT_EQ(c.Painted(), 96);
    EXPECT_EQ(c.At(0, 0), Colour(0));
    EXPECT_EQ(c.At(1, 1), Colour(0));
    EXPECT_EQ(c.At(2, 0), Colour(1));
    EXPECT_EQ(c.At(11, 7), Colour(23));
}

TEST(DibDraw, DrawTransparentLeavesExactlyThePureBlackPixels) {
    Canvas c;
    // Pixels whose entry is pure black leave the paper showing; all others are drawn.
    ASSERT_TRUE(Picture().DrawTransparent(&c.dc, 1, 1, nullptr, CRect(0, 0, 6, 0)));  // height 0: all
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const int index = x + 6 * y;
            const QRgb expected = (index == 5 || index == 9) ? kPaper : Colour(index);
            EXPECT_EQ(c.At(1 + x, 1 + y), expected) << index;  // index 0 is (1,0,0): drawn
        }

    BmpLayout s;
    s.width = 3;
    s.height = 2;
    s.depth = 32;
    CDIB deep;
    ASSERT_TRUE(deep.Read(MakeBmp(s).bytes));
    Canvas untouched;
    // A 32-bit bitmap has no table, and DrawTransparent refuses it without painting.
    EXPECT_FALSE(deep.DrawTransparent(&untouched.dc, 0, 0, nullptr, CRect()));
    EXPECT_EQ(untouched.Painted(), 0);
}

TEST(DibDraw, CopyBitsCopiesInsideBothBitmapsOnly) {
    CDIB dest;
    ASSERT_TRUE(dest.Create(6, 4, nullptr));
    std::fill(dest.Bits().begin(), dest.Bits().end(), 200);
    // Rows 1-2, bytes 2-4 of the picture, to (0, 0); the key is the byte at
    // the block's bottom-left corner (index 2 + 6*2 = 14).
    ASSERT_TRUE(Picture().CopyBits(&dest, 0, 0, 3, 2, 2, 1, TRUE));
    // Source row 1 lands on destination row 0: (0, 0) gets 2 + 6 = 8, (2, 0) gets 4 + 6 = 10, (1,
    // 1) gets 3 + 12 = 15.
    EXPECT_EQ(*dest.GetPixelAddress(0, 0), 8);
    EXPECT_EQ(*dest.GetPixelAddress(2, 0), 10);
    EXPECT_EQ(*dest.GetPixelAddress(0, 1), 200);  // key byte skipped
    EXPECT_EQ(*dest.GetPixelAddress(1, 1), 15);
    EXPECT_EQ(*dest.GetPixelAddress(3, 0), 200);

    ASSERT_TRUE(Picture().CopyBits(&dest, 0, 0, 3, 2, 2, 1, FALSE));
    EXPECT_EQ(*dest.GetPixelAddress(0, 1), 14);

    // Blocks reaching outside either bitmap copy nothing.
    const std::vector<std::uint8_t> before(dest.Bits().begin(), dest.Bits().end());
    // Refused although the padded row has 8 bytes; so are blocks past the last row, a negative
    // source x and a height of 5 in 4 rows.
    EXPECT_FALSE(Picture().CopyBits(&dest, 6, 0, 3, 1, 0, 0, FALSE));  // rows of 8 bytes
    EXPECT_FALSE(Picture().CopyBits(&dest, 0, 3, 1, 2, 0, 0, FALSE));
    EXPECT_FALSE(Picture().CopyBits(&dest, 0, 0, 1, 1, -1, 0, FALSE));
    EXPECT_FALSE(Picture().CopyBits(&dest, 0, 0, 1, 5, 0, 0, FALSE));
    EXPECT_TRUE(Picture().CopyBits(&dest, 0, 0, 0, 5, 0, 0, FALSE));  // nothing to copy
    EXPECT_TRUE(std::equal(before.begin(), before.end(), dest.Bits().begin()));
    // Addresses outside the 6 x 4 pixels are null, even inside the row padding.
    EXPECT_EQ(dest.GetPixelAddress(6, 0), nullptr);
    EXPECT_EQ(dest.GetPixelAddress(0, 4), nullptr);
    EXPECT_EQ(dest.GetPixelAddress(-1, 0), nullptr);
}

TEST(DibDraw, PalettesComeFromTheColourTable) {
    CPalette palette;
    // All 256 table entries become palette entries; entry 3 gets red 30 and the passed flags value
    // 4.
    ASSERT_TRUE(Picture().CreatePalette(&palette, 4));
    ASSERT_EQ(palette.GetEntryCount(), 256);
    EXPECT_EQ(palette.Entries()[3].peRed, 30);
    EXPECT_EQ(palette.Entries()[3].peFlags, 4);

    BmpLayout s;
    s.width = 2;
    s.height = 2;
    s.depth = 24;
    CDIB rgb;
    ASSERT_TRUE(rgb.Read(MakeBmp(s).bytes));
    // With no colour table there is nothing to build, and the palette object stays empty.
    EXPECT_FALSE(rgb.CreatePalette(&palette, 0));  // no colour table
    EXPECT_FALSE(palette.HasObject());

    // Loading with a palette fills it from the main bitmap's table.
    TempDir dir;
    s.depth = 4;
    WriteFile(dir.File("Skin/Main.bmp"), ToString(MakeBmp(s).bytes));
    CDIB dib;
    CPalette loaded;
    // Written as Skin/Main.bmp and asked for with other case and a backslash; the 4-bit file gives
    // a 16-entry palette.
    ASSERT_TRUE(dib.Load(dir.Str() + "skin\\main.BMP", &loaded, 0));  // found whatever the case
    EXPECT_EQ(loaded.GetEntryCount(), 16);
    EXPECT_FALSE(dib.Load(dir.File("skin/none.bmp")));
}

TEST(DibDraw, MapToPaletteAndCopyFromBitmapUseNearestColours) {
    LOGPALETTE log;
    log.palNumEntries = 3;
    log.palPalEntry[0] = PALETTEENTRY{0, 0, 0, 0};
    log.palPalEntry[1] = PALETTEENTRY{255, 0, 0, 0};
    log.palPalEntry[2] = PALETTEENTRY{0, 0, 255, 0};
    CPalette three;
    ASSERT_TRUE(three.CreatePalette(&log));

    CDIB dib;
    // Even a 3-entry palette gives a 256-colour bitmap, with 6-pixel rows padded to 8 bytes, 32
    // bytes in all.
    ASSERT_TRUE(dib.Create(6, 4, &three));
    EXPECT_EQ(dib.NumColors(), 256);
    EXPECT_EQ(dib.BytesPerLine(6, 8), 8);
    ASSERT_EQ(dib.Bits().size(), 8u * 4);

    // A device bitmap: left half red-ish, right half blue-ish.
    CBitmap device;
    ASSERT_TRUE(device.CreateBitmap(6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) device.Image().setPixel(x, y, x < 3 ? qRgb(200, 30, 20) : qRgb(10, 20, 220));
    // Nearest entries: (200, 30, 20) maps to red, index 1, and (10, 20, 220) to blue, index 2.
    ASSERT_TRUE(dib.CopyFromBitmap(nullptr, &device, &three));
    EXPECT_EQ(*dib.GetPixelAddress(0, 0), 1);
    EXPECT_EQ(*dib.GetPixelAddress(5, 3), 2);

    CDIB copy;
    ASSERT_TRUE(copy.Read(MakeBmp(BmpLayout{}).bytes));
    // Mapping the default 5 x 3 bitmap sets biClrUsed to 256, copies the palette into the table
    // and leaves only indices 0 to 2.
    ASSERT_TRUE(copy.MapToPalette(&three));
    EXPECT_EQ(copy.Header().biClrUsed, 256u);
    EXPECT_EQ(copy.ColorTable()[1].rgbRed, 255);
    for (std::uint8_t b : copy.Bits()) EXPECT_LE(b, 2);
    EXPECT_FALSE(copy.MapToPalette(nullptr));
}
