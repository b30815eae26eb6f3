/*
 * Checks a ground built on a grid view: its height is interpolated between the four cell centres
 * around a point, held level from the outer centres to the edges, and absent beyond them. Small
 * grids with hand-worked heights come first, then random grids compared with the same
 * interpolation written out in the test. Each view takes a raw pointer to heights that the test
 * itself keeps alive, or null for the grid without cells.
 */
#include "grid/ground.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace {

// 3 x 2 cells over X 0..300 and Z 1000..1200: centres at X 50, 150, 250 and Z 1050, 1150.
//   row 0: 10 20 40
//   row 1: 30 60 100
struct TSmallGround {
    // Must stay above Ground: members are initialised in the order they are declared, and Ground's
    // initialiser calls Heights.data().
    std::vector<float> Heights{10, 20, 40, 30, 60, 100};
    TGround Ground{TGridView{3, 2, Heights.data(), 0.0, 300.0, 1000.0, 1200.0}};
};

struct TGroundCase {
    const char* Name;
    double X, Z;
    // Empty where no ground is expected; Contains must then be false as well.
    std::optional<double> Height;
};

// Cells are 100 wide, so X 75 lies at 75 / 100 - 0.5 = 0.25 of the way from the first centre to
// the second, and Z 1075 likewise: 10 + 2.5 + 5 + 1.25 = 18.75. On the south edge the row position
// 1.5 is clamped to 1, which leaves (60 + 100) / 2 = 80. The edges themselves still belong to the
// ground.
const TGroundCase GroundCases[] = {
    {"a centre", 150, 1050, 20.0},
    {"another centre", 250, 1150, 100.0},
    {"between two centres of a row", 100, 1050, 15.0},
    {"between two rows", 50, 1100, 20.0},
    {"among four centres", 200, 1100, (20 + 40 + 60 + 100) / 4.0},
    {"a quarter of the way", 75, 1075, 10 + 0.25 * 10 + 0.25 * 20 + 0.0625 * (60 - 30 - 20 + 10)},
    {"west of the first centre: clamped", 10, 1050, 10.0},
    {"north-west corner: clamped both ways", 0, 1000, 10.0},
    {"south edge, between centres", 200, 1200, 80.0},
    {"east edge", 300, 1100, 70.0},
    {"west of the grid", -0.001, 1100, std::nullopt},
    {"east of the grid", 300.001, 1100, std::nullopt},
    {"north of the grid", 150, 999.9, std::nullopt},
    {"south of the grid", 150, 1200.5, std::nullopt},
    {"NaN", std::numeric_limits<double>::quiet_NaN(), 1100, std::nullopt},
    {"infinity", 150, std::numeric_limits<double>::infinity(), std::nullopt},
};

TEST(Ground, BilinearBetweenCellCentresClampedToTheirHullNoneOutside)
{
    const TSmallGround g;
    for (const TGroundCase& c : GroundCases) {
        const auto height = g.Ground.HeightAt(c.X, c.Z);
        // An assertion that ends the test, because the next check dereferences the height.
        ASSERT_EQ(height.has_value(), c.Height.has_value()) << c.Name;
        if (c.Height) {
            EXPECT_NEAR(*height, *c.Height, 1e-9) << c.Name;
        }
        EXPECT_EQ(g.Ground.Contains(c.X, c.Z), c.Height.has_value()) << c.Name;
    }
}

TEST(Ground, CentresOfCells)
{
    const TSmallGround g;
    EXPECT_DOUBLE_EQ(g.Ground.ColumnCentreX(0), 50.0);
    EXPECT_DOUBLE_EQ(g.Ground.ColumnCentreX(2), 250.0);
    EXPECT_DOUBLE_EQ(g.Ground.RowCentreZ(1), 1150.0);
    // On a centre no neighbour has any weight, so the height is the cell's own value, stored row
    // by row.
    for (int32_t j = 0; j < 2; ++j)
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(*g.Ground.HeightAt(g.Ground.ColumnCentreX(i), g.Ground.RowCentreZ(j)),
                             g.Heights[j * 3 + i]);
}

TEST(Ground, BoundsRunningTheOtherWay)
{
    // Z decreasing down the rows (a south-up raster): row 0 still lies along WorldMinZ.
    std::vector<float> heights{10, 20, 40, 30, 60, 100};
    // The row step is (1000 - 1200) / 2 = -100, which puts the centre of row 0 at 1150 and that of
    // row 1 at 1050.
    const TGround ground(TGridView{3, 2, heights.data(), 0.0, 300.0, 1200.0, 1000.0});
    EXPECT_NEAR(*ground.HeightAt(150, 1150), 20.0, 1e-9);
    EXPECT_NEAR(*ground.HeightAt(150, 1050), 60.0, 1e-9);
    // The larger bound is the first one here, so a check that took WorldMinZ for the smaller would
    // go wrong.
    EXPECT_FALSE(ground.HeightAt(150, 1201));
}

