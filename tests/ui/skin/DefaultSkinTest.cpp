// The default skin end to end: from an empty program folder the panel
// writes dll.ini and the default skin, loads it, and the composed window is
// saved as a picture in the build's artifacts folder (normal and pressed looks).
#include <gtest/gtest.h>

#include <QPixmap>
#include <filesystem>

#include "platform/base/Module.h"
#include "resources/defaultskin/DefaultSkinLayout.h"
#include "resources/defaultskin/DefaultTexts.h"
#include "resources/strings/StringResources.h"
#include "support/TempDir.h"
#include "tests/ui/skin/SkinTestSupport.h"
#include "ui/bitmap/DIBSectionBitmap.h"
#include "ui/skin/SkinPanel.h"
#include "ui/skin/SkinWindow.h"

namespace {

// The window as it shows: pixels outside its shape are transparent.
QImage Screenshot(CSkinWindow& window) {
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRegion shape = window.mask();
    if (!shape.isEmpty())
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!shape.contains(QPoint(x, y))) image.setPixel(x, y, 0);
    return image;
}

// Share of the pixels of r that differ between two pictures.
double Changed(const QImage& a, const QImage& b, const defskin::Rect& r) {
    int changed = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) changed += a.pixel(x, y) != b.pixel(x, y);
    return double(changed) / double(r.Width() * r.Height());
}

TEST(DefaultSkinTest, WrittenFromAnEmptyProgramFolderLoadedAndShown) {
    TempDir dir;
    OverrideProgramFolder(dir.Str());
    res::SetLanguage(res::Language::English);
    {
        CSkinWindow window;
        skintest::Receiver receiver;
        CSkinPanel panel;
        panel.Init(FALSE, &window, receiver.Hwnd());

        // The files beside the program.
        EXPECT_EQ(ReadFile(dir.File("dll.ini")), defskin::DefaultSettingsText());
        EXPECT_EQ(ReadFile(dir.File("dll.ini")).size(), 662u);
        const std::string folder = dir.Str() + "skins/default/";
        EXPECT_EQ(panel.SkinFolder(), folder);
        EXPECT_EQ(ReadFile(folder + "skin.ini"), defskin::DefaultSkinIniText());
        for (const char* name : {"main.bmp", "normal.bmp", "lbuttondown.bmp", "disable.bmp"}) {
            CDIBSectionBitmap bitmap;
            ASSERT_TRUE(bitmap.Load(folder + name)) << name;
            EXPECT_EQ(bitmap.GetSize(), CSize(800, 600)) << name;
            EXPECT_EQ(bitmap.GetBitCount(), 8) << name;
        }
        const std::string normal = ReadFile(folder + "normal.bmp");
        EXPECT_EQ(normal.size(), 481078u);
        EXPECT_EQ(ReadFile(folder + "main.bmp"), normal);
        EXPECT_EQ(ReadFile(folder + "disable.bmp"), normal);
        EXPECT_NE(ReadFile(folder + "lbuttondown.bmp"), normal);

        // The skin.
        const CSkin& skin = panel.Skin();
        EXPECT_EQ(skin.ControlNums(), 58);
        EXPECT_EQ(skin.TotalControls(), 58);
        int w = 0, h = 0;
        skin.GetMainSize(w, h);
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 600);
        EXPECT_EQ(window.size(), QSize(800, 600));
        EXPECT_EQ(window.windowTitle(), QString("Lexaria - Teacher"));
        EXPECT_EQ(skin.Count(skin::kDisplay), 3);
        EXPECT_EQ(skin.Count(skin::kSlider), 1);
        for (const auto& c : defskin::Controls()) {
            CSkinControl* control = skin.Find(FromUtf8(c.name));
            ASSERT_NE(control, nullptr) << c.name;
            EXPECT_EQ(control->WindowRect(), CRect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom)) << c.name;
        }
        std::size_t tips = 0;
        for (const auto& c : defskin::Controls()) tips += c.tooltip.empty() ? 0 : 1;
        EXPECT_EQ(tips, 29u);
        EXPECT_EQ(panel.ToolTip().Tools().size(), tips);

        // The window, shaped, in its normal look...
        panel.SetWindowShape(CSkinPanel::kShapeMax);
        const QImage shown = Screenshot(window);
        const std::string artifacts = skintest::ArtifactsFolder();
        EXPECT_TRUE(shown.save(QString::fromStdString(artifacts + "/default-skin.png")));

        // ...and with every button and switch pressed.
        CSkin& engine = panel.Skin();
        for (int kind : {skin::kButton, skin::kSwitch}) {
            for (int i = 0; i < engine.Count(kind); ++i) {
                CClientDC dc(window.Surface());
                const CRect r = engine.Control(kind, i)->WindowRect();
                EXPECT_TRUE(engine.DrawControl(&dc, r.left, r.top, kind, i, skin::kPressed, MK_LBUTTON));
            }
        }
        const QImage pressed = Screenshot(window);
        EXPECT_TRUE(pressed.save(QString::fromStdString(artifacts + "/default-skin-pressed.png")));
        for (const auto& c : defskin::Controls()) {
            if (c.kind != defskin::Kind::Button && c.kind != defskin::Kind::Switch) continue;
            EXPECT_GT(Changed(shown, pressed, c.rect), 0.5) << c.name;
        }
        // Displays and the background stay as they were.
        EXPECT_EQ(Changed(shown, pressed, {153, 106, 449, 177}), 0.0);
        EXPECT_EQ(Changed(shown, pressed, {260, 10, 600, 40}), 0.0);
        // The seeking bar shows its thumb at the start of the track.
        EXPECT_NE(shown.pixel(152 + 9, 226), shown.pixel(152 + 150, 226));
    }
    res::SetLanguage(std::nullopt);
    OverrideProgramFolder("");
}

}  // namespace
