/*
 * Draws a bar chart into an image that paintEvent copies to the window. BuildBackground makes the
 * white, black-framed background when the window is created and on each resize. Layout derives the
 * axes, legend box, visible category window and bar width from the client size and the data.
 * Compose draws the title, legend, axes, ticks, labels and bars onto a copy of the background.
 * DrawFrom, ScrollTo and the span methods change firstShown_ or span_ and recompose, but nothing
 * is composed until Create has run and SetReady(true) is set.
 */
#include "ui/chart/CGraphCtrl.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr int kTextBox = 4096;  // room for a text drawn from its top-left point

QFont ArialBold(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setWeight(QFont::Bold);
    return font;
}

QFont PlainFont() {
    QFont font;
    font.setPixelSize(13);
    return font;
}

// Text with its top-left corner at (x, y), turned by escapement tenths of a
// degree counter-clockwise about that corner.
void TextOut(QPainter& p, int x, int y, const QString& text, int escapement = 0) {
    p.save();
    p.translate(x, y);
    // The screen's y axis points down, so Qt's positive angle turns clockwise. Negating it gives
    // the counter-clockwise turn: 900 becomes -90 degrees, and the text reads upwards.
    if (escapement != 0) p.rotate(-escapement / 10.0);
    p.drawText(QRect(0, 0, kTextBox, kTextBox), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    p.restore();
}

int Len(const QString& text) { return static_cast<int>(text.size()); }

}  // namespace

CGraphCtrl::CGraphCtrl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void CGraphCtrl::Create(QWidget* parent) {
    setParent(parent);
    // QRect built from two points includes both corners, so the window is 550 x 310 pixels.
    setGeometry(QRect(QPoint(10, 10), QPoint(560 - 1, 320 - 1)));
    ready_ = false;
    created_ = true;
    BuildBackground();
    show();
}

void CGraphCtrl::BuildBackground() {
    // The size is kept at least 1 x 1, so the images are never null before the window gets its
    // size.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    background_ = QImage(size, QImage::Format_RGB32);
    background_.fill(Qt::white);
    QPainter p(&background_);
    p.setPen(Qt::black);
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    // The picture starts as the bare background, so a resize without ready data shows an empty
    // frame.
    picture_ = background_.copy();
}

void CGraphCtrl::resizeEvent(QResizeEvent*) {
    if (!created_) return;
    BuildBackground();
    if (ready_) Compose();
}

void CGraphCtrl::ClearData() {
    ready_ = false;
    legendCount_ = 0;
    barsPerCategory_ = 0;
    categories_.clear();
    // The embedded series are emptied in place. longestCategory_, the legend labels and
    // legendShown_ are kept.
    for (CGraphSeries& s : series_) s.ClearValues();
}

void CGraphCtrl::SetLegendEntry(int index, const QString& text, int colourIndex) {
    if (index < 0 || index >= CGraphLegend::kEntries) return;
    legend_.labels[index] = text;
    legend_.colours[index] = colourIndex;
    // The entry count is the highest index set plus one, so skipped indices still take legend
    // rows.
    legendCount_ = std::max(legendCount_, index + 1);
    legend_.longestLabel = std::max(legend_.longestLabel, Len(text));
    legendShown_ = true;
}

void CGraphCtrl::AddSeries(CGraphSeries* category) {
    if (category == nullptr || CategoryCount() >= kMaxCategories) return;
    int positive = 0;
    // barsPerCategory_ is the largest number of positive values in any category. Values 3, 0 and 5
    // count as 2.
    for (int m = 0; m < CGraphSeries::kValues; ++m) positive += category->GetData(m) > 0 ? 1 : 0;
    barsPerCategory_ = std::max(barsPerCategory_, positive);
    longestCategory_ = std::max(longestCategory_, Len(category->GetLabel()));
    categories_.push_back(category);
}

QColor CGraphCtrl::Colour(int index) {
    static const std::array<QColor, kColours> kTable = {
        QColor(0, 255, 0),   QColor(0, 0, 255),     QColor(255, 0, 0),     QColor(255, 255, 0),
        QColor(255, 153, 51), QColor(255, 51, 153), QColor(153, 0, 204),   QColor(0, 255, 255),
        QColor(0, 0, 0),     QColor(255, 255, 255)};
    return index >= 0 && index < kColours ? kTable[static_cast<std::size_t>(index)] : QColor(0, 0, 0);
}

