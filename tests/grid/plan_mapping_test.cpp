// The plan view's fit to a grid, the mappings between plan-view pixels, grid cells and world
// coordinates, and the height lookup.
#include "grid/plan_mapping.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "support/test_terrain.h"

namespace {

// An 11 x 3 grid (cell value 1 + column + 100 * row, so no cell holds 0) under a 22 x 6 plan view:
// two pixels a cell, so odd pixels fall on half cells.
struct GridFixture {
    TestTerrain T = TestTerrain::Ramp(11, 3, 1.0f, -500.0, 200.0, 1500.0, 1200.0);
    TPlanMapping Grid{T.View(), {22, 6}};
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

TEST(PlanMapping, PlanToCellAndHeightUnder)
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

TEST(PlanMapping, PositionsNamingNoCellGiveZero)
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

TEST(PlanMapping, CellsHoldingNoNumberReadAsZero)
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

TEST(PlanMapping, EmptyPlanViewOrGridReadsNothing)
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
    TPlanMapping negative(info, {22, 6});
    EXPECT_EQ(negative.HeightUnder(0, 0), 0.0);
    EXPECT_EQ(negative.HeightUnder(-10, -3), 0.0);

    TGridView none = f.T.View();
    none.Heights = nullptr;
    TPlanMapping noHeights(none, {22, 6});
    EXPECT_EQ(noHeights.HeightUnder(0, 0), 0.0);
}

// Out to the world and, for the player's plan, which marks world positions, back again.
TEST(PlanMapping, PlanToWorld)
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
        const TPlanXZ p = f.Grid.WorldToPlan(c.X, c.Z);
        EXPECT_DOUBLE_EQ(p.X, c.Px);
        EXPECT_DOUBLE_EQ(p.Z, c.Pz);
    }
}

// Frames keep the world positions to the last bit, and the dialog's and the tools' frames must agree:
// the division comes before the multiplication, in double. Bounds far from 0 and a grid whose plan
// view does not divide it evenly, so that another order of the same arithmetic would show.
TEST(PlanMapping, WorldPositionsAreTheDialogsToTheLastBit)
{
    TGridView info;
    info.Width = 513;
    info.Depth = 385;
    info.WorldMinX = -1234.5;
    info.WorldMaxX = 15390.25;
    info.WorldMinZ = -4000000.0;
    info.WorldMaxZ = -3988450.0;
    const TPlanMapping mapping(info);
    ASSERT_EQ(mapping.PlanWidth(), 321);
    ASSERT_EQ(mapping.PlanHeight(), 241);

    std::mt19937 random(7);
    std::uniform_real_distribution<double> pixel(-10.0, 340.0);
    int otherOrderDiffers = 0;
    for (int k = 0; k < 2000; ++k) {
        const double px = pixel(random), pz = pixel(random);
        const TWorldXZ w = mapping.PlanToWorld(px, pz);
        EXPECT_EQ(w.X, (px / 321) * (info.WorldMaxX - info.WorldMinX) + info.WorldMinX) << px;
        EXPECT_EQ(w.Z, (pz / 241) * (info.WorldMaxZ - info.WorldMinZ) + info.WorldMinZ) << pz;
        if (w.X != px * (info.WorldMaxX - info.WorldMinX) / 321 + info.WorldMinX) ++otherOrderDiffers;
    }
    EXPECT_GT(otherOrderDiffers, 0) << "the positions cannot tell the order of the arithmetic apart";
}

// The dialog's own fit: the map's longer side fills the 321-pixel frame, the shorter follows the grid,
// rounded half to even, at least 1.
TEST(PlanMapping, PlanSizeIsTheDialogsFitOfTheMap)
{
    const struct {
        int32_t Width, Depth;
        int PlanWidth, PlanHeight;
    } cases[] = {
        {1, 1, 321, 321},       {513, 385, 321, 241}, {385, 513, 241, 321}, {64, 48, 321, 241}, {3, 2, 321, 214},
        {2, 3, 214, 321},       {321, 321, 321, 321}, {1000, 2, 321, 1},    {2, 1000, 1, 321},  {10000, 3, 321, 1},
        {8193, 8193, 321, 321}, {642, 321, 321, 160},  // 160.5 rounds to the even 160
        {640, 321, 321, 161},
    };
    ASSERT_EQ(PlanViewSide, 321);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Depth);
        const TPlanSize size = PlanSizeOf(c.Width, c.Depth);
        EXPECT_EQ(size.Width, c.PlanWidth);
        EXPECT_EQ(size.Height, c.PlanHeight);
        const TPlanMapping mapping(TGridView{c.Width, c.Depth});
        EXPECT_EQ(mapping.PlanWidth(), c.PlanWidth);
        EXPECT_EQ(mapping.PlanHeight(), c.PlanHeight);
    }
}

// The way back from the world on a plan of another size, with Z running the other way (a south-up
// raster): row 0 still lies along WorldMinZ.
TEST(PlanMapping, WorldToPlan)
{
    GridFixture f;
    TGridView southUp = f.T.View();
    southUp.WorldMinZ = 1200;
    southUp.WorldMaxZ = 200;
    const TPlanMapping flipped(southUp, {200, 100});
    EXPECT_DOUBLE_EQ(flipped.WorldToPlan(-500, 1200).X, 0);
    EXPECT_DOUBLE_EQ(flipped.WorldToPlan(-500, 1200).Z, 0);
    EXPECT_DOUBLE_EQ(flipped.WorldToPlan(0, 450).X, 50);
    EXPECT_DOUBLE_EQ(flipped.WorldToPlan(0, 450).Z, 75);
    // Out and back again.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> pixel(-30.0, 260.0);
    for (int k = 0; k < 200; ++k) {
        const double px = pixel(random), pz = pixel(random);
        const TWorldXZ w = flipped.PlanToWorld(px, pz);
        const TPlanXZ back = flipped.WorldToPlan(w.X, w.Z);
        EXPECT_NEAR(back.X, px, 1e-12) << px;
        EXPECT_NEAR(back.Z, pz, 1e-12) << pz;
    }
}

}  // namespace
