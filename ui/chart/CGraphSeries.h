// One category of the statistics chart: its label under the x axis and up
// to ten bars, each with a value and an index into the chart's colour table.
// Indexes outside 0..9 are ignored on write and read as 0.
#pragma once
#include <array>

#include <QString>

class CGraphSeries {
public:
    static constexpr int kValues = 10;

    void SetLabel(const QString& text) { label_ = text; }
    const QString& GetLabel() const { return label_; }
    void SetData(int index, int value) { if (Valid(index)) values_[index] = value; }
    int GetData(int index) const { return Valid(index) ? values_[index] : 0; }
    void SetData2(int index, int colourIndex) { if (Valid(index)) colours_[index] = colourIndex; }
    int GetData2(int index) const { return Valid(index) ? colours_[index] : 0; }
    // Zeroes the values and colour indexes; the label stays.
    void ClearValues() { values_.fill(0); colours_.fill(0); }

private:
    static bool Valid(int index) { return index >= 0 && index < kValues; }
    QString label_;
    std::array<int, kValues> values_{};
    std::array<int, kValues> colours_{};
};

// The chart's legend: up to ten labels with their colour indexes.
struct CGraphLegend {
    static constexpr int kEntries = 10;
    std::array<QString, kEntries> labels;
    std::array<int, kEntries> colours{};
    int longestLabel = 0;  // characters
};
