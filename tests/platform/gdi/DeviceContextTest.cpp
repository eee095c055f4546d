// The device context over retained images: blits and raster operations,
// clipping to polygon regions, lines, fills and text, and the window that
// shows what was drawn at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/RetainedSurface.h"

namespace {

QImage Filled(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Alpha is forced to 0xFF on both sides, so a pixel matches on its colour alone, whatever its
// alpha byte.
int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u);
    return n;
}

}  // namespace

TEST(DeviceContext, BlitsApplyTheirRasterOperation) {
    struct Case {
        DWORD rop;
        QRgb expected;
    };
    const QRgb src = qRgb(0xF0, 0x0F, 0x55), dst = qRgb(0x3C, 0x3C, 0xFF);
    // Each expected value is the operation applied per channel to src and dst. SRCPAINT ORs them:
    // 0xF0|0x3C=0xFC, 0x0F|0x3C=0x3F, 0x55|0xFF=0xFF. SRCINVERT XORs them, giving 0xCC, 0x33,
    // 0xAA.
    const Case cases[] = {
        {SRCCOPY, src},
        {SRCPAINT, qRgb(0xFC, 0x3F, 0xFF)},
        {SRCAND, qRgb(0x30, 0x0C, 0x55)},
        {SRCINVERT, qRgb(0xCC, 0x33, 0xAA)},
        {NOTSRCCOPY, qRgb(0x0F, 0xF0, 0xAA)},
        {DSTINVERT, qRgb(0xC3, 0xC3, 0x00)},
        {BLACKNESS, qRgb(0, 0, 0)},
        {WHITENESS, qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop);
        QImage a = Filled(4, 4, src), b = Filled(6, 6, dst);
        CDC from(&a), to(&b);
        // A 3x2 block at (1,1) covers x 1 to 3 and y 1 to 2. So (3,2) is its far corner, while
        // (4,1) and (1,3) lie just outside it.
        ASSERT_TRUE(to.BitBlt(1, 1, 3, 2, &from, 0, 0, c.rop));
        EXPECT_EQ(b.pixel(1, 1), c.expected);
        EXPECT_EQ(b.pixel(3, 2), c.expected);
        EXPECT_EQ(b.pixel(4, 1), dst);  // outside the block
        EXPECT_EQ(b.pixel(1, 3), dst);
    }
}

TEST(DeviceContext, MemoryDcDrawsIntoTheSelectedBitmap) {
    CDC screen;
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 8, 8));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    // A compatible DC has no target until a bitmap is selected into it. SelectObject then returns
    // the previous object, which is none.
    EXPECT_EQ(mem.Target(), nullptr);
    EXPECT_EQ(mem.SelectObject(&bitmap), nullptr);
    mem.FillSolidRect(2, 2, 3, 3, RGB(10, 20, 30));
    EXPECT_EQ(bitmap.Image().pixel(2, 2), qRgb(10, 20, 30));
    EXPECT_EQ(bitmap.Image().pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(mem.GetPixel(4, 4), RGB(10, 20, 30));
    // (8,0) lies outside the 8x8 bitmap, and reading it gives all ones rather than a colour.
    EXPECT_EQ(mem.GetPixel(8, 0), 0xFFFFFFFFu);
    EXPECT_EQ(mem.GetDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);

    // A blit within one bitmap onto an overlapping place reads the old pixels.
    ASSERT_TRUE(mem.BitBlt(3, 3, 4, 4, &mem, 2, 2, SRCCOPY));
    // Destination (5,5) reads source (4,4), which was filled. Destination (6,6) reads source
    // (5,5), still black before the blit. A forward copy that reused already-written pixels would
    // have turned (6,6) coloured.
    EXPECT_EQ(bitmap.Image().pixel(5, 5), qRgb(10, 20, 30));
    EXPECT_EQ(bitmap.Image().pixel(6, 6), qRgb(0, 0, 0));
}

