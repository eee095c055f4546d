// The icon menu's owner drawing: separator lines, highlight over the text
// area or the whole entry, raised icon frame, embossed disabled text, the
// right-aligned accelerator, and the drawing reaching a shown Qt menu.
#include <gtest/gtest.h>

#include <QPainter>
#include <QtTest/QTest>
#include <functional>

#include "WidgetTestSupport.h"
#include "ui/widgets/IconMenu.h"
#include "ui/widgets/SysColors.h"

namespace {

// Each image is filled with this before DrawItem, so pixels the item does not paint still read as
// magenta.
constexpr QRgb kUntouched = 0xFFFF00FF;  // magenta, painted before each entry
// With a 24-pixel height, an icon entry's square covers columns 0..23, and its text area starts at
// column 25.
const QRect kRow(0, 0, 160, 24);

// Converts a system colour index to the QRgb form in which the pixel probes compare.
QRgb Sys(int index) { return ToQColor(GetSysColor(index)).rgb(); }

// A menu whose command 10 has a red 16 x 15 icon.
struct IconMenuFixture {
    IconMenuFixture() {
        // LoadToolbar receives this resource together with a solid red 16 x 15 strip. Through the
        // strip, command 10 gets its red icon.
        const std::uint8_t resource[] = {1, 0, 16, 0, 15, 0, 1, 0, 10, 0};
        QImage strip(16, 15, QImage::Format_RGB32);
        strip.fill(Qt::red);
        menu.LoadToolbar(resource, strip);
    }
    // Draws one entry into a fresh image the size of the given rectangle, so image coordinates
    // equal entry coordinates.
    QImage Draw(const CIconMenu::Entry& entry, const CIconMenu::ItemState& state, QRect rect = kRow) const {
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(kUntouched);
        QPainter p(&image);
        menu.DrawItem(p, rect, entry, state);
        return image;
    }
    CIconMenu menu;
};

TEST(IconMenuDraw, PixelsOfEntries) {
    IconMenuFixture f;
    // Entries are given as icon, command and text, with -1 meaning no icon. ItemState's values are
    // given in the order selected, disabled, checked, default, as the case labels use them.
    const CIconMenu::Entry separator{CIconMenu::kKindSeparator, CIconMenu::kKindSeparator, "--"};
    const CIconMenu::Entry plain{-1, 11, "Plain"};
    const CIconMenu::Entry withIcon{0, 10, "Icon"};
    const CIconMenu::Entry top{CIconMenu::kKindTopPopup, CIconMenu::kKindTopPopup, "Top"};
    struct Case {
        const char* what;
        CIconMenu::Entry entry;
        CIconMenu::ItemState state;
        QRect rect;
        QPoint at;
        QRgb expected;
    };
    // Separator: dark row 2 and light row 3, ending two pixels before the right edge, with no
    // fill. Icon entries: a 24 x 24 square raised when selected, a one-pixel gap at x 24, and
    // highlight from x 25. Top popups: sunken when selected and flat otherwise.
    const Case cases[] = {
        {"separator dark line", separator, {}, {0, 0, 100, 6}, {2, 2}, Sys(COLOR_BTNSHADOW)},
        {"separator light line", separator, {}, {0, 0, 100, 6}, {97, 3}, Sys(COLOR_BTNHIGHLIGHT)},
        {"separator ends 2 px early", separator, {}, {0, 0, 100, 6}, {98, 2}, kUntouched},
        {"separator draws no fill", separator, {}, {0, 0, 100, 6}, {50, 0}, kUntouched},
        {"no icon: menu fill over all", plain, {}, kRow, {1, 1}, Sys(COLOR_MENU)},
        {"no icon, selected: highlight over all", plain, {true}, kRow, {1, 1}, Sys(COLOR_HIGHLIGHT)},
        {"icon, selected: raised frame top-left", withIcon, {true}, kRow, {0, 0}, Sys(COLOR_BTNHIGHLIGHT)},
        {"icon, selected: raised frame bottom-right", withIcon, {true}, kRow, {23, 23}, Sys(COLOR_BTNSHADOW)},
        {"icon, selected: gap before text area", withIcon, {true}, kRow, {24, 5}, kUntouched},
        {"icon, selected: highlight over text area", withIcon, {true}, kRow, {25, 1}, Sys(COLOR_HIGHLIGHT)},
        {"icon centred", withIcon, {true}, kRow, {12, 12}, qRgb(255, 0, 0)},
        {"icon, not selected: menu frame", withIcon, {}, kRow, {0, 0}, Sys(COLOR_MENU)},
        {"icon, selected but disabled: menu frame", withIcon, {true, true}, kRow, {23, 23}, Sys(COLOR_MENU)},
        {"top popup, selected: sunken top-left", top, {true}, {0, 0, 60, 20}, {0, 0}, Sys(COLOR_BTNSHADOW)},
        {"top popup, selected: sunken bottom-right", top, {true}, {0, 0, 60, 20}, {59, 19}, Sys(COLOR_BTNHIGHLIGHT)},
        {"top popup, not selected: flat", top, {}, {0, 0, 60, 20}, {0, 0}, Sys(COLOR_MENU)},
    };
    for (const Case& c : cases) {
        const QImage image = f.Draw(c.entry, c.state, c.rect);
        EXPECT_EQ(QColor(image.pixel(c.at)), QColor(c.expected)) << c.what;
    }
    // Disabled, the icon's centre no longer shows the red bitmap.
    EXPECT_NE(f.Draw(withIcon, {false, true}).pixel(12, 12), qRgb(255, 0, 0)) << "disabled icon is greyed";
}

// Pixels where the enabled text is mostly dark (test; at least 70 % covered,
// text is antialiased) and the one right-down of it is plain background.
int CountEdges(const QImage& enabled, QRgb background, const std::function<void(int, int)>& test) {
    int found = 0;
    for (int y = 0; y + 1 < enabled.height(); ++y) {
        for (int x = 0; x + 1 < enabled.width(); ++x) {
            if (qRed(enabled.pixel(x, y)) < 60 && enabled.pixel(x + 1, y + 1) == background) {
                test(x, y);
                ++found;
            }
        }
    }
    return found;
}

// Disabled text is drawn twice: a grey copy at the glyph and a light copy one pixel right and
// down. Selected and disabled, it is drawn in the menu colour over the highlight.
TEST(IconMenuDraw, DisabledTextIsEmbossed) {
    IconMenuFixture f;
    const CIconMenu::Entry entry{-1, 11, "HHHH"};
    const QImage enabled = f.Draw(entry, {});
    const QImage disabled = f.Draw(entry, {false, true});
    const QImage disabledSelected = f.Draw(entry, {true, true});
    const int found = CountEdges(enabled, Sys(COLOR_MENU), [&](int x, int y) {
        // Menu red 212: grey text (128) pulls it below 160, the white copy above 235.
        EXPECT_LT(qRed(disabled.pixel(x, y)), 160) << "grey text " << x << "," << y;
        EXPECT_GT(qRed(disabled.pixel(x + 1, y + 1)), 235) << "light copy " << x << "," << y;
        // Highlight red 10: text in the menu colour lifts it above 150.
        EXPECT_GT(qRed(disabledSelected.pixel(x, y)), 150) << "selected: menu colour";
    });
    // Guards against the check running on no pixels, for example if no font drew the text.
    EXPECT_GT(found, 0);
}

TEST(IconMenuDraw, TabPartRightAlignedAndDefaultBold) {
    IconMenuFixture f;
    // A dark pixel here is one with a red value below 100, the same test darkCount uses.
    auto rightmostDark = [](const QImage& image) {
        int right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qRed(image.pixel(x, y)) < 100) right = std::max(right, x);
        return right;
    };
    auto darkCount = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += qRed(image.pixel(x, y)) < 100;
        return n;
    };
    // Text area ends 15 pixels before the entry's right edge.
    const int right = rightmostDark(f.Draw({-1, 11, "Open\tO"}, {}));
    EXPECT_LT(right, kRow.width() - 15);
    EXPECT_GT(right, kRow.width() - 30);
    EXPECT_LT(rightmostDark(f.Draw({-1, 11, "Open"}, {})), kRow.width() / 2);
    // The default state draws the text bold, which darkens more pixels.
    EXPECT_GT(darkCount(f.Draw({-1, 11, "Default"}, {false, false, false, true})),
              darkCount(f.Draw({-1, 11, "Default"}, {})));
    // A checked entry without an icon shows the check mark in the square.
    const QImage checked = f.Draw({-1, 11, ""}, {false, false, true});
    EXPECT_GT(darkCount(checked.copy(0, 0, 24, 24)), 4);
}

