// The pure parts of the motion measure: reduction, masks and the level scale.
#include <gtest/gtest.h>

#include <numeric>

#include "camera/motion/motion_measure.h"

namespace vc {
namespace {

TEST(MotionMeasure, LevelScaleMatchesTheDocumentedTable) {
    struct Case {
        double share;
        int level;
    };
    const Case cases[] = {
        {0.0, 0},   {0.0002, 1},     {0.01, 4},        {0.02, 6},  {0.03125, 8}, {0.05, 12},
        {0.1, 19},  {1.0 / 8, 22},   {1.0 / 7, 25},    {1.0 / 6, 28}, {0.25, 37}, {0.5, 61},
        {1.0, 100}, {1.5, 100},
    };
    for (const Case &c : cases) EXPECT_EQ(levelForChangedShare(c.share), c.level) << "share " << c.share;
}

TEST(MotionMeasure, ReductionAveragesEachWholeCell) {
    // Widths that exercise the two-cells-at-a-time path, its tail and the 16-pixel cells;
    // the stride is wider than the picture and the last partial cells are left out.
    struct Case {
        int width, height, cellSize;
    };
    for (const Case c : {Case{24, 16, 8}, Case{43, 19, 8}, Case{1290, 40, 16}}) {
        const int stride = c.width + 13;
        std::vector<uint8_t> luma(size_t(stride) * c.height, 255);  // padding must not leak in
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) luma[size_t(y) * stride + x] = uint8_t((x * 3 + y * 5) % 200);
        MotionGrid grid;
        reduceLuma(luma.data(), c.width, c.height, stride, c.cellSize, grid);
        ASSERT_EQ(grid.cols, c.width / c.cellSize);
        ASSERT_EQ(grid.rows, c.height / c.cellSize);
        for (int cy = 0; cy < grid.rows; ++cy)
            for (int cx = 0; cx < grid.cols; ++cx) {
                double sum = 0;
                for (int y = 0; y < c.cellSize; ++y)
                    for (int x = 0; x < c.cellSize; ++x)
                        sum += luma[size_t(cy * c.cellSize + y) * stride + cx * c.cellSize + x];
                EXPECT_FLOAT_EQ(grid.cells[size_t(cy) * grid.cols + cx], float(sum / (c.cellSize * c.cellSize)))
                    << c.width << " wide, cell " << cx << "," << cy;
            }
    }
}

TEST(MotionMeasure, MaskLeavesOutEveryCellItTouches) {
    const MaskRect masks[] = {{10, 3, 7, 2}, {0, 0, 0, 50}, {60, 60, 50, 50}};
    const std::vector<uint8_t> cells = maskedCells(masks, 3, 8, 8, 8);
    std::vector<uint8_t> expected(64, 0);
    expected[1] = expected[2] = 1;  // x 10..16 spans cells 1 and 2 of row 0
    for (int y = 7; y < 8; ++y)
        for (int x = 7; x < 8; ++x) expected[size_t(y) * 8 + x] = 1;  // clipped to the grid
    EXPECT_EQ(cells, expected);
}

TEST(MotionMeasure, IsolatedCellIsASpeckleButTwoNeighboursAreMovement) {
    MotionGrid reference{10, 10, 8, std::vector<float>(100, 100.0f)};
    const std::vector<uint8_t> none(100, 0);
    MotionGrid frame = reference;
    frame.cells[55] = 200;
    EXPECT_EQ(measureMotion(frame, reference, none, 1.0f).level, 0);
    frame.cells[66] = 200;  // diagonal neighbour
    const MotionMeasure m = measureMotion(frame, reference, none, 1.0f);
    EXPECT_EQ(m.changedCells, 2);
    EXPECT_EQ(m.level, levelForChangedShare(0.02));
    std::vector<uint8_t> masked(100, 0);
    masked[66] = 1;
    EXPECT_EQ(measureMotion(frame, reference, masked, 1.0f).level, 0);
}

}  // namespace
}  // namespace vc