TEST(DeviceContext, StretchAndTransparentBlits) {
    QImage src(2, 2, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(255, 0, 0));
    src.setPixel(1, 0, qRgb(0, 0, 0));
    src.setPixel(0, 1, qRgb(0, 255, 0));
    src.setPixel(1, 1, qRgb(0, 0, 255));
    QImage dst = Filled(8, 8, qRgb(9, 9, 9));
    CDC from(&src), to(&dst);
    // A 2x2 source stretched to 4x4 maps each pixel onto a 2x2 block. So (1,1) comes from source
    // (0,0), (2,1) from (1,0), and (3,3) from (1,1).
    ASSERT_TRUE(to.StretchBlt(0, 0, 4, 4, &from, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dst.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(dst.pixel(2, 1), qRgb(0, 0, 0));
    EXPECT_EQ(dst.pixel(3, 3), qRgb(0, 0, 255));

    QImage back = Filled(4, 4, qRgb(9, 9, 9));
    CDC onto(&back);
    ASSERT_TRUE(onto.TransparentBlt(1, 1, 2, 2, &from, 0, 0, 2, 2, RGB(0, 0, 0)));
    EXPECT_EQ(back.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(back.pixel(2, 1), qRgb(9, 9, 9));  // black left out
    EXPECT_EQ(back.pixel(2, 2), qRgb(0, 0, 255));
    // Sources reaching past their image: the part outside is left out.
    ASSERT_TRUE(onto.TransparentBlt(0, 0, 2, 2, &from, 1, 1, 2, 2, RGB(0, 0, 0)));
    // A source origin of (1,1) with size 2 reaches x and y of 2 in a 2x2 image. Destination (0,0)
    // gets source (1,1), while (1,0) would need source (2,1) and keeps the background.
    EXPECT_EQ(back.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(back.pixel(1, 0), qRgb(9, 9, 9));
}

TEST(DeviceContext, PolygonRegionsClipDrawingAndShapeWindows) {
    // The corner-cut rectangle of a skin window, and a triangle.
    const POINT cut[] = {{1, 8}, {9, 1}, {92, 1}, {99, 8}, {99, 91}, {92, 98}, {7, 98}, {1, 92}};
    CRgn shape;
    ASSERT_TRUE(shape.CreatePolygonRgn(cut, 8, WINDING));
    EXPECT_TRUE(shape.PtInRegion(50, 50));
    EXPECT_FALSE(shape.PtInRegion(0, 0));
    // (98,97) lies past the cut edge from (99,91) to (92,98), where x+y is 190. Here x+y is 195.
    EXPECT_FALSE(shape.PtInRegion(98, 97));
    CRgn none;
    // Zero points make no region.
    EXPECT_FALSE(none.CreatePolygonRgn(cut, 0, WINDING));

    const POINT triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    CRgn clip;
    ASSERT_TRUE(clip.CreatePolygonRgn(triangle, 3, ALTERNATE));
    QImage image = Filled(10, 10, qRgb(0, 0, 0));
    CDC dc(&image);
    dc.SelectClipRgn(&clip);
    dc.FillSolidRect(0, 0, 10, 10, RGB(255, 255, 255));
    QImage src = Filled(10, 10, qRgb(0, 0, 255));
    CDC from(&src);
    dc.BitBlt(0, 0, 10, 10, &from, 0, 0, SRCCOPY);
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 255));
    // (8,8) has x+y of 16, past the triangle's hypotenuse at 10. Both the fill and the blit are
    // clipped, so this pixel stays black.
    EXPECT_EQ(image.pixel(8, 8), qRgb(0, 0, 0));
    const int inside = CountColour(image, qRgb(0, 0, 255));
    // The triangle with legs of 10 covers about 50 pixels. The 35 to 65 band allows for how edge
    // pixels are rounded.
    EXPECT_GT(inside, 35);
    EXPECT_LT(inside, 65);
    dc.SelectClipRgn(static_cast<const CRgn*>(nullptr));
    dc.FillSolidRect(0, 0, 10, 10, RGB(255, 255, 255));
    // After the clip is removed, all 100 pixels are filled.
    EXPECT_EQ(CountColour(image, qRgb(255, 255, 255)), 100);

    QWidget window;
    window.resize(100, 100);
    EXPECT_EQ(SetWindowRgn(&window, &shape, TRUE), 1);
    EXPECT_TRUE(window.mask().contains(QPoint(50, 50)));
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
    SetWindowRgn(&window, nullptr, TRUE);
    EXPECT_TRUE(window.mask().isEmpty());
}

TEST(DeviceContext, LinesRectanglesAndText) {
    QImage image = Filled(40, 20, qRgb(0, 0, 0));
    CDC dc(&image);
    dc.MoveTo(2, 2);
    ASSERT_TRUE(dc.LineTo(10, 2));  // one-pixel pen: up to, not including, the end
    // The line was drawn, but the default pen is black on a black image, so the pixel still reads
    // black.
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));  // default pen is black
    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    dc.SelectObject(&white);
    dc.MoveTo(2, 4);
    dc.LineTo(10, 4);
    EXPECT_EQ(image.pixel(2, 4), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(9, 4), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(10, 4), qRgb(0, 0, 0));
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(10, 4));

    CBrush red(RGB(255, 0, 0));
    dc.SelectObject(&red);
    // The outline uses the selected white pen and the inside uses the red brush. The right and
    // bottom edges are exclusive, so x=30 is untouched.
    ASSERT_TRUE(dc.Rectangle(20, 2, 30, 8));
    EXPECT_EQ(image.pixel(20, 2), qRgb(255, 255, 255));  // outline
    EXPECT_EQ(image.pixel(29, 7), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(25, 5), qRgb(255, 0, 0));      // inside
    EXPECT_EQ(image.pixel(30, 5), qRgb(0, 0, 0));

    QImage text = Filled(60, 40, qRgb(0, 0, 0));
    CDC t(&text);
    LOGFONT lf;
    lf.lfHeight = -12;
    lf.lfWeight = FW_BOLD;
    lf.lfQuality = NONANTIALIASED_QUALITY;  // no antialiasing: the text shows in its own colour
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    t.SelectObject(&font);
    t.SetTextColor(RGB(0, 255, 0));
    t.SetBkMode(TRANSPARENT);
    RECT r{0, 0, 60, 40};
    t.DrawText(u"WWWW WWWW WWWW", &r, DT_WORDBREAK);
    EXPECT_GT(CountColour(text, qRgb(0, 255, 0)), 20);
    // Every pixel is either green or black, which shows that no blended edge pixels were produced.
    EXPECT_EQ(CountColour(text, qRgb(0, 255, 0)) + CountColour(text, qRgb(0, 0, 0)), 60 * 40);
    RECT measured{0, 0, 60, 0};
    // DT_CALCRECT only measures. It returns the wrapped height and stores it in measured.bottom.
    const int h = t.DrawText(u"WWWW WWWW WWWW", &measured, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GT(h, t.GetTextExtent(u"W").cy);  // wrapped onto several lines
    EXPECT_EQ(measured.bottom, h);

    // Text clipped to its rectangle.
    QImage clipped = Filled(60, 40, qRgb(0, 0, 0));
    CDC c(&clipped);
    c.SelectObject(&font);
    c.SetTextColor(RGB(0, 255, 0));
    c.SetBkMode(TRANSPARENT);
    RECT small{0, 0, 10, 10};
    c.DrawText(u"WWWWWWWW", &small, DT_SINGLELINE);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            if (x >= 10 || y >= 10) {
                // Glyphs that overflow the 10x10 rectangle must not leave any mark outside it.
                ASSERT_EQ(clipped.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
            }
        }
}

