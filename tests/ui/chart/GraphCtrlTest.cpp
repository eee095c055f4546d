// The statistics chart: layout, scrolling and zoom, and what it paints.
#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include "ui/chart/CGraphCtrl.h"

namespace {

struct Chart {
    QWidget parent;
    CGraphCtrl chart;
    Chart() {
        parent.resize(600, 360);
        chart.Create(&parent);
    }
    // Categories "C1".. with the given first values (colour 1).
    void Fill(const std::vector<int>& values, int yMax = 10) {
        chart.ClearData();
        chart.SetTitle(QStringLiteral("Test"));
        chart.SetYTickStep(2);
        chart.SetYMax(yMax);
        for (std::size_t i = 0; i < values.size(); ++i) {
            CGraphSeries& s = chart.Series(static_cast<int>(i));
            s.SetLabel(QStringLiteral("C%1").arg(i + 1));
            s.SetData(0, values[i]);
            s.SetData2(0, 1);
            chart.AddSeries(&s);
        }
        chart.SetReady(true);
        chart.DrawFrom(1);
    }
    std::pair<int, int> Shown() const {
        GraphLayout l = chart.Layout();
        return {l.firstShown, l.lastShown};
    }
};

}  // namespace

TEST(GraphCtrl, ScrollingAndZoomOverTwelveCategories) {
    Chart c;
    c.Fill(std::vector<int>(12, 3));
    EXPECT_EQ(c.chart.Span(), 5);
    struct Step { const char* what; std::function<void()> act; int first; int last; int span; };
    const std::vector<Step> steps = {
        {"scroll to end", [&] { c.chart.ScrollTo(1.0); }, 8, 12, 5},
        {"scroll to start", [&] { c.chart.ScrollTo(0.0); }, 1, 5, 5},
        {"scroll to middle", [&] { c.chart.ScrollTo(0.5); }, 7, 11, 5},
        {"scroll past the end", [&] { c.chart.ScrollTo(7.0); }, 8, 12, 5},
        {"toggle to all", [&] { c.chart.ToggleSpan(); }, 1, 12, 12},
        {"scroll with all shown", [&] { c.chart.ScrollTo(0.9); }, 1, 12, 12},
        {"toggle back", [&] { c.chart.ToggleSpan(); }, 1, 5, 5},
        {"narrow", [&] { c.chart.NarrowSpan(); }, 1, 4, 4},
        {"narrow", [&] { c.chart.NarrowSpan(); }, 1, 3, 3},
        {"narrow", [&] { c.chart.NarrowSpan(); }, 1, 2, 2},
        {"narrow stops at 2", [&] { c.chart.NarrowSpan(); }, 1, 2, 2},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(c.Shown(), std::make_pair(s.first, s.last)) << s.what;
        EXPECT_EQ(c.chart.Span(), s.span) << s.what;
    }
    for (int i = 0; i < 20; ++i) c.chart.WidenSpan();
    EXPECT_EQ(c.chart.Span(), 13);  // one above the count, drawn like the count
    EXPECT_EQ(c.Shown(), std::make_pair(1, 12));
    EXPECT_EQ(c.chart.Layout().shownSpan, 12);
}

TEST(GraphCtrl, LayoutFollowsLabelsLegendAndBars) {
    Chart c;
    c.Fill({4, 6});
    GraphLayout flat = c.chart.Layout();
    EXPECT_EQ(flat.height, 290);
    EXPECT_EQ(flat.width, 545);
    EXPECT_EQ(flat.axisX, 2 * 8 + 50);  // "10"
    EXPECT_EQ(flat.axisY, 290 - 50);
    EXPECT_EQ(flat.barWidth, 10);       // one bar in a wide group stays 10 pixels
    // A rotated label raises the x axis by 12 pixels per character of the longest label.
    c.chart.SetXLabelAngle(45);
    c.chart.Redraw();
    EXPECT_EQ(c.chart.Layout().axisY, 290 - 2 * 12 - 15);
    c.chart.Series(2).SetLabel(QStringLiteral("Long"));
    c.chart.AddSeries(&c.chart.Series(2));
    EXPECT_EQ(c.chart.Layout().axisY, 290 - 4 * 12 - 15);
    // The legend takes its width from the plot before the bars are placed.
    c.chart.SetLegendEntry(0, QStringLiteral("False"), 2);
    c.chart.SetLegendEntry(1, QStringLiteral("True"), 0);
    c.chart.SetLegendEntry(12, QStringLiteral("ignored"), 3);
    GraphLayout legend = c.chart.Layout();
    EXPECT_EQ(legend.legendBox.left(), 545 - 5 - (5 * 12 + 50));
    EXPECT_EQ(legend.legendBox.bottom(), 20 + 2 * 18 + 26);
    EXPECT_EQ(legend.barsWidth, legend.plotWidth - (5 * 12 + 50) - 10);
    // Settings survive ClearData; data does not.
    c.chart.ClearData();
    EXPECT_FALSE(c.chart.IsReady());
    EXPECT_EQ(c.chart.CategoryCount(), 0);
    EXPECT_EQ(c.chart.Series(0).GetData(0), 0);
    EXPECT_EQ(c.chart.Series(0).GetLabel(), QStringLiteral("C1"));
    EXPECT_TRUE(c.chart.LegendShown());
}

