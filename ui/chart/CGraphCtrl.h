// A titled bar chart: one group of up to ten bars per category, a y axis
// with numbered ticks up to a fixed maximum, category labels under the x axis
// (optionally rotated), axis captions and a legend. A window of consecutive
// categories is shown; the owner scrolls it and widens or narrows it.
//
// The owner fills it this way: ClearData; the title, y step and maximum,
// label angle, captions and legend entries; for category i, Series(i) gets
// its label and bars and is handed to AddSeries; then SetReady(true) and
// DrawFrom(1). The settings survive ClearData; the categories do not.
//
// The picture is composed in memory over a white, black-framed background
// and reaches the window in one copy. Main thread only.
#pragma once
#include <array>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include "ui/chart/CGraphSeries.h"

// Where the parts of the chart go, from the client size and the data.
struct GraphLayout {
    int height = 0;      // drawing height: client height - 20
    int width = 0;       // drawing width: client width - 5
    int axisX = 0;       // x of the y axis
    int axisY = 0;       // y of the x axis
    int plotHeight = 0;
    int plotWidth = 0;   // without the legend
    int barsWidth = 0;   // the plot width left beside the legend
    QRect legendBox;     // empty when the legend is off
    int shownSpan = 0;   // categories shown (span, or the count when fewer)
    int groupWidth = 0;  // pixels per shown category
    int barWidth = 0;    // at most 10
    int firstShown = 1;  // 1-based
    int lastShown = 0;   // 0 when none is shown
    // Centre x of shown category j (1-based).
    int CategoryCentre(int j) const { return (j - firstShown + 1) * groupWidth + axisX - groupWidth / 2; }
};

class CGraphCtrl : public QWidget {
public:
    static constexpr int kMaxCategories = 512;
    static constexpr int kColours = 10;

    explicit CGraphCtrl(QWidget* parent = nullptr);

    // Creates the window at (10, 10, 560, 320) in parent and draws the background.
    void Create(QWidget* parent);
    bool IsCreated() const { return created_; }

    void ClearData();
    void SetTitle(const QString& text) { title_ = text; }
    void SetXAxisCaption(const QString& text) { xCaption_ = text; }
    void SetYAxisCaption(const QString& text) { yCaption_ = text; }
    void SetYTickStep(int step) { yStep_ = step; }
    void SetYMax(int max) { yMax_ = max; }
    void SetXLabelAngle(int degrees) { xAngle_ = degrees; }
    // Entry index 0..9 (others are ignored); turns the legend on.
    void SetLegendEntry(int index, const QString& text, int colourIndex);
    // The embedded record for category i (0..511).
    CGraphSeries& Series(int index) { return series_.at(static_cast<std::size_t>(index)); }
    // Appends a category; more than 512 are not taken.
    void AddSeries(CGraphSeries* category);
    void SetReady(bool ready) { ready_ = ready; }
    bool IsReady() const { return ready_; }

    // Draws from category first (1-based); nothing while not created or not ready.
    void DrawFrom(int first);
    void Redraw() { DrawFrom(firstShown_); }
    void ScrollTo(double fraction);
    void WidenSpan();
    void NarrowSpan();
    void ToggleSpan();

    int CategoryCount() const { return static_cast<int>(categories_.size()); }
    int FirstShown() const { return firstShown_; }
    int Span() const { return span_; }
    int BarsPerCategory() const { return barsPerCategory_; }
    bool LegendShown() const { return legendShown_; }
    GraphLayout Layout() const;
    // The last composed picture (the window's content).
    const QImage& Picture() const { return picture_; }
    static QColor Colour(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildBackground();
    void Compose();

    bool created_ = false;
    bool ready_ = false;
    int firstShown_ = 1;
    int span_ = 5;
    std::array<CGraphSeries, kMaxCategories> series_;
    std::vector<const CGraphSeries*> categories_;
    int yStep_ = 0;
    int yMax_ = 100;
    QString title_;
    QString xCaption_;
    QString yCaption_;
    int barsPerCategory_ = 0;
    int legendCount_ = 0;
    CGraphLegend legend_;
    bool legendShown_ = false;
    int xAngle_ = 0;
    int longestCategory_ = 0;
    QImage background_;
    QImage picture_;
};
