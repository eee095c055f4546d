// The block map's paging and drawing: which blocks a position shows, and the
// pixels of have and missing cells.
#include <gtest/gtest.h>

#include <QImage>

#include "ui/blockmap/CBlockMapCtrl.h"

namespace {

TEST(BlockMap, PositionChoosesTheRowsShown) {
    // 200 x 100 pixels: 20 columns, 10 rows, 200 cells.
    struct Case {
        std::uint32_t count;
        double x;
        std::uint32_t first;
    };
    const Case cases[] = {
        {1000, 0.0, 0},    {1000, 1.0, 820},  // the last block in the ninth row, the tenth empty
        {1000, 0.5, 500},  {1000, 0.95, 820}, // near the end, the last block stays in view
        {150, 0.0, 0},     {150, 1.0, 0},     {150, 0.7, 0},  // fewer blocks than cells
        {200, 1.0, 20},    {201, 1.0, 20},  // the formula keeps the last row free
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBlockMapCtrl::FirstShown(c.count, 20, 10, c.x), c.first) << c.count << " at " << c.x;
}

TEST(BlockMap, DrawsHaveAndMissingCellsAndIgnoresPositionsAboveOne) {
    CBlockMapCtrl map;
    map.resize(200, 100);
    map.SetPos(0.5);
    EXPECT_EQ(map.Position(), 0.0) << "no bits: the position is not stored";
    // Blocks 0 and 9 received (block 9 is bit 6 of byte 1).
    map.SetBits({0x80, 0x40, 0x00}, 20);
    QImage shot = map.grab().toImage();
    const QRgb have = shot.pixel(5, 5);
    const QRgb missing = shot.pixel(15, 5);
    EXPECT_NE(have, missing);
    EXPECT_EQ(shot.pixel(95, 5), have);         // block 9
    EXPECT_EQ(shot.pixel(85, 5), missing);      // block 8
    EXPECT_EQ(shot.pixel(5, 15), shot.pixel(195, 95)) << "past the last block: background";
    map.SetPos(1.5);
    EXPECT_EQ(map.Position(), 0.0);
    map.SetPos(1.0);
    EXPECT_EQ(map.Position(), 1.0);
    map.Reset();
    EXPECT_EQ(map.Count(), 0u);
}

}  // namespace
