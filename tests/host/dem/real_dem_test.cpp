// Real elevation files as their users know them: served north up and west left, on square ground
// cells, with voids filled and large coordinates moved to a local origin.
#include <algorithm>
#include <cmath>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <sys/resource.h>

#include "host/dem/georeference.h"
#include "host/dem/host_terrain.h"
#include "host/dem/terrain_loader.h"
#include "host/dem/terrain_options.h"
#include "host/kit/host_error.h"
#include "host_test_support.h"

namespace {

std::vector<float> Cells(const THostTerrain& terrain)
{
    return std::vector<float>(terrain.Heights.get(), terrain.Heights.get() + terrain.CellCount());
}

float At(const THostTerrain& terrain, int column, int row)
{
    return terrain.Heights.get()[size_t(row) * terrain.Width + column];
}

// The same 4 x 3 terrain stored in the four orders a geotransform allows without rotation.
TRasterSpec Oriented(TRasterSpec northUp, bool southUp, bool eastLeft)
{
    TRasterSpec spec = northUp;
    auto& t = spec.GeoTransform;
    for (int row = 0; row < spec.Height; ++row) {
        for (int column = 0; column < spec.Width; ++column) {
            const int fromRow = southUp ? spec.Height - 1 - row : row;
            const int fromColumn = eastLeft ? spec.Width - 1 - column : column;
            spec.Values[size_t(row) * spec.Width + column] = northUp.Values[size_t(fromRow) * spec.Width + fromColumn];
        }
    }
    if (southUp) {
        t[3] += spec.Height * t[5];
        t[5] = -t[5];
    }
    if (eastLeft) {
        t[0] += spec.Width * t[1];
        t[1] = -t[1];
    }
    return spec;
}

TEST(RealDem, EveryOrientationOfTheSameTerrainIsServedNorthUpWithTheSameBounds)
{
    TRasterSpec projected;
    projected.Width = 4;
    projected.Height = 3;
    projected.Values = {1, 2, 3, 4, 10, 20, 30, 40, 100, 200, 300, 400};
    projected.GeoTransform = {2000, 10, 0, 9000, 0, -10};
    projected.Srs = "EPSG:32633";
    TRasterSpec geographic = projected;  // warped onto square cells on its way
    geographic.GeoTransform = {10, 0.01, 0, 60.03, 0, -0.01};
    geographic.Srs = "EPSG:4326";

    const struct {
        const char* Name;
        TRasterSpec NorthUp;
        TTerrainChoices Choices;
    } terrains[] = {
        {"projected", projected, {}},
        {"geographic, warped", geographic, {}},
        {"geographic, own cells", geographic, {.KeepCells = true}},
    };
    for (const auto& terrain : terrains) {
        TTempDir dir;
        WriteRaster(dir.File("north.tif"), "GTiff", terrain.NorthUp);
        const THostTerrain expected = LoadTerrainFile(dir.File("north.tif"), terrain.Choices);
        for (const auto& [southUp, eastLeft] : {std::pair{true, false}, {false, true}, {true, true}}) {
            SCOPED_TRACE(std::string(terrain.Name) + (southUp ? ", south up" : "") + (eastLeft ? ", east left" : ""));
            WriteRaster(dir.File("turned.tif"), "GTiff", Oriented(terrain.NorthUp, southUp, eastLeft));
            const THostTerrain turned = LoadTerrainFile(dir.File("turned.tif"), terrain.Choices);
            ASSERT_EQ(turned.Width, expected.Width);
            ASSERT_EQ(turned.Depth, expected.Depth);
            const std::vector<float> want = Cells(expected), got = Cells(turned);
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_NEAR(got[i], want[i], 1e-3 * std::abs(want[i])) << "cell " << i;
            EXPECT_NEAR(turned.WorldMinX, expected.WorldMinX, 1e-6);
            EXPECT_NEAR(turned.WorldMaxX, expected.WorldMaxX, 1e-6);
            EXPECT_NEAR(turned.WorldMinZ, expected.WorldMinZ, 1e-6);
            EXPECT_NEAR(turned.WorldMaxZ, expected.WorldMaxZ, 1e-6);
            EXPECT_LT(turned.WorldMinX, turned.WorldMaxX);
            EXPECT_LT(turned.WorldMinZ, turned.WorldMaxZ);
        }
    }
    // The north-up projected raster itself: its top-left cell is the file's first.
    TTempDir dir;
    WriteRaster(dir.File("south.tif"), "GTiff", Oriented(projected, true, false));
    const THostTerrain south = LoadTerrainFile(dir.File("south.tif"), {});
    EXPECT_EQ(Cells(south), projected.Values);
    EXPECT_EQ(south.WorldMinZ, -9000);
    EXPECT_EQ(south.WorldMaxZ, -8970);
}

// WGS 84 radii of curvature at a latitude (radians): along the parallel and along the meridian.
struct TRadii {
    double Parallel, Meridian;
};
TRadii Wgs84Radii(double latitude)
{
    const double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
    const double w = 1 - e2 * std::sin(latitude) * std::sin(latitude);
    return {a / std::sqrt(w) * std::cos(latitude), a * (1 - e2) / (w * std::sqrt(w))};
}

// A geographic raster at 60 N of 0.01 x 0.01 degree cells (558 m wide, 1116 m tall on the ground)
// whose elevations are ground metres east (or north) of its centre: on square served cells, a step
// of one column climbs by the cell size as much as a step of one row does.
TEST(RealDem, GeographicRasterAtSixtyNorthIsServedOnSquareGroundCells)
{
    constexpr int Size = 41;
    constexpr double Step = 0.01, West = 10.0, North = 60.205;
    constexpr double Degree = 3.14159265358979323846 / 180;
    const double centreLongitude = West + Size * Step / 2, centreLatitude = North - Size * Step / 2;
    TRasterSpec east, north;
    for (TRasterSpec* spec : {&east, &north}) {
        spec->Width = spec->Height = Size;
        spec->GeoTransform = {West, Step, 0, North, 0, -Step};
        spec->Srs = "EPSG:4326";
    }
    for (int row = 0; row < Size; ++row) {
        const double latitude = North - (row + 0.5) * Step;
        for (int column = 0; column < Size; ++column) {
            const double longitude = West + (column + 0.5) * Step;
            east.Values.push_back(
                float((longitude - centreLongitude) * Degree * Wgs84Radii(latitude * Degree).Parallel));
            north.Values.push_back(
                float((latitude - centreLatitude) * Degree * Wgs84Radii(centreLatitude * Degree).Meridian));
        }
    }
    TTempDir dir;
    WriteRaster(dir.File("east.tif"), "GTiff", east);
    WriteRaster(dir.File("north.tif"), "GTiff", north);

    const THostTerrain eastward = LoadTerrainFile(dir.File("east.tif"), {});
    const THostTerrain northward = LoadTerrainFile(dir.File("north.tif"), {});
    EXPECT_TRUE(eastward.SquaredCells);
    EXPECT_EQ(eastward.CellSizeX, eastward.CellSizeZ);
    // The geometric mean of 558 m and 1116 m.
    const TRadii centre = Wgs84Radii(centreLatitude * Degree);
    EXPECT_NEAR(eastward.CellSizeX, std::sqrt(Step * Degree * centre.Parallel * Step * Degree * centre.Meridian), 1e-6);
    // Ground metres per served column and per served row, over the middle of the grid.
    const int middleColumn = eastward.Width / 2, middleRow = eastward.Depth / 2;
    const double perColumn =
        (At(eastward, middleColumn + 5, middleRow) - At(eastward, middleColumn - 5, middleRow)) / 10;
    const double perRow =
        (At(northward, middleColumn, middleRow - 5) - At(northward, middleColumn, middleRow + 5)) / 10;
    EXPECT_NEAR(perColumn / eastward.CellSizeX, 1, 0.005);
    EXPECT_NEAR(perRow / eastward.CellSizeZ, 1, 0.005);
    EXPECT_NEAR(perColumn / perRow, 1, 0.005);
    // The served map spans the raster's ground, 0.41 degrees of longitude across and as many of latitude
    // down, to a cell (the cells cover it whole) and the slight bulge of its edges in the projection.
    EXPECT_NEAR(eastward.WorldMaxX - eastward.WorldMinX, Size * Step * Degree * centre.Parallel,
                2 * eastward.CellSizeX);
    EXPECT_NEAR(eastward.WorldMaxZ - eastward.WorldMinZ, Size * Step * Degree * centre.Meridian,
                2 * eastward.CellSizeZ);
    EXPECT_FALSE(eastward.SpatialReferenceWkt.empty());
    EXPECT_NE(eastward.SpatialReferenceWkt.find("Transverse_Mercator"), std::string::npos)
        << eastward.SpatialReferenceWkt;

    // Resampled to fewer cells (read from GDAL's warped rows instead of one warp into the grid), the
    // cells stay square on the ground.
    const THostTerrain fewer = LoadTerrainFile(dir.File("east.tif"), {.MaxSize = 20});
    ASSERT_EQ(fewer.Depth, 20);
    const double fewerPerColumn = (At(fewer, fewer.Width / 2 + 3, 10) - At(fewer, fewer.Width / 2 - 3, 10)) / 6;
    EXPECT_NEAR(fewerPerColumn / fewer.CellSizeX, 1, 0.005);
    EXPECT_NEAR(fewer.CellSizeX / fewer.CellSizeZ, 1, 0.05);  // rounded to whole cells

    // --keep-cells serves the file's cells: each twice as tall on the ground as it is wide.
    const THostTerrain own = LoadTerrainFile(dir.File("east.tif"), {.KeepCells = true});
    EXPECT_FALSE(own.SquaredCells);
    EXPECT_EQ(own.Width, Size);
    EXPECT_NEAR(own.CellSizeZ / own.CellSizeX, 2, 0.01);
}

TEST(RealDem, GeographicAsciiGridIsWarpedAsTheSameGeoTiffIs)
{
    TRasterSpec spec;
    spec.Width = 6;
    spec.Height = 4;
    spec.NoData = -9999;
    for (int i = 0; i < 24; ++i) spec.Values.push_back(i == 9 ? -9999.0f : float(100 + 7 * (i % 6) + 11 * (i / 6)));
    spec.GeoTransform = {-3, 0.02, 0, 45.04, 0, -0.02};
    spec.Srs = "EPSG:4326";
    TTempDir dir;
    WriteRaster(dir.File("grid.tif"), "GTiff", spec);
    WriteRaster(dir.File("grid.asc"), "AAIGrid", spec);  // with its .prj

    const THostTerrain tiff = LoadTerrainFile(dir.File("grid.tif"), {});
    const THostTerrain grid = LoadTerrainFile(dir.File("grid.asc"), {});
    EXPECT_TRUE(grid.SquaredCells);
    EXPECT_EQ(grid.Width, tiff.Width);
    EXPECT_EQ(grid.Depth, tiff.Depth);
    EXPECT_EQ(Cells(grid), Cells(tiff));
    EXPECT_EQ(grid.FilledCells, tiff.FilledCells);
    EXPECT_NEAR(grid.WorldMinX, tiff.WorldMinX, 1e-6);
    EXPECT_NEAR(grid.WorldMaxZ, tiff.WorldMaxZ, 1e-6);
    EXPECT_EQ(grid.CellSizeX, grid.CellSizeZ);
    // Cells 0.02 degrees wide and tall at 45 N: 1575 m by 2223 m, so the served grid is wider than it
    // has columns in the file and not as deep as its rows.
    EXPECT_GT(grid.Width * grid.CellSizeX, 6 * 1500.0);
    EXPECT_NEAR(grid.CellSizeX, std::sqrt(1575.6 * 2223.5), 5);
}

TEST(RealDem, ProjectedRasterIsWarpedOnlyWhenItsCellSizesDifferByMoreThanOnePercent)
{
    const struct {
        double CellWidth, CellHeight;
        bool Warped;
    } cases[] = {
        {30, 30, false},
        {30, 30.2, false},  // 0.67 %
        {30, 31, true},     // 3.3 %
        {45, 30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.CellWidth) + " x " + std::to_string(c.CellHeight));
        TRasterSpec spec;
        spec.Width = 20;
        spec.Height = 20;
        for (int i = 0; i < 400; ++i) spec.Values.push_back(float(i % 20 + i / 20));
        spec.GeoTransform = {300000, c.CellWidth, 0, 5000000, 0, -c.CellHeight};
        spec.Srs = "EPSG:32633";
        TTempDir dir;
        WriteRaster(dir.File("utm.tif"), "GTiff", spec);
        const THostTerrain terrain = LoadTerrainFile(dir.File("utm.tif"), {});
        EXPECT_EQ(terrain.SquaredCells, c.Warped);
        if (c.Warped) {
            EXPECT_EQ(terrain.CellSizeX, terrain.CellSizeZ);
            EXPECT_NEAR(terrain.CellSizeX, std::sqrt(c.CellWidth * c.CellHeight), 1e-6);
        } else {
            EXPECT_EQ(terrain.CellSizeX, c.CellWidth);
            EXPECT_EQ(terrain.CellSizeZ, c.CellHeight);
        }
        const THostTerrain own = LoadTerrainFile(dir.File("utm.tif"), {.KeepCells = true});
        EXPECT_FALSE(own.SquaredCells);
        EXPECT_EQ(own.CellSizeX, c.CellWidth);
    }
}