TEST(IconMenuDraw, ShownMenuUsesOwnerDrawing) {
    IconMenuFixture f;
    QAction* open = f.menu.AppendMenu(10, "Open\tCtrl+O");
    QAction* separator = f.menu.AppendSeparator();
    QAction* close = f.menu.AppendMenu(12, "Close");
    f.menu.PrepareMenu();
    // Only command 10 is enabled; Close (12) is disabled.
    f.menu.UpdateMenuUI([](UINT id) -> std::optional<bool> { return id == 10; });
    // The menu must be shown and exposed before grab() returns what the user would see.
    f.menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.menu));
    f.menu.setActiveAction(close);
    const QImage shot = f.menu.grab().toImage();

    // Making a disabled action active still leaves its row in the plain menu colour.
    const QRect closeRect = f.menu.actionGeometry(close);
    EXPECT_EQ(QColor(shot.pixel(closeRect.left() + 1, closeRect.top() + 1)), QColor(Sys(COLOR_MENU)))
        << "disabled entry is not highlighted";
    const QRect sepRect = f.menu.actionGeometry(separator);
    // The separator's dark and light lines sit at rows 2 and 3 of its row, as in DrawItem.
    EXPECT_EQ(QColor(shot.pixel(sepRect.center().x(), sepRect.top() + 2)), QColor(Sys(COLOR_BTNSHADOW)));
    EXPECT_EQ(QColor(shot.pixel(sepRect.center().x(), sepRect.top() + 3)), QColor(Sys(COLOR_BTNHIGHLIGHT)));

    f.menu.setActiveAction(open);
    const QImage selected = f.menu.grab().toImage();
    EXPECT_TRUE(widgettest::SaveShot(f.menu, "icon-menu"));
    const QRect openRect = f.menu.actionGeometry(open);
    EXPECT_EQ(QColor(selected.pixel(openRect.left(), openRect.top())), QColor(Sys(COLOR_BTNHIGHLIGHT)))
        << "raised icon frame";
    // The text area begins past the entry's square, whose side equals the row height, plus the
    // gap. So the highlight is probed at height + 2.
    EXPECT_EQ(QColor(selected.pixel(openRect.left() + openRect.height() + 2, openRect.top() + 1)),
              QColor(Sys(COLOR_HIGHLIGHT)));
    // Closes the pop-up before the fixture's menu is destroyed.
    f.menu.close();
}

}  // namespace