TEST(Ground, OneCellAndNoCells)
{
    const float one = 7.5f;
    // With a single centre there is nothing to interpolate, so its value holds over the whole
    // extent, corners included.
    const TGround single(TGridView{1, 1, &one, -10, 10, -10, 10});
    EXPECT_EQ(single.HeightAt(-10, 10), 7.5);
    EXPECT_EQ(single.HeightAt(3, -4), 7.5);
    EXPECT_FALSE(single.HeightAt(11, 0));

    // The point lies within the world bounds, yet a grid without cells has no ground there.
    const TGround none(TGridView{0, 0, nullptr, 0, 1, 0, 1});
    EXPECT_FALSE(none.HeightAt(0.5, 0.5));
    EXPECT_FALSE(none.Contains(0.5, 0.5));
}

// Rough little grids of odd sizes (a single column, a single row) and one with Z running south to
// north, at random points in and around them: the ground is the interpolation between the four
// centres around the point in its weighted form, (h00 (1 - s) + h10 s) (1 - r) + (h01 (1 - s) + h11 s) r,
// clamped to the centres' hull, and there is none outside the edges.
TEST(Ground, RandomPointsFollowTheWeightedFormOfTheInterpolation)
{
    constexpr double MinX = -100, MaxX = 270;
    for (const auto& [width, depth, minZ, maxZ] :
         {std::tuple{37, 21, -500.0, 130.0}, std::tuple{1, 5, 0.0, 50.0}, std::tuple{6, 1, 10.0, 0.0}}) {
        // Seeded afresh for each grid, so a failing point comes up again on the next run.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> elevation(0, 60);
        std::vector<float> heights(size_t(width) * depth);
        for (float& h : heights) h = elevation(random);
        // Spikes far above the 0 to 60 of the other cells make a wrong neighbour or weight show
        // clearly. Indices may repeat, so a grid can have fewer than six.
        for (int spike = 0; spike < 6; ++spike) heights[random() % heights.size()] = 400;
        const TGround ground(TGridView{width, depth, heights.data(), MinX, MaxX, minZ, maxZ});
        // Clamping lets the formula ask for column i + 1 or row j + 1 at the last centre, where
        // that neighbour's weight is 0. Width and depth are captured by name because a lambda
        // could not capture structured bindings directly before C++20.
        const auto at = [&, width = width, depth = depth](int i, int j) {
            return double(heights[size_t(std::clamp(j, 0, depth - 1)) * width + size_t(std::clamp(i, 0, width - 1))]);
        };

        std::uniform_real_distribution<double> x(-120, 290), z(std::min(minZ, maxZ) - 20, std::max(minZ, maxZ) + 20);
        for (int k = 0; k < 3000; ++k) {
            const double px = x(random), pz = z(random);
            SCOPED_TRACE(testing::Message() << width << " x " << depth << " at " << px << ", " << pz);
            const bool inside = px >= MinX && px <= MaxX && pz >= std::min(minZ, maxZ) && pz <= std::max(minZ, maxZ);
            const std::optional<double> height = ground.HeightAt(px, pz);
            ASSERT_EQ(height.has_value(), inside);
            if (!inside) continue;
            // Position in cells, counted from the first centre: with 37 columns over 370, X -73
            // gives 27 / 10 - 0.5 = 2.2, so column 2 and a share of 0.2 for column 3.
            const double u = std::clamp((px - MinX) / ((MaxX - MinX) / width) - 0.5, 0.0, width - 1.0);
            // When Z runs the other way both the offset and the cell size are negative, so the
            // quotient still counts up from row 0.
            const double v = std::clamp((pz - minZ) / ((maxZ - minZ) / depth) - 0.5, 0.0, depth - 1.0);
            const int i = int(std::floor(u)), j = int(std::floor(v));
            const double s = u - i, r = v - j;
            const double expected =
                (at(i, j) * (1 - s) + at(i + 1, j) * s) * (1 - r) + (at(i, j + 1) * (1 - s) + at(i + 1, j + 1) * s) * r;
            ASSERT_NEAR(*height, expected, 1e-9);
        }
    }
}

// The point is midway among cells 10, NaN, 30 and 60, so one corner without a number is enough to
// leave no height. Contains goes by the bounds and stays true.
TEST(Ground, ACellWithoutANumberGivesNoGroundAroundIt)
{
    std::vector<float> heights{10, std::numeric_limits<float>::quiet_NaN(), 40, 30, 60, 100};
    const TGround ground(TGridView{3, 2, heights.data(), 0.0, 300.0, 1000.0, 1200.0});
    EXPECT_FALSE(ground.HeightAt(100, 1100));
    EXPECT_TRUE(ground.Contains(100, 1100));
}

}  // namespace