// What the host prints about squared cells names the projection they were squared in: a raster
// without a spatial reference keeps its own coordinates and has no transverse Mercator.
TEST(RealDem, TheNoteOnSquaredCellsNamesTheirCoordinates)
{
    const struct {
        const char* Srs;
        const char* Said;
        const char* NotSaid;
    } cases[] = {
        {"EPSG:32633", "in a transverse Mercator centred on the raster", "its own coordinates"},
        {"", "in its own coordinates", "transverse Mercator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("SRS '") + c.Srs + "'");
        TRasterSpec spec;
        spec.Width = 20;
        spec.Height = 20;
        for (int i = 0; i < 400; ++i) spec.Values.push_back(float(i % 20 + i / 20));
        spec.GeoTransform = {300000, 10, 0, 5000000, 0, -15};
        spec.Srs = c.Srs;
        TTempDir dir;
        WriteRaster(dir.File("cells.tif"), "GTiff", spec);
        const THostTerrain terrain = LoadTerrainFile(dir.File("cells.tif"), {});
        ASSERT_TRUE(terrain.SquaredCells);
        const std::string notes = TerrainNotes(terrain);
        EXPECT_NE(notes.find(c.Said), std::string::npos) << notes;
        EXPECT_EQ(notes.find(c.NotSaid), std::string::npos) << notes;
    }
}

// A sloping 12 x 12 raster with one void; with --nodata fill the filled cells must lie within the
// elevations around it.
TEST(RealDem, VoidsAreFilledWithinTheElevationsAroundThem)
{
    const struct {
        const char* Name;
        int FirstColumn, FirstRow, Columns, Rows;
    } voids[] = {
        {"inside", 3, 3, 3, 2},
        {"at the corner", 0, 0, 2, 3},
        {"one cell", 7, 4, 1, 1},
        {"six by six", 5, 5, 6, 6},  // its middle lies three cells from any valid one
    };
    constexpr int Size = 12;
    for (const auto& v : voids) {
        SCOPED_TRACE(v.Name);
        TRasterSpec spec;
        spec.Width = spec.Height = Size;
        spec.NoData = -32768;
        spec.GeoTransform = {1000, 10, 0, 2000, 0, -10};
        spec.Srs = "EPSG:32633";
        auto inVoid = [&](int column, int row) {
            return column >= v.FirstColumn && column < v.FirstColumn + v.Columns && row >= v.FirstRow &&
                   row < v.FirstRow + v.Rows;
        };
        for (int row = 0; row < Size; ++row)
            for (int column = 0; column < Size; ++column)
                spec.Values.push_back(inVoid(column, row) ? -32768.0f : float(100 + 10 * column + 3 * row * row));
        TTempDir dir;
        WriteRaster(dir.File("void.tif"), "GTiff", spec);

        // The range of the valid cells that touch the void.
        float low = INFINITY, high = -INFINITY;
        for (int row = 0; row < Size; ++row)
            for (int column = 0; column < Size; ++column) {
                bool touches = false;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) touches = touches || inVoid(column + dc, row + dr);
                if (touches && !inVoid(column, row)) {
                    low = std::min(low, spec.Values[size_t(row) * Size + column]);
                    high = std::max(high, spec.Values[size_t(row) * Size + column]);
                }
            }

        // --nodata fill: every void filled, the one at the corner too.
        const THostTerrain filled = LoadTerrainFile(dir.File("void.tif"), {.NoData = TNoDataRule::Fill});
        EXPECT_EQ(filled.FilledCells, v.Columns * v.Rows);
        EXPECT_TRUE(filled.VoidsInterpolated);
        for (int row = 0; row < Size; ++row)
            for (int column = 0; column < Size; ++column) {
                const float value = At(filled, column, row);
                if (inVoid(column, row)) {
                    EXPECT_GE(value, low) << column << ", " << row;
                    EXPECT_LE(value, high) << column << ", " << row;
                } else {
                    EXPECT_EQ(value, spec.Values[size_t(row) * Size + column]);
                }
            }
        float lowestValid = INFINITY;
        for (int row = 0; row < Size; ++row)
            for (int column = 0; column < Size; ++column)
                if (!inVoid(column, row)) lowestValid = std::min(lowestValid, spec.Values[size_t(row) * Size + column]);
        EXPECT_EQ(filled.MinElevation, lowestValid);

        // --nodata lowest: today's pits at the lowest valid elevation.
        const THostTerrain lowest = LoadTerrainFile(dir.File("void.tif"), {.NoData = TNoDataRule::Lowest});
        EXPECT_FALSE(lowest.VoidsInterpolated);
        EXPECT_EQ(lowest.FilledCells, v.Columns * v.Rows);
        EXPECT_EQ(At(lowest, v.FirstColumn, v.FirstRow), float(lowest.MinElevation));
    }
}

