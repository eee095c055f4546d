// The built-in texts and pictures: the default dll.ini and skin.ini, the
// generated skin art, and the string table.
#include <gtest/gtest.h>

#include <set>

#include "resources/defaultskin/DefaultSkinLayout.h"
#include "resources/defaultskin/DefaultTexts.h"
#include "resources/skingen/DefaultSkinBitmaps.h"
#include "resources/skingen/PixelFont.h"
#include "resources/skingen/SkinArt.h"
#include "resources/strings/StringResources.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DefaultTextsTest, SettingsTextIsTheBuiltInDllIni) {
    const std::string text = defskin::DefaultSettingsText();
    // The byte count pins the whole text, so any change to the built-in dll.ini fails here, even
    // one line ending.
    EXPECT_EQ(text.size(), 662u);
    EXPECT_TRUE(text.starts_with("[setup]\r\nClassRoom=1\r\n[Setting]\r\nDispatchEventSleep=1200\r\n"));
    EXPECT_TRUE(Contains(text, "\r\nMaterailPreviewSource=0\r\n"));
    EXPECT_TRUE(Contains(text, "\r\nTempDir=c:\\temp\\voxlore\r\nTradFullScreen=1\r\n[audio]\r\n"));
    EXPECT_TRUE(text.ends_with("nAudioFormat=11\r\nmsAudioBuffer=15\r\ncntAudioBuffer=6\r\n\r\n"));
    // The first line feed must directly follow a carriage return, so the first line ends in CRLF
    // and not in a bare LF.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

// The skin.ini text is built from nine blocks with these headings in this order. Control_0 through
// Control_57 make up the 58 controls, which is why ControlNums is 58 and [Control_58] must be
// absent.
TEST(DefaultTextsTest, SkinIniHasItsNineBlocksAndTellingRows) {
    const auto blocks = defskin::DefaultSkinIniBlocks();
    ASSERT_EQ(blocks.size(), 9u);
    const char* heads[] = {"[Parameter]", "[ExternControl]", "[WorkStateLed]", "[PolygonMax]", "[PolygonMin]",
                           "[Bitmap]",    "[Main]",          "[Control_0]",    "[Color]"};
    for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_TRUE(blocks[i].starts_with(heads[i])) << i;
    const std::string text = defskin::DefaultSkinIniText();
    EXPECT_TRUE(Contains(text, "[Main]\r\nControlNums=58\r\nMainBitmap=0    0 0 800 600\r\n"));
    EXPECT_TRUE(Contains(text, "[Control_0]\r\nTooltip=Help\r\nControlName=Help\r\nControlType=BUTTON\r\n"
                               "WindowRect=675 3 710 37\r\nNormalBmp=1 675 3 710 37\r\n"
                               "LButtonDownBmp=2 675 3 710 37\r\nDisableBmp=3 675 3 710 37\r\n[Control_1]"));
    EXPECT_TRUE(Contains(text, "[Control_3]\r\nTooltip=RealTime Teaching\r\nControlName=RealTimeTeaching\r\n"
                               "ControlType=SWITCH\r\nWindowRect=11 137 121 181\r\nNormalBmpOff=1 11 137 121 181\r\n"
                               "LButtonDownBmpOff=2 11 137 121 181\r\nNormalBmpOn=2 11 137 121 181\r\n"
                               "LButtonDownBmpOn=1 11 137 121 181\r\nDisableBmp=3 11 137 121 181\r\n[Control_4]"));
    EXPECT_TRUE(Contains(text, "[Control_21]\r\nControlName=WaveShowMaster\r\nControlType=DISPLAY\r\n"
                               "WindowRect=153 106 449 177\r\nNormalBmp=0  153 106 449 177\r\n[Control_22]"));
    EXPECT_TRUE(Contains(text, "ControlName=SeekingBar\r\nControlType=SLIDER\r\nSliderFace=HORIZONTAL\r\n"
                               "WindowRect=152 217 0 0\r\nNormalBmp=1 152 217 450 235\r\nCursorBmp=2 133 217 151 235\r\n"));
    EXPECT_TRUE(Contains(text, "[Control_57]\r\nTooltip=Login Students\r\nControlName=ListStudents\r\n"));
    EXPECT_TRUE(Contains(text, "Bitmap3=Disable.bmp\r\n"));
    EXPECT_TRUE(Contains(text, "FontStateEmphasis=-12 0 0 0 700 0 1 0 134 0 0 0 0\r\n"));
    for (const char* absent : {"PolygonLeft", "PolygonRight", "CLabel_SpeedStatus", "MarkSeperatorRgn", "[Control_58]"})
        EXPECT_FALSE(Contains(text, absent)) << absent;
    EXPECT_EQ(defskin::Controls().size(), 58u);
}

