// Rasters written through GDAL and loaded as the host serves them: grid values, bounds, world extents.
#include <cmath>
#include <gtest/gtest.h>

#include "host/dem/terrain_loader.h"
#include "host/kit/host_error.h"
#include "host_test_support.h"

namespace {

// Copies CellCount() floats out of the raw grid, row by row, so whole grids compare with one
// EXPECT_EQ. The copy outlives the terrain, which matters where a test passes in a temporary.
std::vector<float> Cells(const THostTerrain& terrain)
{
    return std::vector<float>(terrain.Heights.get(), terrain.Heights.get() + terrain.CellCount());
}

// The tests fill this by position: the west and north bounds first, then the east and south ones.
// Z is the negated northing, so the northern edge is MinZ.
struct TExtents {
    double MinX, MinZ, MaxX, MaxZ;
};

// EXPECT_NEAR accepts a difference equal to the tolerance, so a tolerance of 0 demands exact
// bounds. Tests with metric coordinates in whole numbers can ask for that; those that convert feet
// or degrees cannot.
void ExpectExtents(const THostTerrain& terrain, TExtents expected, double tolerance)
{
    EXPECT_NEAR(terrain.WorldMinX, expected.MinX, tolerance);
    EXPECT_NEAR(terrain.WorldMinZ, expected.MinZ, tolerance);
    EXPECT_NEAR(terrain.WorldMaxX, expected.MaxX, tolerance);
    EXPECT_NEAR(terrain.WorldMaxZ, expected.MaxZ, tolerance);
}

TEST(RasterTerrain, ProjectedGeoTiffWithNativeOriginKeepsCellsAndMapsEastingAndNegatedNorthing)
{
    TTempDir dir;
    const TRasterSpec spec = SmallUtmRaster();
    WriteRaster(dir.File("utm.tif"), "GTiff", spec);

    // Native is needed to see the file's own coordinates: these bounds exceed 100 km, so the
    // default rule would subtract a local origin from them.
    const THostTerrain terrain = LoadTerrainFile(dir.File("utm.tif"), {.Origin = TOriginRule::Native});
    EXPECT_EQ(terrain.Width, 3);
    EXPECT_EQ(terrain.Depth, 2);
    // Exact equality holds because the cells are square and none is missing, so nothing is
    // resampled or filled.
    EXPECT_EQ(Cells(terrain), spec.Values);
    EXPECT_EQ(terrain.MinElevation, 100);
    EXPECT_EQ(terrain.MaxElevation, 650.5);
    EXPECT_EQ(terrain.FilledCells, 0);
    // Left edge 500000, right 500000 + 3*30; top northing 4000000, bottom 4000000 - 2*30.
    ExpectExtents(terrain, {500000, -4000000, 500090, -3999940}, 0);
    EXPECT_EQ(terrain.CellSizeX, 30);
    EXPECT_EQ(terrain.CellSizeZ, 30);
}

TEST(RasterTerrain, ProjectedCoordinatesInFeetBecomeMetres)
{
    TTempDir dir;
    TRasterSpec spec;
    spec.Width = 2;
    spec.Height = 2;
    spec.Values = {10, 20, 30, 40};
    spec.GeoTransform = {1000000, 100, 0, 200000, 0, -100};
    spec.Srs = "EPSG:2263";  // New York Long Island, US survey feet
    WriteRaster(dir.File("feet.tif"), "GTiff", spec);

    const THostTerrain terrain = LoadTerrainFile(dir.File("feet.tif"), {.Origin = TOriginRule::Native});
    // The international foot of 0.3048 m would not do: at 1,000,000 feet the two differ by about
    // 0.61 m, far beyond the tolerance of 1e-6.
    const double foot = 1200.0 / 3937.0;  // the US survey foot in metres
    ExpectExtents(terrain, {1000000 * foot, -200000 * foot, 1000200 * foot, -199800 * foot}, 1e-6);
    EXPECT_NEAR(terrain.CellSizeX, 100 * foot, 1e-9);
}

TEST(RasterTerrain, GeographicRasterWithItsOwnCellsIsMetresAboutItsCentre)
{
    TTempDir dir;
    TRasterSpec spec;
    spec.Width = 4;
    spec.Height = 2;
    spec.Values = {1, 2, 3, 4, 5, 6, 7, 8};
    spec.GeoTransform = {10, 0.25, 0, 0.5, 0, -0.5};  // 10..11 E, 0.5 N..0.5 S
    spec.Srs = "EPSG:4326";
    WriteRaster(dir.File("equator.tif"), "GTiff", spec);

    // KeepCells stops the warp onto square cells that a geographic raster gets by default. The
    // raster spans 4 x 0.25 = 1 degree by 2 x 0.5 = 1 degree, so each bound lies half a degree
    // from the centre, under the 100 km at which an origin would be subtracted.
    const THostTerrain terrain = LoadTerrainFile(dir.File("equator.tif"), {.KeepCells = true});
    // On the WGS 84 equator a degree of longitude is 111319.4908 m, a degree of latitude 110574.2727 m.
    ExpectExtents(terrain, {-0.5 * 111319.4908, -0.5 * 110574.2727, 0.5 * 111319.4908, 0.5 * 110574.2727}, 0.01);
    EXPECT_NEAR(terrain.CellSizeX, 0.25 * 111319.4908, 0.01);
    EXPECT_NEAR(terrain.CellSizeZ, 0.5 * 110574.2727, 0.01);

    // At 60 N a degree of longitude is cos 60 (1 - e2 sin2 60) / (1 - e2) = 0.500842 of a degree of latitude.
    spec.GeoTransform = {10, 0.25, 0, 60.5, 0, -0.5};
    WriteRaster(dir.File("north.tif"), "GTiff", spec);
    const THostTerrain north = LoadTerrainFile(dir.File("north.tif"), {.KeepCells = true});
    // Both sides span one degree, so width over height is directly the ratio of the two degree
    // lengths.
    EXPECT_NEAR((north.WorldMaxX - north.WorldMinX) / (north.WorldMaxZ - north.WorldMinZ), 0.500842, 1e-6);
    EXPECT_NEAR(north.WorldMinX, -north.WorldMaxX, 1e-6);
}

TEST(RasterTerrain, NoDataCellsGetTheLowestValidElevationOnRequest)
{
    TTempDir dir;
    TRasterSpec spec;
    spec.Width = 3;
    spec.Height = 3;
    const float nan = std::nanf("");
    // Two kinds of missing cell: the declared no-data value in two corners and a NaN in the
    // middle. All three must become 180, the lowest of the valid cells; a NaN left in place would
    // also fail the comparison, since it equals nothing.
    spec.Values = {-9999, 250, 300, 410, nan, 520, 180, 700, -9999};
    spec.NoData = -9999;
    spec.Srs = "EPSG:32633";
    WriteRaster(dir.File("holes.tif"), "GTiff", spec);

    const THostTerrain terrain = LoadTerrainFile(dir.File("holes.tif"), {.NoData = TNoDataRule::Lowest});
    EXPECT_EQ(Cells(terrain), (std::vector<float>{180, 250, 300, 410, 180, 520, 180, 700, 180}));
    EXPECT_EQ(terrain.FilledCells, 3);
    // The minimum comes from valid cells alone; counting the no-data value would give -9999.
    EXPECT_EQ(terrain.MinElevation, 180);
    EXPECT_EQ(terrain.MaxElevation, 700);
}

TEST(RasterTerrain, BandOptionPicksTheBand)
{
    TTempDir dir;
    TRasterSpec spec;
    spec.Width = 2;
    spec.Height = 1;
    spec.Bands = 3;
    // Values run band after band: {1, 2} is band 1, {10, 20} band 2 and {100, 200} band 3. Bands
    // count from 1.
    spec.Values = {1, 2, 10, 20, 100, 200};
    WriteRaster(dir.File("bands.tif"), "GTiff", spec);

    EXPECT_EQ(Cells(LoadTerrainFile(dir.File("bands.tif"), {.Band = 2})), (std::vector<float>{10, 20}));
    EXPECT_EQ(Cells(LoadTerrainFile(dir.File("bands.tif"), {.Band = 3})), (std::vector<float>{100, 200}));
}

TEST(RasterTerrain, AsciiGridWrittenByGdalReadsTheSame)
{
    TTempDir dir;
    TRasterSpec spec;
    spec.Width = 4;
    spec.Height = 3;
    // The -1 in the second row is the no-data value and is served as 5, the lowest valid cell.
    // 16.25 has an exact binary form, so it survives the trip through decimal text.
    spec.Values = {5, 6, 7, 8, 9, -1, 11, 12, 13, 14, 15, 16.25f};
    spec.NoData = -1;
    spec.GeoTransform = {2000, 10, 0, 6030, 0, -10};
    spec.Srs = "EPSG:32633";
    WriteRaster(dir.File("grid.asc"), "AAIGrid", spec);

    const THostTerrain terrain = LoadTerrainFile(dir.File("grid.asc"), {.NoData = TNoDataRule::Lowest});
    EXPECT_EQ(Cells(terrain), (std::vector<float>{5, 6, 7, 8, 9, 5, 11, 12, 13, 14, 15, 16.25f}));
    EXPECT_EQ(terrain.FilledCells, 1);
    ExpectExtents(terrain, {2000, -6030, 2040, -6000}, 1e-9);
}

TEST(RasterTerrain, AsciiGridWithGeographicProjectionFileAndItsOwnCellsIsMetresAboutItsCentre)
{
    TTempDir dir;
    TRasterSpec spec;
    spec.Width = 2;
    spec.Height = 2;
    spec.Values = {1, 2, 3, 4};
    spec.GeoTransform = {-1, 1, 0, 1, 0, -1};  // 1 W .. 1 E, 1 N .. 1 S
    spec.Srs = "EPSG:4326";
    // The grid's own header names no spatial reference; that it is in degrees is known only from
    // the .prj file GDAL writes beside it.
    WriteRaster(dir.File("world.asc"), "AAIGrid", spec);

    // At about 111 km from the centre the bounds pass the 100 km threshold, so without Native they
    // would be served less an origin in whole kilometres.
    const THostTerrain terrain =
        LoadTerrainFile(dir.File("world.asc"), {.KeepCells = true, .Origin = TOriginRule::Native});
    ExpectExtents(terrain, {-111319.4908, -110574.2727, 111319.4908, 110574.2727}, 0.01);
}

TEST(RasterTerrain, RasterWithoutGeoreferencingHasOneMetreCells)
{
    TTempDir dir;
    TRasterSpec spec;
    spec.Width = 3;
    spec.Height = 2;
    spec.Values = {1, 2, 3, 4, 5, 6};
    spec.HasTransform = false;
    WriteRaster(dir.File("plain.tif"), "GTiff", spec);

    const THostTerrain terrain = LoadTerrainFile(dir.File("plain.tif"), {});
    // With no geotransform X and Z start at 0, and each column or row adds one metre: 3 columns
    // and 2 rows end at (3, 2).
    ExpectExtents(terrain, {0, 0, 3, 2}, 0);
}

TEST(RasterTerrain, MaxSizeAveragesTheAreasOfAGeoTiff)
{
    TTempDir dir;
    TRasterSpec spec;
    spec.Width = 4;
    spec.Height = 4;
    for (int i = 1; i <= 16; ++i) spec.Values.push_back(float(i));
    spec.GeoTransform = {1000, 5, 0, 2000, 0, -5};
    spec.Srs = "EPSG:32633";
    WriteRaster(dir.File("four.tif"), "GTiff", spec);

    const THostTerrain terrain = LoadTerrainFile(dir.File("four.tif"), {.MaxSize = 2});
    ASSERT_EQ(terrain.Width, 2);
    ASSERT_EQ(terrain.Depth, 2);
    // (1+2+5+6)/4, (3+4+7+8)/4, (9+10+13+14)/4, (11+12+15+16)/4
    EXPECT_EQ(Cells(terrain), (std::vector<float>{3.5f, 5.5f, 11.5f, 13.5f}));
    // The elevation range describes the averaged grid, not the file, whose values run from 1 to
    // 16.
    EXPECT_EQ(terrain.MinElevation, 3.5);
    EXPECT_EQ(terrain.MaxElevation, 13.5);
    // Averaging leaves the bounds alone, so the cells grow instead: 20 m over 2 columns is 10 m.
    ExpectExtents(terrain, {1000, -2000, 1020, -1980}, 0);
    EXPECT_EQ(terrain.CellSizeX, 10);
}

TEST(RasterTerrain, RefusedRastersNameTheFileAndTheReason)
{
    TTempDir dir;
    TRasterSpec flat;
    flat.Width = 2;
    flat.Height = 2;
    // The values spread over only 0.6 m, from 99.8 to 100.4, which the loader refuses as no
    // relief.
    flat.Values = {100.2f, 100.4f, 99.8f, 100};
    WriteRaster(dir.File("flat.tif"), "GTiff", flat);
    TRasterSpec empty = flat;
    empty.Values = {-5, -5, -5, -5};
    empty.NoData = -5;
    WriteRaster(dir.File("empty.tif"), "GTiff", empty);
    TRasterSpec rotated = flat;
    // Values with relief, so that the refusal can only come from the two non-zero rotation terms
    // below.
    rotated.Values = {1, 2, 3, 4};
    rotated.GeoTransform = {0, 10, 2, 0, 2, -10};
    WriteRaster(dir.File("rotated.tif"), "GTiff", rotated);
    TRasterSpec bands = rotated;
    bands.GeoTransform = {0, 1, 0, 0, 0, -1};
    bands.Bands = 2;
    bands.Values = {1, 2, 3, 4, 5, 6, 7, 8};
    WriteRaster(dir.File("bands.tif"), "GTiff", bands);
    WriteText(dir.File("text.tif"), "this is not a raster\n");

    // Band 0 stands for no band chosen, which is refused when the file has several. The two
    // bands.tif rows cover that and a choice past the last band.
    const struct {
        std::string File;
        int Band;
        std::string Message;
    } cases[] = {
        {"missing.tif", 0, "missing.tif: no such file"},
        {"text.tif", 0, "text.tif: not a raster of a format terrain-host reads"},
        {"flat.tif", 0, "flat.tif: the elevations have no relief"},
        {"empty.tif", 0, "empty.tif: no cell holds a valid elevation"},
        {"rotated.tif", 0, "rotated.tif: the raster is rotated or sheared"},
        {"bands.tif", 0, "bands.tif: the file has 2 bands; choose the elevation band with --band N"},
        {"bands.tif", 3, "bands.tif: --band 3 asked for, but the file has 2 bands"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        try {
            LoadTerrainFile(dir.File(c.File), {.Band = c.Band});
            ADD_FAILURE() << "loaded";
        } catch (const THostError& error) {
            // Searches for the message as a part, because the text may begin with the temporary
            // directory's path. A mismatch is recorded without ending the loop, so the remaining
            // cases still run.
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
        }
    }
}

// Only dimensions and a name are passed, so both sides of the limit are tested without a
// two-gigabyte raster. The larger size that fits takes 23170 x 23170 x 4 = 2147395600 bytes, 88047
// below 2147483647.
TEST(RasterTerrain, GridTooLargeForThePluginInterfaceIsRefused)
{
    // 23171 x 23171 x 4 bytes = 2147541124, just past the signed 32-bit range; 23170 x 23170 fits.
    EXPECT_NO_THROW(CheckGridSize(23170, 23170, "big"));
    EXPECT_THROW(CheckGridSize(23171, 23171, "big"), THostError);
}

}  // namespace