// A raster shaped like a country: no data west of its border (the two columns on the west edge and a
// triangle in the north-east corner) and a lake of no data inside it.
TEST(RealDem, NoDataReachingTheEdgeBecomesAFloorWhileEnclosedVoidsAreFilled)
{
    constexpr int Size = 12;
    auto outside = [](int column, int row) { return column < 2 || column + (Size - 1 - row) >= Size + 6; };
    auto lake = [](int column, int row) { return column >= 6 && column < 8 && row >= 5 && row < 7; };
    TRasterSpec spec;
    spec.Width = spec.Height = Size;
    spec.NoData = -32768;
    spec.GeoTransform = {1000, 10, 0, 2000, 0, -10};
    spec.Srs = "EPSG:32633";
    int outsideCells = 0, lakeCells = 0;
    float lowestValid = INFINITY, lakeLow = INFINITY, lakeHigh = -INFINITY;
    for (int row = 0; row < Size; ++row)
        for (int column = 0; column < Size; ++column) {
            const float ground = float(100 + 10 * column + 3 * row * row);
            const bool missing = outside(column, row) || lake(column, row);
            spec.Values.push_back(missing ? -32768.0f : ground);
            outsideCells += outside(column, row);
            lakeCells += lake(column, row);
            if (!missing) lowestValid = std::min(lowestValid, ground);
            if (!missing && column >= 5 && column < 9 && row >= 4 && row < 8) {
                lakeLow = std::min(lakeLow, ground);
                lakeHigh = std::max(lakeHigh, ground);
            }
        }
    ASSERT_GT(outsideCells, 24);
    ASSERT_EQ(lakeCells, 4);
    TTempDir dir;
    WriteRaster(dir.File("country.tif"), "GTiff", spec);

    const THostTerrain terrain = LoadTerrainFile(dir.File("country.tif"), {});
    EXPECT_EQ(terrain.FilledCells, outsideCells + lakeCells);
    EXPECT_EQ(terrain.FlooredCells, outsideCells);
    EXPECT_TRUE(terrain.VoidsInterpolated);
    EXPECT_EQ(terrain.MinElevation, lowestValid) << "the floor is the lowest ground of the map";
    const THostTerrain everywhere = LoadTerrainFile(dir.File("country.tif"), {.NoData = TNoDataRule::Fill});
    int inventedOutside = 0;
    for (int row = 0; row < Size; ++row)
        for (int column = 0; column < Size; ++column) {
            const float value = At(terrain, column, row);
            if (outside(column, row)) {
                EXPECT_EQ(value, lowestValid) << column << ", " << row;
                inventedOutside += At(everywhere, column, row) != lowestValid;
            } else if (lake(column, row)) {
                EXPECT_GE(value, lakeLow) << column << ", " << row;
                EXPECT_LE(value, lakeHigh) << column << ", " << row;
                // The floor beyond the border does not reach into the lake's fill.
                EXPECT_EQ(value, At(everywhere, column, row)) << column << ", " << row;
            } else {
                EXPECT_EQ(value, spec.Values[size_t(row) * Size + column]) << column << ", " << row;
            }
        }
    EXPECT_GT(inventedOutside, outsideCells / 2) << "--nodata fill still fills outside the border";
    EXPECT_EQ(everywhere.FlooredCells, 0);

    EXPECT_EQ(TerrainNotes(terrain),
              "terrain-host: 4 no-data cells filled from the edges of their voids\n"
              "terrain-host: " +
                  std::to_string(outsideCells) +
                  " no-data cells reaching the raster's edge made a floor at the lowest elevation, 120 m (--nodata "
                  "fill fills them from the data)\n");
}

