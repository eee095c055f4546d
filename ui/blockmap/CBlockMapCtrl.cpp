/*
 * Shows received blocks as a grid of cells. The constructor cuts two 10 x 10 cell pictures out of
 * a 30 x 11 strip, either the bitmap resource or one drawn here, and lays them over the button
 * colour. SetBits, SetPos and Reset store the bits and the position, then ask for a repaint.
 * paintEvent lays out cells in reading order, starting at FirstShown, on an off-screen image.
 */
#include "ui/blockmap/CBlockMapCtrl.h"

#include <QPainter>

#include <algorithm>

#include "ui/bitmap/BitmapResources.h"

namespace {

constexpr UINT kCellStrip = 175;  // 30 x 11: missing, (unused), have; magenta transparent

// Picture i of the strip over the background, magenta left transparent.
QImage CellPicture(const QImage& strip, int i, const QColor& background) {
    QImage cell(CBlockMapCtrl::kCell, CBlockMapCtrl::kCell, QImage::Format_RGB32);
    cell.fill(background);
    for (int y = 0; y < CBlockMapCtrl::kCell; ++y)
        for (int x = 0; x < CBlockMapCtrl::kCell; ++x) {
            // Picture i starts at x = 10 * i. Coordinates are clamped to the strip, so a short
            // strip repeats its edge pixels instead of reading outside it. Magenta pixels are
            // skipped and show the background.
            QRgb p = strip.pixel(std::min(10 * i + x, strip.width() - 1), std::min(y, strip.height() - 1));
            if ((p & 0xFFFFFF) != 0xFF00FF) cell.setPixel(x, y, p);
        }
    return cell;
}

// The strip drawn here when the program has none: a grey frame for a
// missing block, a green square for one received.
QImage DefaultStrip() {
    QImage strip(30, 11, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(QColor(224, 224, 224));
    p.drawRect(0, 0, 8, 8);
    p.setPen(QColor(0, 96, 0));
    p.setBrush(QColor(0, 176, 0));
    p.drawRect(20, 0, 8, 8);
    return strip;
}

}  // namespace

CBlockMapCtrl::CBlockMapCtrl(QWidget* parent) : QWidget(parent) {
    QImage strip = LoadBitmapResource(kCellStrip).value_or(DefaultStrip());
    // Pictures 0 and 2 need a strip at least 30 wide. A smaller one is replaced by the drawn
    // default.
    if (strip.width() < 30 || strip.height() < 10) strip = DefaultStrip();
    // The background colour is read once, here, and baked into both cell pictures.
    const QColor background = palette().color(QPalette::Button);
    missing_ = CellPicture(strip, 0, background);
    have_ = CellPicture(strip, 2, background);
}

void CBlockMapCtrl::SetBits(std::vector<std::uint8_t> bits, std::uint32_t count) {
    bits_ = std::move(bits);
    // The count is capped at the number of bits actually supplied, so Have never indexes past
    // bits_. For example, 3 bytes with count 30 give 24 blocks.
    count_ = std::min<std::uint64_t>(count, std::uint64_t{bits_.size()} * 8);
    hasBits_ = true;
    Redraw();
}

void CBlockMapCtrl::SetPos(double x) {
    if (x > 1.0 || !hasBits_) return;
    // Negative positions are stored as 0.
    position_ = std::max(0.0, x);
    update();
}

void CBlockMapCtrl::Reset() {
    bits_.clear();
    count_ = 0;
    hasBits_ = false;
    position_ = 0.0;
    update();
}

bool CBlockMapCtrl::Have(std::uint32_t block) const {
    // Block 10 reads byte 1 with mask 0x80 >> 2 = 0x20.
    return block < count_ && (bits_[block / 8] & (0x80u >> (block % 8))) != 0;
}

std::uint32_t CBlockMapCtrl::FirstShown(std::uint32_t count, int columns, int rows, double x) {
    if (columns <= 0 || rows <= 0) return 0;
    const auto c = static_cast<std::int64_t>(columns);
    const auto r = static_cast<std::int64_t>(rows);
    // The first block is rounded down to the start of a row. If the rows shown would run past the
    // end, the window is pulled back so that the last block lands in the last row. Example: count
    // 25, 10 columns, 2 rows, x 0.9. First 22 rounds to 20, and 20 + 20 > 25, so 15 rounds to 10.
    // Blocks 10 to 24 are shown.
    std::int64_t first = static_cast<std::int64_t>(x * count) / c * c;
    if (first + c * r > count) first = std::max<std::int64_t>(c + count - c * r, 0) / c * c;
    return static_cast<std::uint32_t>(first);
}

void CBlockMapCtrl::paintEvent(QPaintEvent*) {
    // Composed off screen, then one copy to the window.
    QImage composed(size(), QImage::Format_RGB32);
    composed.fill(palette().color(QPalette::Button));
    if (hasBits_ && count_ > 0) {
        QPainter p(&composed);
        const int columns = width() / kCell;
        const int rows = height() / kCell;
        const std::uint32_t first = FirstShown(count_, columns, rows, position_);
        // A widget narrower or shorter than one cell gives 0 cells, so the loop below never
        // divides by zero columns.
        const std::uint64_t cells = std::uint64_t(std::max(rows, 0)) * std::max(columns, 0);
        for (std::uint64_t i = 0; i < cells && first + i < count_; ++i) {
            const auto k = static_cast<std::uint32_t>(first + i);
            const int x = static_cast<int>(i % columns) * kCell;
            const int y = static_cast<int>(i / columns) * kCell;
            p.drawImage(x, y, Have(k) ? have_ : missing_);
        }
    }
    QPainter(this).drawImage(0, 0, composed);
}
