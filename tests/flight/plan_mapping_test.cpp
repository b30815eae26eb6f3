/*
 * Holds PlanSizeOf and TPlanMapping to exact agreement with the dialog's own TFlatImage and
 * TTerrainGrid, which serve as the reference. The second test feeds the size from PlanSizeOf to
 * both sides, so a difference there comes from the mapping alone.
 */
#include "flight/plan_mapping.h"

#include <QPoint>
#include <gtest/gtest.h>
#include <random>

#include "terrain/flat_image.h"
#include "terrain/terrain_grid.h"

namespace {

// The dialog's own fit: the height-map image sized for the grid inside the 321-pixel frame.
TEST(PlanMapping, PlanSizeIsTheDialogsFitOfTheMap)
{
    // Squares, wide and tall grids and very thin ones. 1000 x 2 scales its short side to 0.64 of a
    // pixel, and 642 x 321 lands on the half pixel 160.5, so the rounding has to match too.
    const QPoint grids[] = {{1, 1},    {513, 385}, {385, 513}, {64, 48},     {3, 2},     {2, 3},    {321, 321},
                            {1000, 2}, {2, 1000},  {10000, 3}, {8193, 8193}, {642, 321}, {640, 321}};
    for (const QPoint& grid : grids) {
        TFlatImage image(nullptr);
        image.SetFixSide(PlanViewSide);
        image.setGeometry(8, 8, 321, 321);
        image.SetGridSize(grid);
        const TPlanSize size = PlanSizeOf(grid.x(), grid.y());
        EXPECT_EQ(size.Width, image.width()) << grid.x() << " x " << grid.y();
        EXPECT_EQ(size.Height, image.height()) << grid.x() << " x " << grid.y();
    }
}

TEST(PlanMapping, WorldPositionsAreTheDialogsToTheLastBit)
{
    TGridView info;
    info.Width = 513;
    info.Depth = 385;
    info.WorldMinX = -1234.5;
    info.WorldMaxX = 15390.25;
    info.WorldMinZ = -4000000.0;
    info.WorldMaxZ = -3988450.0;
    TTerrainGrid grid(info);
    const TPlanSize size = PlanSizeOf(info.Width, info.Depth);
    grid.SetPlanSize(size.Width, size.Height);
    const TPlanMapping mapping(size, info.WorldMinX, info.WorldMaxX, info.WorldMinZ, info.WorldMaxZ);

    // The fixed seed repeats the same pixels in each run, and the range reaches past both edges of
    // the plan.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> pixel(-10.0, 340.0);
    for (int k = 0; k < 2000; ++k) {
        const double px = pixel(random), pz = pixel(random);
        const TWorldXZ w = grid.PlanToWorld(px, pz);
        EXPECT_EQ(mapping.WorldX(px), w.X) << px;
        EXPECT_EQ(mapping.WorldZ(pz), w.Z) << pz;
    }
}

}  // namespace
