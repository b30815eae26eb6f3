// The player's scene from the options: the exaggeration of the grid and of the script's cameras and
// targets, the water level with them, and the earth's curvature where the terrain has a map
// projection.
#include "host/player/play_scene.h"

#include <cmath>
#include <gtest/gtest.h>

#include "host/dem/terrain_look.h"

namespace {

THostTerrain SlopeTerrain()
{
    THostTerrain terrain;
    AllocateHeights(terrain, 4, 3);
    for (int cell = 0; cell < 12; ++cell) terrain.Heights.get()[cell] = float(200 + 10 * cell);
    terrain.MinElevation = 200;
    terrain.MaxElevation = 310;
    terrain.WorldMaxX = 40;
    terrain.WorldMaxZ = 30;
    return terrain;
}

TEST(PlayScene, ExaggerationScalesGridCamerasAndTargetsAboutTheLowest)
{
    THostTerrain terrain = SlopeTerrain();
    std::vector<TScriptFrame> frames = {{5, 400, 5, 30, 250, 20}, {10, 260, 10, 35, UnfilledHeight, 25}};
    Exaggerate(2.5, terrain, frames);
    for (int cell = 0; cell < 12; ++cell)
        EXPECT_FLOAT_EQ(terrain.Heights.get()[cell], float(200 + 2.5 * 10 * cell)) << cell;
    EXPECT_DOUBLE_EQ(terrain.MinElevation, 200);
    EXPECT_DOUBLE_EQ(terrain.MaxElevation, 200 + 2.5 * 110);
    EXPECT_FLOAT_EQ(frames[0].CameraY, 200 + 2.5f * 200);
    EXPECT_FLOAT_EQ(frames[0].TargetY, 200 + 2.5f * 50);
    EXPECT_FLOAT_EQ(frames[1].CameraY, 200 + 2.5f * 60);
    EXPECT_EQ(frames[1].TargetY, UnfilledHeight) << "a target without a height keeps none";
    // X and Z stay.
    EXPECT_FLOAT_EQ(frames[0].CameraX, 5);
    EXPECT_FLOAT_EQ(frames[1].TargetZ, 25);

    // A camera 60 m above a cell at 260 m stands 2.5 times as high above it after.
    THostTerrain again = SlopeTerrain();
    std::vector<TScriptFrame> above = {{0, 320, 0, 1, 260, 1}};
    Exaggerate(2.5, again, above);
    EXPECT_FLOAT_EQ(above[0].CameraY - again.Heights.get()[6], 2.5f * 60);
}

TEST(PlayScene, WaterStandsAtItsExaggeratedElevation)
{
    const THostTerrain terrain = SlopeTerrain();
    TPlayOptions options;
    options.Water = 240;
    options.Exaggerate = 3;
    EXPECT_DOUBLE_EQ(RenderSettingsFor(options, terrain).WaterLevel, 200 + 3 * 40);
    options.Exaggerate = 1;
    EXPECT_DOUBLE_EQ(RenderSettingsFor(options, terrain).WaterLevel, 240);
}

TEST(PlayScene, TheEarthCurvesUnderATerrainWithAMapProjectionUnlessFlatEarth)
{
    THostTerrain terrain = SlopeTerrain();
    TPlayOptions options;
    EXPECT_EQ(RenderSettingsFor(options, terrain).EarthRadius, 0) << "no map projection: no metres to curve by";
    terrain.SpatialReferenceWkt = "PROJCS[\"any\"]";
    const double effective = 6371000 / (1 - 0.13);
    EXPECT_DOUBLE_EQ(RenderSettingsFor(options, terrain).EarthRadius, effective);
    options.Exaggerate = 2;
    EXPECT_DOUBLE_EQ(RenderSettingsFor(options, terrain).EarthRadius, effective / 2) << "the fall is exaggerated";
    options.FlatEarth = true;
    EXPECT_EQ(RenderSettingsFor(options, terrain).EarthRadius, 0);

    // A target 25 km off falls by 25000^2 / 2R, some 43 m, below where it stands; a target without a
    // height still looks level.
    const TScriptFrame far{0, 500, 0, 15000, 500, 20000};
    const TPinholeCamera curved = CameraOf(far, 60, 64, 36, effective);
    const TPinholeCamera flat = CameraOf(far, 60, 64, 36);
    const double fall = 25000.0 * 25000.0 / (2 * effective);
    EXPECT_NEAR(fall, 42.7, 0.1);
    EXPECT_NEAR(flat.Forward().Y, 0, 1e-12);
    EXPECT_NEAR(curved.Forward().Y, -fall / std::hypot(25000.0, fall), 1e-9);
    const TScriptFrame level{0, 500, 0, 15000, UnfilledHeight, 20000};
    EXPECT_NEAR(CameraOf(level, 60, 64, 36, effective).Forward().Y, 0, 1e-12);
}

}  // namespace