TEST(RetainedSurface, ClientDrawingShowsOnTheNextPaint) {
    SurfaceWidget window;
    window.resize(30, 20);
    int paints = 0;
    window.SetPaintHandler([&](CDC& dc) {
        ++paints;
        dc.FillSolidRect(0, 0, 5, 5, RGB(0, 0, 255));  // drawn during the paint
    });
    window.show();
    // The surface starts at the window's size and black, as the check at (25,2) below confirms.
    ASSERT_EQ(window.Surface().Image().size(), QSize(30, 20));
    {
        CClientDC dc(window.Surface());
        // A CClientDC writes straight into the retained image, so the pixel check on the next line
        // passes before any paint has run.
        dc.FillSolidRect(10, 10, 10, 5, RGB(255, 0, 0));  // drawn at once, outside a paint
    }
    EXPECT_EQ(window.Surface().Image().pixel(12, 12), qRgb(255, 0, 0));
    // Grabbing the window paints it. The paint handler adds the blue block on top of the red one
    // drawn earlier.
    const QImage shown = window.grab().toImage();
    EXPECT_GE(paints, 1);
    EXPECT_EQ(shown.pixel(12, 12) | 0xFF000000u, qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(2, 2) | 0xFF000000u, qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(25, 2) | 0xFF000000u, qRgb(0, 0, 0));

    window.resize(40, 25);  // the picture keeps what both sizes share
    QApplication::processEvents();
    EXPECT_EQ(window.Surface().Image().size(), QSize(40, 25));
    // After the resize, (12,12) lies inside both the old and the new size, so its red is kept.
    EXPECT_EQ(window.Surface().Image().pixel(12, 12), qRgb(255, 0, 0));
}

TEST(Palette, NearestIndexAndEntries) {
    LOGPALETTE log;
    log.palNumEntries = 3;
    log.palPalEntry[0] = PALETTEENTRY{0, 0, 0, 0};
    log.palPalEntry[1] = PALETTEENTRY{250, 250, 250, 0};
    log.palPalEntry[2] = PALETTEENTRY{255, 0, 0, 0};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(&log));
    EXPECT_FALSE(palette.CreatePalette(&log));  // already made
    // Nearest is decided by colour distance. (200,30,30) is 55, 30 and 30 away from red, much
    // closer than from black or grey. White is only 5 per channel away from entry 1.
    EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(200, 30, 30)), 2u);
    EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(255, 255, 255)), 1u);
    PALETTEENTRY out[4];
    // Asking for four entries from index 1 of a three-entry palette yields two, so out[1] holds
    // entry 2, which is red.
    EXPECT_EQ(palette.GetPaletteEntries(1, 4, out), 2u);
    EXPECT_EQ(out[1].peRed, 255);
    ASSERT_TRUE(palette.DeleteObject());
    log.palNumEntries = 257;
    EXPECT_FALSE(palette.CreatePalette(&log));
    log.palNumEntries = 0;
    EXPECT_FALSE(palette.CreatePalette(&log));
}
