// The icon menu's records, toolbar icons and measuring; the slider's shades
// and selection band (an empty range draws no band).
#include <gtest/gtest.h>

#include <QPainter>

#include "WidgetTestSupport.h"
#include "ui/widgets/IconMenu.h"
#include "ui/widgets/SliderCtrlEx.h"

namespace {

// Builds a menu with a tab-separated shortcut, a separator, a plain entry and a submenu whose
// action carries id 13 as data, then checks that the toolbar's pictures reach the matching
// entries.
TEST(IconMenu, RecordsIconsAndStates) {
    CIconMenu menu;
    menu.AppendMenu(10, "Open\tCtrl+O");
    menu.AppendSeparator();
    menu.AppendMenu(12, "Close");
    QMenu* sub = menu.addMenu("More");
    sub->addAction("Deep")->setData(13);

    // Toolbar: 16 x 15 buttons for ids 12, separator, 10.
    const std::uint8_t resource[] = {1, 0, 16, 0, 15, 0, 3, 0, 12, 0, 0, 0, 10, 0};
    // Two 16-wide pictures side by side; the separator in the toolbar takes no picture, so 32
    // pixels cover ids 12 and 10.
    QImage strip(32, 15, QImage::Format_RGB32);
    strip.fill(Qt::red);
    // Only the first six bytes are passed, and LoadToolbar must refuse the cut-off resource.
    EXPECT_FALSE(menu.LoadToolbar(std::span(resource, 6), strip)) << "short resource";
    ASSERT_TRUE(menu.LoadToolbar(resource, strip));
    EXPECT_EQ(menu.IconSize(), QSize(16, 15));
    menu.PrepareMenu();
    const auto& e = menu.Entries();
    // The popup entry of the menu given (depth 0) keeps its own look.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].iconOrKind, 1);  // id 10 is the second picture
    EXPECT_EQ(e[0].text, "Open\tCtrl+O");
    EXPECT_EQ(e[1].iconOrKind, CIconMenu::kKindSeparator);
    EXPECT_EQ(e[1].text, "--");
    // Id 12 comes first in the toolbar, so it takes picture 0.
    EXPECT_EQ(e[2].iconOrKind, 0);
    EXPECT_EQ(e[3].idOrKind, 13) << "the submenu's entry";
    EXPECT_FALSE(menu.actions()[0]->icon().isNull());

    // A separator measures 10 x 6, a record with empty text gets the fixed 100 x 20, and a text
    // entry is at least 20 high.
    EXPECT_EQ(menu.MeasureItem(e[1]), QSize(10, 6));
    EXPECT_EQ(menu.MeasureItem({-1, 1, ""}), QSize(100, 20));
    EXPECT_GE(menu.MeasureItem(e[2]).height(), 20);

    // The callback decides each id's enabled state; returning nullopt means there is no handler,
    // and the action is disabled.
    menu.UpdateMenuUI([](UINT id) -> std::optional<bool> {
        if (id == 10) return true;
        if (id == 12) return false;
        return std::nullopt;
    });
    EXPECT_TRUE(menu.actions()[0]->isEnabled());
    EXPECT_FALSE(menu.actions()[2]->isEnabled());
    EXPECT_FALSE(sub->actions()[0]->isEnabled()) << "no handler: disabled";
}

TEST(SliderCtrlEx, ShadesAndBand) {
    struct Shade {
        COLORREF in;
        COLORREF lighter;
        COLORREF darker;
    };
    // Lighten adds 51 to each channel and Darken subtracts it, but a channel that would leave
    // 0..255 is kept as it is. So 204+51 = 255 is taken, 255+51 is not, and 0 stays 0 when
    // darkened.
    const Shade shades[] = {
        {RGB(100, 100, 100), RGB(151, 151, 151), RGB(49, 49, 49)},
        {RGB(210, 20, 51), RGB(210, 71, 102), RGB(159, 20, 0)},  // 210+51 >= 256 stays; 20 < 51 stays
        {RGB(204, 255, 0), RGB(255, 255, 51), RGB(153, 204, 0)},
    };
    for (const Shade& s : shades) {
        EXPECT_EQ(CSliderCtrlEx::Lighten(s.in, 51), s.lighter) << std::hex << s.in;
        EXPECT_EQ(CSliderCtrlEx::Darken(s.in, 51), s.darker) << std::hex << s.in;
    }
    struct Band {
        int length, min, max, start, end;
        std::optional<std::pair<int, int>> band;
    };
    // Each expected band fits pos = (value - min) * length / (max - min). On 0..10 over 100
    // pixels, 2 and 5 give 20 and 50; on -10..10 over 200 pixels, -10 and 10 give 0 and 200. An
    // empty selection gives no band.
    const Band bands[] = {
        {100, 0, 10, 2, 5, std::make_pair(20, 50)},
        {100, 0, 10, 5, 5, std::nullopt},
        {100, 3, 3, 3, 4, std::nullopt},  // max == min: no division by zero
        {200, -10, 10, -10, 10, std::make_pair(0, 200)},
    };
    for (const Band& b : bands) EXPECT_EQ(CSliderCtrlEx::SelectionBand(b.length, b.min, b.max, b.start, b.end), b.band);

    CSliderCtrlEx slider;
    slider.resize(200, 30);
    slider.setRange(5, 5);
    slider.SetSelection(5, 6);
    slider.grab();  // paints without dividing by zero
    slider.setRange(0, 100);
    slider.SetSelection(20, 60);
    slider.SetThumbColor(RGB(0, 120, 200));
    // Light1 is the thumb colour lightened by 51, so 0, 120, 200 become 51, 171, 251.
    EXPECT_EQ(slider.CurrentShades().light1, RGB(51, 171, 251));
    EXPECT_TRUE(widgettest::SaveShot(slider, "slider"));
}

}  // namespace
