// The built-in demo terrain.
#include "host/dem/demo_terrain.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(DemoTerrain, IsTheSameEveryTimeAndServedWithItsExactBounds)
{
    const std::vector<float> first = DemoTerrainHeights();
    // A second call must give identical floats, with no tolerance.
    EXPECT_EQ(DemoTerrainHeights(), first);

    // A limit of 0 leaves the terrain at full size, so its cells can be compared one by one with
    // the generated heights.
    const THostTerrain terrain = MakeDemoTerrain(0);
    EXPECT_EQ(terrain.Width, 513);
    EXPECT_EQ(terrain.Depth, 385);
    // Has to stop the test on a mismatch, as std::equal below reads first.size() cells from the
    // terrain's array.
    ASSERT_EQ(terrain.CellCount(), int64_t(first.size()));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), terrain.Heights.get()));
    const auto [low, high] = std::minmax_element(first.begin(), first.end());
    EXPECT_EQ(terrain.MinElevation, *low);
    EXPECT_EQ(terrain.MaxElevation, *high);
    EXPECT_EQ(terrain.MinElevation, 120);
    EXPECT_EQ(terrain.MaxElevation, 1450);
    EXPECT_EQ(terrain.WorldMinX, 0);
    EXPECT_EQ(terrain.WorldMinZ, 0);
    // The bounds run from edge to edge: 513 columns of 30 m, not the 512 steps between centres.
    EXPECT_EQ(terrain.WorldMaxX, 513 * 30);
    EXPECT_EQ(terrain.WorldMaxZ, 385 * 30);
    EXPECT_EQ(terrain.CellSizeX, 30);
    EXPECT_EQ(terrain.CellSizeZ, 30);
}

TEST(DemoTerrain, HasReliefWithoutSpikes)
{
    const std::vector<float> heights = DemoTerrainHeights();
    const int width = DemoTerrainWidth;
    // Neighbouring 30 m cells never differ by more than a steep mountainside (60 m, about 63 degrees),
    // and the map uses its whole range: a good share of cells in each third of it.
    double steepest = 0;
    int thirds[3] = {0, 0, 0};
    for (int row = 0; row < DemoTerrainDepth; ++row) {
        for (int column = 0; column < width; ++column) {
            const float here = heights[size_t(row) * width + column];
            // Looking only right and down visits each pair of neighbours once.
            if (column + 1 < width)
                steepest = std::max(steepest, double(std::abs(heights[size_t(row) * width + column + 1] - here)));
            if (row + 1 < DemoTerrainDepth)
                steepest = std::max(steepest, double(std::abs(heights[size_t(row + 1) * width + column] - here)));
            // Each third spans about 443.3 m, so 600 gives 480 / 443.3 = 1.08, the middle one. The
            // top height 1450 would come out at 3, past the array, without the min.
            ++thirds[std::min(2, int((here - 120) / (1330.0 / 3)))];
        }
    }
    EXPECT_LT(steepest, 60.0);
    // One twentieth of the 197505 cells is 9875, which each third must exceed.
    for (int count : thirds) EXPECT_GT(count, int(heights.size() / 20));
}

TEST(DemoTerrain, MaxSizeResamplesIt)
{
    const THostTerrain terrain = MakeDemoTerrain(200);
    EXPECT_EQ(terrain.Width, 200);
    // The depth follows the width's scale: 385 * 200 / 513 = 150.1, giving 150.
    EXPECT_EQ(terrain.Depth, 150);
    EXPECT_EQ(terrain.WorldMaxX, 513 * 30);
    // The extent is unchanged, so fewer columns mean wider cells: 15390 / 200 = 76.95 m.
    EXPECT_NEAR(terrain.CellSizeX, 513 * 30 / 200.0, 1e-9);
    // Resampling may lose the extreme cells, so only the limits of the range are checked.
    EXPECT_GE(terrain.MinElevation, 120);
    EXPECT_LE(terrain.MaxElevation, 1450);
}

}  // namespace
