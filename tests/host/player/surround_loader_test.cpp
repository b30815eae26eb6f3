// The land around a terrain: a raster in another spatial reference warped onto the terrain's world
// coordinates, reaching beyond the grid, its heights scaled with the terrain's.
#include "host/player/surround_loader.h"

#include <cmath>
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include "grid/ground.h"
#include "host_test_support.h"
#include "utm_square_terrain.h"

namespace {

// The UTM square, lowest at 100 m.
THostTerrain UtmTerrain()
{
    THostTerrain terrain = UtmSquareTerrain();
    terrain.MinElevation = 100;
    terrain.MaxElevation = 300;
    return terrain;
}

TEST(SurroundLoader, AGeographicRasterIsWarpedAroundTheTerrainAndScaledWithIt)
{
    double x = 0, y = 0;
    ASSERT_TRUE(UtmSquareCentreInDegrees(x, y));
    // 0.1 degrees each way (about 8 km by 11 km) in 0.002 degree cells: 300 m west of the terrain's
    // centre meridian, 900 m east of it.
    TTempDir dir;
    TRasterSpec spec;
    spec.Width = spec.Height = 100;
    spec.GeoTransform = {x - 0.1, 0.002, 0, y + 0.1, 0, -0.002};
    spec.Srs = "EPSG:4326";
    for (int row = 0; row < spec.Height; ++row)
        for (int column = 0; column < spec.Width; ++column) spec.Values.push_back(column < 50 ? 300 : 900);
    WriteRaster(dir.File("around.tif"), "GTiff", spec);

    const THostTerrain terrain = UtmTerrain();
    for (const double factor : {1.0, 2.0}) {
        const THostTerrain surround = LoadSurround(dir.File("around.tif"), terrain, factor);
        EXPECT_LT(surround.WorldMinX, -3000);
        EXPECT_GT(surround.WorldMaxX, 4000);
        EXPECT_LT(surround.WorldMinZ, -4000);
        EXPECT_GT(surround.WorldMaxZ, 5000);
        // Its cells about as large as the raster's (0.002 degrees: 160 m east, 220 m north).
        EXPECT_NEAR(surround.CellSizeX, surround.CellSizeZ, 0.5 * surround.CellSizeX);
        EXPECT_GT(surround.CellSizeX, 100);
        const TGround ground(surround.GridView());
        const auto height = [&](double worldX, double worldZ) { return ground.HeightAt(worldX, worldZ).value_or(-1); };
        // Scaled about the terrain's lowest elevation, as its own heights were.
        EXPECT_NEAR(height(-2500, 500), 100 + 200 * factor, 1) << "west, factor " << factor;
        EXPECT_NEAR(height(3500, 500), 100 + 800 * factor, 1) << "east, factor " << factor;
        EXPECT_NEAR(height(3500, -3000), 100 + 800 * factor, 1) << "north-east, factor " << factor;
    }
}

}  // namespace