TEST(GraphCtrl, PaintsBarsTicksAndNothingWithoutAScale) {
    Chart c;
    c.Fill({10, 0, 5});
    const QImage& img = c.chart.Picture();
    GraphLayout l = c.chart.Layout();
    const int scale = l.plotHeight - 40;
    // The first bar reaches the top tick (10 of 10); the second has none.
    const QPoint inFirst(l.CategoryCentre(1), l.axisY - scale + 3);
    EXPECT_EQ(QColor(img.pixel(inFirst)), CGraphCtrl::Colour(1));
    EXPECT_EQ(QColor(img.pixel(l.CategoryCentre(2), l.axisY - 10)), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(l.CategoryCentre(2), l.axisY + 2)), QColor(Qt::black));  // its tick
    EXPECT_EQ(QColor(img.pixel(l.CategoryCentre(3), l.axisY - scale / 2 + 3)), CGraphCtrl::Colour(1));
    EXPECT_EQ(QColor(img.pixel(l.CategoryCentre(3), l.axisY - scale / 2 - 3)), QColor(Qt::white));
    // Ticks and bars share one scale: the tick of 60 lies at the top of a bar
    // of 60, not where a whole-pixel scale per unit would put it.
    c.Fill({60, 30}, 60);
    c.chart.SetYTickStep(10);
    c.chart.Redraw();
    l = c.chart.Layout();
    const int h = l.plotHeight - 40;
    ASSERT_NE(h % 60, 0);
    const QImage& scaled = c.chart.Picture();
    EXPECT_EQ(QColor(scaled.pixel(l.axisX + 3, l.axisY - h)), QColor(Qt::black));
    EXPECT_EQ(QColor(scaled.pixel(l.axisX + 3, l.axisY - (h / 60) * 60)), QColor(Qt::white));
    EXPECT_EQ(QColor(scaled.pixel(l.CategoryCentre(1), l.axisY - h + 2)), CGraphCtrl::Colour(1));
    EXPECT_EQ(QColor(scaled.pixel(l.CategoryCentre(1), l.axisY - h - 3)), QColor(Qt::white));
    // y maximum 0 or no positive value: no bars and no division by zero.
    c.Fill({10, 7}, 0);
    EXPECT_EQ(QColor(c.chart.Picture().pixel(c.chart.Layout().CategoryCentre(1), c.chart.Layout().axisY - 5)),
              QColor(Qt::white));
    c.Fill({0, 0});
    EXPECT_EQ(c.chart.BarsPerCategory(), 0);
    EXPECT_EQ(c.chart.Layout().barWidth, 0);
    c.chart.SetYTickStep(0);
    c.chart.Redraw();
    // Not ready: nothing is drawn.
    const QImage before = c.chart.Picture();
    c.chart.ClearData();
    c.chart.SetTitle(QStringLiteral("Other"));
    c.chart.DrawFrom(1);
    EXPECT_EQ(c.chart.Picture(), before);
}

TEST(GraphCtrl, FiveHundredTwelveCategoriesAtMost) {
    Chart c;
    for (int i = 0; i < CGraphCtrl::kMaxCategories; ++i) c.chart.AddSeries(&c.chart.Series(i));
    c.chart.AddSeries(&c.chart.Series(0));
    c.chart.AddSeries(nullptr);
    EXPECT_EQ(c.chart.CategoryCount(), CGraphCtrl::kMaxCategories);
    EXPECT_THROW(c.chart.Series(CGraphCtrl::kMaxCategories), std::out_of_range);
    c.chart.SetReady(true);
    c.chart.ToggleSpan();
    EXPECT_EQ(c.chart.Layout().lastShown, CGraphCtrl::kMaxCategories);
}