TEST(RealDem, UtmRasterAtNorthingFiveMillionIsServedAboutALocalOrigin)
{
    TRasterSpec spec;
    spec.Width = 4;
    spec.Height = 3;
    spec.Values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    spec.GeoTransform = {612345.625, 25, 0, 5001234.5, 0, -25};
    spec.Srs = "EPSG:32633";
    TTempDir dir;
    WriteRaster(dir.File("utm.tif"), "GTiff", spec);

    const THostTerrain local = LoadTerrainFile(dir.File("utm.tif"), {});
    // The north-west corner rounded to a whole kilometre.
    EXPECT_EQ(local.OriginX, 612000);
    EXPECT_EQ(local.OriginZ, -5001000);
    EXPECT_EQ(local.WorldMinX, 345.625);
    EXPECT_EQ(local.WorldMaxX, 445.625);
    EXPECT_EQ(local.WorldMinZ, -234.5);
    EXPECT_EQ(local.WorldMaxZ, -159.5);
    EXPECT_EQ(local.MetresPerMapUnit, 1);
    EXPECT_FALSE(local.SpatialReferenceWkt.empty());

    const THostTerrain native = LoadTerrainFile(dir.File("utm.tif"), {.Origin = TOriginRule::Native});
    EXPECT_EQ(native.OriginX, 0);
    EXPECT_EQ(native.OriginZ, 0);
    EXPECT_EQ(native.WorldMinX, 612345.625);
    EXPECT_EQ(native.WorldMinZ, -5001234.5);
    EXPECT_EQ(Cells(native), Cells(local));
}