GraphLayout CGraphCtrl::Layout() const {
    GraphLayout l;
    l.height = height() - 20;
    l.width = width() - 5;
    // The y axis is placed after room for yMax_'s digits at 8 pixels each, plus 50. A maximum of
    // 100 puts it at x 74.
    l.axisX = Len(QString::number(yMax_)) * 8 + 50;
    // Rotated labels reserve 12 pixels per character of the longest category label, plus 15. Flat
    // labels reserve 50.
    l.axisY = xAngle_ != 0 ? l.height - longestCategory_ * 12 - 15 : l.height - 50;
    l.plotHeight = l.axisY - 40;
    l.plotWidth = l.width - l.axisX - 5;
    l.barsWidth = l.plotWidth;
    if (legendShown_) {
        // The legend's width is known before the bars are placed beside it.
        const int legendWidth = legend_.longestLabel * 12 + 50;
        // The legend box is right-aligned, 20 pixels from the top, with 18 pixels per entry plus
        // 26 for its heading.
        l.legendBox = QRect(QPoint(l.width - 5 - legendWidth, 20), QPoint(l.width - 5, 20 + legendCount_ * 18 + 26));
        l.barsWidth = l.plotWidth - legendWidth - 10;
    }
    const int count = CategoryCount();
    l.shownSpan = std::min(span_, count);
    l.firstShown = firstShown_;
    if (l.shownSpan > 0) {
        l.groupWidth = l.barsWidth / l.shownSpan;
        l.lastShown = std::min(firstShown_ + l.shownSpan - 1, count);
        // A first category beyond the count gives lastShown 0, and Compose then draws no
        // categories.
        if (l.lastShown < firstShown_) l.lastShown = 0;
        if (barsPerCategory_ > 0) {
            // Bars share 60% of their group, capped at 10 pixels each. A group of 40 with 3 bars
            // gives 8.
            l.barWidth = std::min(static_cast<int>(l.groupWidth * 0.6 / barsPerCategory_), 10);
        }
    }
    return l;
}

void CGraphCtrl::DrawFrom(int first) {
    if (!created_ || !ready_) return;
    firstShown_ = std::max(first, 1);
    Compose();
    update();
}