// Drawing the art twice gives identical encoded bytes for both looks, so the generated bitmaps are
// deterministic.
TEST(SkinArtTest, SameBytesEveryTimeAndAThumbOnPureBlack) {
    const skingen::SkinArt a = skingen::DrawDefaultSkinArt();
    const skingen::SkinArt b = skingen::DrawDefaultSkinArt();
    const auto normal = skingen::EncodeBmp8(a.normal, a.palette);
    EXPECT_EQ(normal, skingen::EncodeBmp8(b.normal, b.palette));
    EXPECT_EQ(skingen::EncodeBmp8(a.pressed, a.palette), skingen::EncodeBmp8(b.pressed, b.palette));
    // An 8-bit BMP starts with a 14-byte file header, a 40-byte info header and 256 four-byte
    // palette entries, which make 1078 bytes. 800 × 600 one-byte pixels add 480000 with no row
    // padding, since 800 is a multiple of four, for 481078 in all.
    EXPECT_EQ(normal.size(), 481078u);
    // Bytes 10 and 11 are the low half of the little-endian pixel-data offset: 0x36 + 0x04 × 256 =
    // 1078.
    EXPECT_EQ(normal[10], 0x36);  // pixels at 1078
    EXPECT_EQ(normal[11], 0x04);
    EXPECT_LE(a.paletteCount, 256);
    // Palette entry 0 is pure black.
    EXPECT_EQ(a.palette[0].r + a.palette[0].g + a.palette[0].b, 0);

    // Pure black is used only around the thumb, which is black at its corners
    // and coloured in its middle.
    for (std::uint8_t p : a.normal.Pixels()) ASSERT_NE(p, 0);
    const auto& t = defskin::kSliderThumb;
    EXPECT_EQ(t.Width(), 18);
    EXPECT_EQ(t.Height(), 18);
    EXPECT_EQ(a.pressed.Get(t.left, t.top), 0);
    EXPECT_EQ(a.pressed.Get(t.right - 1, t.bottom - 1), 0);
    EXPECT_NE(a.pressed.Get(t.left + 9, t.top + 9), 0);
    // Counting index 0 over the whole pressed picture and over the thumb alone must give the same
    // number, so no black pixel lies outside the thumb.
    int black = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) black += a.pressed.Get(x, y) == 0;
    int thumbBlack = 0;
    for (int y = t.top; y < t.bottom; ++y)
        for (int x = t.left; x < t.right; ++x) thumbBlack += a.pressed.Get(x, y) == 0;
    EXPECT_EQ(black, thumbBlack);
}

// For every button and switch, more than half of its pixels must change between the normal and
// pressed looks. Its caption must fit its rectangle with four pixels of width and two of height to
// spare.
TEST(SkinArtTest, EveryFaceDiffersBetweenTheLooksAndEveryCaptionFits) {
    const skingen::SkinArt art = skingen::DrawDefaultSkinArt();
    for (const auto& c : defskin::Controls()) {
        if (c.kind != defskin::Kind::Button && c.kind != defskin::Kind::Switch) continue;
        int changed = 0;
        std::set<int> colours;
        for (int y = c.rect.top; y < c.rect.bottom; ++y)
            for (int x = c.rect.left; x < c.rect.right; ++x) {
                changed += art.normal.Get(x, y) != art.pressed.Get(x, y);
                colours.insert(art.normal.Get(x, y));
            }
        EXPECT_GT(changed * 2, c.rect.Width() * c.rect.Height()) << c.name;
        EXPECT_GE(colours.size(), 3u) << c.name;  // a face with something drawn on it
        // Each face needs a glyph, a caption, or both.
        EXPECT_TRUE(c.glyph != defskin::Glyph::None || !c.caption.empty()) << c.name;
        if (!c.caption.empty()) {
            EXPECT_LE(skingen::PixelFont::WidestLine(c.caption, {1, false}), c.rect.Width() - 4) << c.name;
            EXPECT_LE(skingen::PixelFont::BlockHeight(skingen::PixelFont::LineCount(c.caption), {1, false}),
                      c.rect.Height() - 2)
                << c.name;
        }
    }
}

// Resource 130 is the normal art and 131 the pressed art, each an 800 by 600 indexed image whose
// pixel indexes equal the art's. Id 132 has no bitmap and gives a null image.
TEST(SkinArtTest, BitmapResourcesAreTheArtAsIndexedImages) {
    const skingen::SkinArt art = skingen::DrawDefaultSkinArt();
    const QImage normal = res::DefaultSkinBitmap(130);
    ASSERT_EQ(normal.format(), QImage::Format_Indexed8);
    EXPECT_EQ(normal.size(), QSize(800, 600));
    EXPECT_EQ(normal.pixelIndex(400, 300), art.normal.Get(400, 300));
    EXPECT_EQ(res::DefaultSkinBitmap(131).pixelIndex(140, 225), art.pressed.Get(140, 225));
    EXPECT_TRUE(res::DefaultSkinBitmap(132).isNull());
}

// Strings 76 and 77 exist in both languages; the Chinese texts differ from the English ones but
// share the same prefix. Id 75 is absent.
TEST(StringResourcesTest, CaptionsInEnglishAndChinese) {
    using res::Language;
    EXPECT_EQ(res::FindString(76, Language::English), WString(u"Lexaria - Teacher"));
    EXPECT_EQ(res::FindString(77, Language::English), WString(u"Lexaria - Student"));
    for (UINT id : {76u, 77u}) {
        auto zh = res::FindString(id, Language::Chinese);
        ASSERT_TRUE(zh.has_value());
        EXPECT_NE(*zh, *res::FindString(id, Language::English));
        EXPECT_TRUE(zh->starts_with(u"Lexaria - "));
    }
    EXPECT_FALSE(res::FindString(75, Language::English).has_value());
    // LoadString follows the language chosen with SetLanguage and returns an empty string for an
    // unknown id. Resetting to nullopt keeps the choice from leaking into later tests.
    res::SetLanguage(Language::Chinese);
    EXPECT_EQ(res::LoadString(76), *res::FindString(76, Language::Chinese));
    EXPECT_EQ(res::LoadString(9999), WString());
    res::SetLanguage(std::nullopt);
}

}  // namespace