TEST(RealDem, LocalOriginOnlyWhenABoundExceedsOneHundredKilometres)
{
    const struct {
        double MinX, MinZ, MaxX, MaxZ;
        double OriginX, OriginZ;
    } cases[] = {
        {0, 0, 15390, 11550, 0, 0},                       // the demo terrain
        {-100000, -100000, 100000, 100000, 0, 0},         // exactly at the threshold
        {99000, 0, 100000.5, 1000, 99000, 0},             // just past it
        {-150499.9, 4000, -150000, 4500, -150000, 4000},  // west of the origin, rounded to nearest
        {500600, -4000400, 500700, -4000300, 501000, -4000000},
        {-200000, -100000, 200000, 100000, -200000, -100000},  // a wide geographic raster about its centre
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.MinX) + ", " + std::to_string(c.MinZ));
        THostTerrain terrain;
        terrain.WorldMinX = c.MinX;
        terrain.WorldMinZ = c.MinZ;
        terrain.WorldMaxX = c.MaxX;
        terrain.WorldMaxZ = c.MaxZ;
        PlaceOrigin(terrain, TOriginRule::Local);
        EXPECT_EQ(terrain.OriginX, c.OriginX);
        EXPECT_EQ(terrain.OriginZ, c.OriginZ);
        EXPECT_EQ(terrain.WorldMinX + terrain.OriginX, c.MinX);
        EXPECT_EQ(terrain.WorldMaxZ + terrain.OriginZ, c.MaxZ);

        THostTerrain native;
        native.WorldMinX = c.MinX;
        native.WorldMaxX = c.MaxX;
        PlaceOrigin(native, TOriginRule::Native);
        EXPECT_EQ(native.OriginX, 0);
        EXPECT_EQ(native.WorldMinX, c.MinX);
    }
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A Float32 GeoTIFF of the given size whose blocks are never written: a small file for a huge grid.
void WriteSparseRaster(const std::string& path, int width, int height, const std::array<double, 6>& transform,
                       const char* srs)
{
    GDALAllRegister();
    char** options = CSLSetNameValue(nullptr, "SPARSE_OK", "TRUE");
    options = CSLSetNameValue(options, "TILED", "YES");
    GDALDataset* dataset =
        GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), width, height, 1, GDT_Float32, options);
    CSLDestroy(options);
    ASSERT_NE(dataset, nullptr);
    double t[6];
    std::copy(transform.begin(), transform.end(), t);
    dataset->SetGeoTransform(t);
    OGRSpatialReference reference;
    reference.SetFromUserInput(srs);
    dataset->SetSpatialRef(&reference);
    GDALClose(dataset);
}

