// The mappings from plan-view pixels to grid cells and world coordinates, and the height lookup.
#include "terrain/terrain_grid.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "support/test_terrain.h"

namespace {

// An 11 x 3 grid (cell value 1 + column + 100 * row, so no cell holds 0) under a 22 x 6 plan view:
// two pixels a cell, so odd pixels fall on half cells.
struct GridFixture {
    TestTerrain T = TestTerrain::Ramp(11, 3, 1.0f, -500.0, 200.0, 1500.0, 1200.0);
    TTerrainGrid Grid{T.View()};
    GridFixture() { Grid.SetPlanSize(22, 6); }
};

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

struct CellCase {
    const char* What;
    double Px, Pz;
    int64_t Column, Row, Index;
    double Height;
};

const CellCase CellCases[] = {
    {"top-left pixel", 0, 0, 0, 0, 0, 1.0},
    {"half column rounds down to even", 1, 0, 0, 0, 0, 1.0},
    {"one and a half rounds up to even", 3, 0, 2, 0, 2, 3.0},
    {"two and a half rounds down to even", 5, 0, 2, 0, 2, 3.0},
    {"minus a half rounds to zero", -1, 0, 0, 0, 0, 1.0},
    // (15 / 22) * 11 is just below 7.5; 15 * 11 / 22 would be 7.5 and round to 8.
    {"division before multiplication", 15, 0, 7, 0, 7, 8.0},
    {"half rows round to even", 0, 3, 0, 2, 22, 201.0},
    {"right edge wraps into the next row", 22, 0, 11, 0, 11, 101.0},
    {"right edge of the last row is past the grid", 22, 4, 11, 2, 33, 0.0},
    {"index exactly Width x Depth", 0, 6, 0, 3, 33, 0.0},
    {"left of the view reads the end of the previous row", -2, 2, -1, 1, 10, 11.0},
    {"negative index", -2, 0, -1, 0, -1, 0.0},
    {"far below the view", 0, 1000, 0, 500, 5500, 0.0},
    // In 32-bit arithmetic 390451573 * 11 wraps to 7, a cell inside the grid.
    {"row whose index would wrap in 32 bits", 0, 780903146, 0, 390451573, 4294967303LL, 0.0},
};

TEST(TerrainGrid, PlanToCellAndHeightUnder)
{
    GridFixture f;
    for (const CellCase& c : CellCases) {
        SCOPED_TRACE(c.What);
        const TGridCell cell = f.Grid.PlanToCell(c.Px, c.Pz);
        EXPECT_TRUE(cell.Representable);
        EXPECT_EQ(cell.Column, c.Column);
        EXPECT_EQ(cell.Row, c.Row);
        EXPECT_EQ(cell.Index, c.Index);
        EXPECT_EQ(f.Grid.HeightUnder(c.Px, c.Pz), c.Height);
    }
}

TEST(TerrainGrid, PositionsNamingNoCellGiveZero)
{
    GridFixture f;
    const struct {
        double Px, Pz;
    } cases[] = {{NaN, 0}, {0, NaN}, {Inf, 0}, {-Inf, 2}, {1e300, 0}, {0, -1e300}, {5e9, 0}, {-5e9, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Px << ", " << c.Pz);
        EXPECT_FALSE(f.Grid.PlanToCell(c.Px, c.Pz).Representable);
        EXPECT_EQ(f.Grid.HeightUnder(c.Px, c.Pz), 0.0);
    }
}

TEST(TerrainGrid, CellsHoldingNoNumberReadAsZero)
{
    // Cells 0, 1 and 2 (pixels 0, 2 and 4 of row 0) hold NaN and the two infinities; cell 3 is finite.
    GridFixture f;
    f.T.Heights[0] = std::numeric_limits<float>::quiet_NaN();
    f.T.Heights[1] = std::numeric_limits<float>::infinity();
    f.T.Heights[2] = -std::numeric_limits<float>::infinity();
    f.T.Heights[3] = 3e38f;
    EXPECT_EQ(f.Grid.HeightUnder(0, 0), 0.0);
    EXPECT_EQ(f.Grid.HeightUnder(2, 0), 0.0);
    EXPECT_EQ(f.Grid.HeightUnder(4, 0), 0.0);
    EXPECT_EQ(f.Grid.HeightUnder(6, 0), static_cast<double>(3e38f));
}

TEST(TerrainGrid, EmptyPlanViewOrGridReadsNothing)
{
    GridFixture f;
    f.Grid.SetPlanSize(0, 0);
    EXPECT_EQ(f.Grid.HeightUnder(0, 0), 0.0);
    EXPECT_EQ(f.Grid.HeightUnder(5, 3), 0.0);

    // Two negative sizes must not multiply into a grid of six cells.
    float six[6] = {1, 2, 3, 4, 5, 6};
    TGridView info = f.T.View();
    info.Width = -2;
    info.Depth = -3;
    info.Heights = six;
    TTerrainGrid negative(info);
    negative.SetPlanSize(22, 6);
    EXPECT_EQ(negative.HeightUnder(0, 0), 0.0);
    EXPECT_EQ(negative.HeightUnder(-10, -3), 0.0);

    TGridView none = f.T.View();
    none.Heights = nullptr;
    TTerrainGrid noHeights(none);
    noHeights.SetPlanSize(22, 6);
    EXPECT_EQ(noHeights.HeightUnder(0, 0), 0.0);
}

TEST(TerrainGrid, PlanToWorld)
{
    GridFixture f;
    // World X spans -500 .. 1500 over 22 pixels, Z 200 .. 1200 over 6.
    const struct {
        double Px, Pz, X, Z;
    } cases[] = {
        {0, 0, -500, 200},  {22, 6, 1500, 1200}, {11, 3, 500, 700}, {-22, 12, -2500, 2200},  // not clamped
        {5.5, 1.5, 0, 450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Px << ", " << c.Pz);
        const TWorldXZ w = f.Grid.PlanToWorld(c.Px, c.Pz);
        EXPECT_DOUBLE_EQ(w.X, c.X);
        EXPECT_DOUBLE_EQ(w.Z, c.Z);
    }
}

}  // namespace
