// A UTM raster at a northing of 5,000,000 m: served about a local origin, so that frames stored as
// singles step evenly, and exported back to the file's own coordinates.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

#include "host/dem/terrain_loader.h"
#include "host_test_support.h"
#include "util/number_text.h"

namespace {

// 40 x 30 cells of 25 m, the north-west corner at easting 612345.625, northing 5001234.5.
TRasterSpec NorthernUtmRaster()
{
    TRasterSpec spec;
    spec.Width = 40;
    spec.Height = 30;
    for (int i = 0; i < 40 * 30; ++i) spec.Values.push_back(300.0f + float(i % 40) + 2.0f * float(i / 40));
    spec.GeoTransform = {612345.625, 25, 0, 5001234.5, 0, -25};
    spec.Srs = "EPSG:32633";
    return spec;
}

// A slow flight in the file's coordinates: 4.5 m steps heading east-north-east over the raster.
struct TMapPoint {
    double Easting, Northing;
};
std::vector<TMapPoint> SlowFlight()
{
    std::vector<TMapPoint> points;
    for (int k = 0; k < 100; ++k) points.push_back({612400.1234 + 4.5 * 0.8 * k, 5000600.9876 + 4.5 * 0.6 * k});
    return points;
}

// The largest change of step length from one frame to the next, for positions held as singles in the
// world coordinates of `terrain`.
double LargestStepChange(const THostTerrain& terrain)
{
    double largest = 0, previousStep = -1;
    const std::vector<TMapPoint> points = SlowFlight();
    for (size_t k = 1; k < points.size(); ++k) {
        auto held = [&](const TMapPoint& p) {
            return std::pair{double(float(p.Easting - terrain.OriginX)), double(float(-p.Northing - terrain.OriginZ))};
        };
        const auto [x0, z0] = held(points[k - 1]);
        const auto [x1, z1] = held(points[k]);
        const double step = std::hypot(x1 - x0, z1 - z0);
        if (previousStep >= 0) largest = std::max(largest, std::abs(step - previousStep));
        previousStep = step;
    }
    return largest;
}

TEST(LocalOrigin, FramesHeldAsSinglesStepEvenlyOnlyAboutTheLocalOrigin)
{
    TTempDir dir;
    WriteRaster(dir.File("utm.tif"), "GTiff", NorthernUtmRaster());
    const THostTerrain local = LoadTerrainFile(dir.File("utm.tif"), {});
    const THostTerrain native = LoadTerrainFile(dir.File("utm.tif"), {.Origin = TOriginRule::Native});
    ASSERT_EQ(local.OriginZ, -5001000);
    // A single's spacing is 0.5 m at 5,000,000 and 0.06 mm at 1,000.
    EXPECT_LT(LargestStepChange(local), 0.001);
    EXPECT_GT(LargestStepChange(native), 0.1);
}

std::string ScriptOf(const std::vector<TMapPoint>& points, const THostTerrain& terrain)
{
    std::string text = "[Path Parameters]\nPathType=Flight\nControlPointCount=0\nHeight=500\nMinHeight=0\n"
                       "Speed=Moderate\n[Path Data]\n";
    for (size_t k = 0; k < points.size(); ++k) {
        const float x = float(points[k].Easting - terrain.OriginX);
        const float z = float(-points[k].Northing - terrain.OriginZ);
        text += "FRAME-" + std::to_string(k) + "=" + FormatGeneral(x) + ":700:" + FormatGeneral(z) + ":" +
                FormatGeneral(x + 30.0f) + ":650:" + FormatGeneral(z - 40.0f) + ":0:0:0\n";
    }
    return text;
}

TEST(LocalOrigin, ExportedFramesComeBackToTheFilesCoordinatesWithinAMillimetre)
{
    TTempDir dir;
    WriteRaster(dir.File("utm.tif"), "GTiff", NorthernUtmRaster());
    const THostTerrain terrain = LoadTerrainFile(dir.File("utm.tif"), {});
    ASSERT_NE(terrain.OriginX, 0);
    const std::vector<TMapPoint> points = SlowFlight();
    WriteText(dir.File("flight.srp"), ScriptOf(points, terrain));

    // The file's own coordinates, and by default those less the origin, which a 32-bit float keeps to
    // a fraction of a millimetre.
    for (const double originX : {0.0, terrain.OriginX}) {
        const double originZ = originX == 0 ? 0.0 : terrain.OriginZ;
        const THostRun run = RunHost({"export", dir.File("flight.srp"), "--format", "csv", "--terrain",
                                      dir.File("utm.tif"), "--origin", originX == 0 ? "native" : "local"});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        std::istringstream lines(run.Out);
        std::string line;
        std::getline(lines, line);  // the header
        size_t k = 0;
        for (; std::getline(lines, line); ++k) {
            ASSERT_LT(k, points.size());
            std::vector<double> fields;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(std::stod(cell));
            ASSERT_EQ(fields.size(), 8u) << line;
            // frame, time, camera x y z, target x y z: x the easting, z the negated northing.
            EXPECT_NEAR(fields[2] + originX, points[k].Easting, 0.001) << line;
            EXPECT_NEAR(fields[4] + originZ, -points[k].Northing, 0.001) << line;
            EXPECT_NEAR(fields[5] + originX, points[k].Easting + 30, 0.001) << line;
            EXPECT_NEAR(fields[7] + originZ, -points[k].Northing - 40, 0.001) << line;
            if (originX != 0) {
                EXPECT_NEAR(double(float(fields[2])), fields[2], 0.0005) << "a single keeps it: " << line;
            }
        }
        EXPECT_EQ(k, points.size());
    }
}

}  // namespace