TEST(RealDem, RasterTooLargeForThePluginIsRefusedBeforeItsGridIsAllocated)
{
    TTempDir dir;
    // 23171^2 cells of 4 bytes just pass the interface's 2147483647 bytes; so does a geographic raster
    // of 20000 x 30000 cells once warped onto square cells of the same count.
    WriteSparseRaster(dir.File("projected.tif"), 23171, 23171, {500000, 1, 0, 5000000, 0, -1}, "EPSG:32633");
    WriteSparseRaster(dir.File("geographic.tif"), 20000, 30000, {10, 1e-5, 0, 60.3, 0, -1e-5}, "EPSG:4326");
    // An ASCII grid in degrees that claims 40000^2 cells: refused from its header, before a copy for
    // warping is made (its values would run out long after).
    WriteText(dir.File("claims.asc"),
              "ncols 40000\nnrows 40000\nxllcorner 10\nyllcorner 60\ncellsize 0.00001\n1 2 3\n");
    WriteText(dir.File("claims.prj"),
              "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
              "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]");
    for (const char* file : {"projected.tif", "geographic.tif", "claims.asc"}) {
        SCOPED_TRACE(file);
        const long before = PeakResidentKiB();
        try {
            LoadTerrainFile(dir.File(file), {});
            ADD_FAILURE() << "loaded";
        } catch (const THostError& error) {
            EXPECT_NE(std::string(error.what()).find("is more than a plug-in can take"), std::string::npos)
                << error.what();
        }
        EXPECT_LT(PeakResidentKiB() - before, 256 * 1024) << "KiB more resident";
    }
}

TEST(RealDem, HandingTheGridOverCopiesItWholeOnce)
{
    // 3000 x 3000 cells: more than one 32 MiB part.
    THostTerrain terrain;
    AllocateHeights(terrain, 3000, 3000);
    for (int64_t i = 0; i < terrain.CellCount(); ++i) terrain.Heights.get()[i] = float(i % 4099) + 0.25f;
    terrain.MinElevation = 0.25;
    const std::vector<float> expected = Cells(terrain);

    const THostServices services = MakeHandOverServices(terrain);
    std::vector<float> first(expected.size() + 2, -1.0f);
    services.GetHeights(services.GetHeightsContext, int32_t(first.size()), first.data());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), first.begin()));
    EXPECT_EQ(first[expected.size()], 0.25f);  // asked for more than the grid: the lowest elevation
    EXPECT_TRUE(terrain.HeightsHandedOver);

    std::vector<float> second(4, -1.0f);
    services.GetHeights(services.GetHeightsContext, 4, second.data());
    EXPECT_EQ(second, std::vector<float>(4, 0.25f));
}

}  // namespace
