// A grid of 10 x 10-pixel cells, one per block of a transfer in reading
// order: "have" for a set bit, "missing" for a clear one. With more blocks
// than cells, a position from 0.0 to 1.0 chooses the rows shown so that the
// last block stays in the last row. The owner hands in a copy of its bitmap
// (SetBits), so a bitmap its worker replaces is never read while drawn.
// Main thread only.
#pragma once
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

class CBlockMapCtrl : public QWidget {
public:
    static constexpr int kCell = 10;

    explicit CBlockMapCtrl(QWidget* parent = nullptr);

    // Bits most significant first (block k: byte k / 8, bit 7 - k mod 8),
    // count blocks. Draws at the stored position.
    void SetBits(std::vector<std::uint8_t> bits, std::uint32_t count);
    // Draws for position x; above 1.0 (or without bits) nothing happens and
    // the position is not stored.
    void SetPos(double x);
    void Redraw() { SetPos(position_); }
    // Forgets the bits; the window shows only the background.
    void Reset();

    double Position() const { return position_; }
    std::uint32_t Count() const { return count_; }
    // The first block shown with this many columns and rows.
    static std::uint32_t FirstShown(std::uint32_t count, int columns, int rows, double x);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool Have(std::uint32_t block) const;

    std::vector<std::uint8_t> bits_;
    std::uint32_t count_ = 0;
    bool hasBits_ = false;
    double position_ = 0.0;
    QImage have_;
    QImage missing_;
};