void CGraphCtrl::Compose() {
    picture_ = background_.copy();
    QPainter p(&picture_);
    p.setPen(Qt::black);
    const GraphLayout l = Layout();
    const int X0 = l.axisX;
    const int Y0 = l.axisY;

    p.setFont(ArialBold(28));
    // The title is centred by estimating 16 pixels per character, with no font measuring.
    TextOut(p, l.width / 2 - Len(title_) * 8, 10, title_);
    p.setFont(PlainFont());

    if (legendShown_) {
        const QRect box = l.legendBox;
        p.setBrush(Qt::white);
        p.drawRect(box);
        TextOut(p, box.left() + (box.width() - 1) / 2 - 24, 23, QStringLiteral("Legend"));
        for (int i = 0; i < legendCount_; ++i) {
            const QString& label = legend_.labels[static_cast<std::size_t>(i)];
            TextOut(p, box.left() + 5, 20 + 24 + 18 * i, label);
            p.setBrush(Colour(legend_.colours[static_cast<std::size_t>(i)]));
            // The colour swatch starts after the label, estimated at 8 pixels a character, and
            // ends 5 pixels inside the box.
            p.drawRect(QRect(QPoint(box.left() + Len(label) * 8 + 10, 45 + 18 * i), QPoint(box.right() - 5, 57 + 18 * i)));
        }
        p.setBrush(Qt::NoBrush);
    }

    p.drawLine(X0, Y0, X0, Y0 - l.plotHeight);
    p.drawLine(X0, Y0, X0 + l.barsWidth, Y0);
    p.setFont(ArialBold(16));
    TextOut(p, 10, l.height / 2 - 6, yCaption_, 900);
    p.setFont(PlainFont());
    TextOut(p, std::max(l.plotWidth / 2 + X0 - Len(xCaption_) * 19, 0), l.height - 11, xCaption_);

    // scaled divides by yMax_, so a maximum of 0 stops the drawing after the axes.
    if (yMax_ == 0) return;
    const int scaleHeight = l.plotHeight - 40;
    // Ticks and bars use the same scale, so a bar of value v ends at tick v.
    const auto scaled = [&](long long value) { return static_cast<int>(value * scaleHeight / yMax_); };
    if (yStep_ > 0) {
        // A tick is drawn at each multiple of the step up to the maximum. A maximum of 100 with
        // step 30 gives ticks at 30, 60 and 90.
        for (long long i = 1; i <= yMax_ / yStep_; ++i) {
            const int y = Y0 - scaled(i * yStep_);
            p.drawLine(X0 - 4, y, X0 + 4, y);
            const QString label = QString::number(i * yStep_);
            TextOut(p, X0 - Len(label) * 8 - 10, y - 6, label);
        }
    }
    if (l.lastShown == 0) return;
    for (int j = l.firstShown; j <= l.lastShown; ++j) {
        const int x = l.CategoryCentre(j);
        p.drawLine(x, Y0 - 4, x, Y0 + 4);
        const QString& label = categories_[static_cast<std::size_t>(j - 1)]->GetLabel();
        if (xAngle_ == 0) {
            TextOut(p, x - Len(label) * 4, Y0 + 8, label);
        } else {
            p.setFont(ArialBold(16));
            // Angles above 179 start the label just right of its tick. Smaller angles start it
            // lower, by the longest label at 8 pixels a character.
            if (xAngle_ > 179) {
                TextOut(p, x + 8, Y0 + 8, label, xAngle_ * 10);
            } else {
                TextOut(p, x - 8, Y0 + longestCategory_ * 8 + 8, label, xAngle_ * 10);
            }
            p.setFont(PlainFont());
        }
    }
    if (l.barWidth <= 0) return;
    const int groupOfBars = barsPerCategory_ * l.barWidth;
    for (int j = l.firstShown; j <= l.lastShown; ++j) {
        const CGraphSeries& c = *categories_[static_cast<std::size_t>(j - 1)];
        const int centre = l.CategoryCentre(j);
        for (int m = 0; m < CGraphSeries::kValues; ++m) {
            const int h = scaled(c.GetData(m));
            // Values that scale to 0 draw nothing. A negative height is flipped by normalized, so
            // the bar hangs below the axis.
            if (h == 0) continue;
            // Bar m keeps slot m even when earlier values are zero. With a width of 10, 3 bars and
            // centre 100, bar 0 starts at 85.
            const int left = centre + m * l.barWidth - groupOfBars / 2;
            p.setBrush(Colour(c.GetData2(m)));
            p.drawRect(QRect(left, Y0 - h, l.barWidth, h).normalized());
        }
    }
    p.setBrush(Qt::NoBrush);
}

void CGraphCtrl::ScrollTo(double fraction) {
    const int count = CategoryCount();
    if (count == 0) return;
    // NaN or an infinite fraction counts as 0.
    if (!std::isfinite(fraction)) fraction = 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    int d = 1;
    if (span_ < count) {
        d = static_cast<int>(count * fraction);
        // Example: 20 categories, span 5. Fraction 0.5 gives d = 10 and draws from 11. Fraction
        // 1.0 gives d = 20, and because 20 < 25 it draws from 16, ending on the last category.
        d = count < d + span_ ? count - span_ + 1 : d + 1;
    }
    DrawFrom(std::max(d, 1));
}

void CGraphCtrl::WidenSpan() {
    // The span can reach one more than the count. Layout shows at most the count.
    if (CategoryCount() == 0 || span_ > CategoryCount()) return;
    ++span_;
    DrawFrom(1);
}

void CGraphCtrl::NarrowSpan() {
    if (CategoryCount() == 0 || span_ <= 2) return;
    --span_;
    DrawFrom(1);
}

void CGraphCtrl::ToggleSpan() {
    if (CategoryCount() == 0) return;
    // The span switches between all the categories and 5.
    span_ = span_ == CategoryCount() ? 5 : CategoryCount();
    DrawFrom(1);
}

void CGraphCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, picture_.isNull() ? background_ : picture_);
}
