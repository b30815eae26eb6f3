#include "flight/frame_export.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "flight/export_text.h"

namespace {

const std::vector<TScriptFrame> ThreeFrames = {
    {1523.4375f, 620.5f, -230.125f, 1600.5f, 540.25f, -180.0f},
    {0.1f, -1.0f, 2048.000244140625f, 999.9990234375f, 123.4f, -0.001f},
    {-0.0f, 1e-6f, 3.4e38f, 7.0f, 8.0f, 9.0f},
};

TEST(FrameExport, CsvOfThreeFramesByteForByte)
{
    TExportMap map;
    map.OriginX = 500000.0;
    map.OriginZ = -4000000.0;
    EXPECT_EQ(ExportCsv(ThreeFrames, 24, map),
              "frame,time,camera_x,camera_y,camera_z,target_x,target_y,target_z\n"
              "0,0,501523.4375,620.5,-4000230.125,501600.5,540.25,-4000180\n"
              "1,0.0416666667,500000.1,-1,-3997951.99976,500999.999023,123.400002,-4000000.001\n"
              "2,0.0833333333,500000,9.99999997e-07,3.39999995e+38,500007,8,-3999991\n");
}

TEST(FrameExport, NumbersKeepNineDigits)
{
    EXPECT_EQ(NineDigits(1234.56789012), "1234.56789");
    EXPECT_EQ(NineDigits(0.1f), "0.100000001");
    EXPECT_EQ(NineDigits(-0.0), "0");
    EXPECT_EQ(NineDigits(4000230.125), "4000230.12");  // a tie on the exact value goes to the even digit
    EXPECT_EQ(NineDigits(123456789012.0), "1.23456789e+11");
    EXPECT_EQ(FixedDigits(-0.0004, 3), "0.000");
    EXPECT_EQ(FixedDigits(-12.3456, 3), "-12.346");
    // About an origin: the local value's nine digits, so a northing of 5,000,000 keeps its millimetres.
    EXPECT_EQ(CoordinateDigits(-5000600.9876, -5000000.0), "-5000600.9876");
    EXPECT_EQ(CoordinateDigits(-5000000.0, -5000000.0), "-5000000");
    EXPECT_EQ(CoordinateDigits(512345.678901, 500000.0), "512345.6789");
    EXPECT_EQ(CoordinateDigits(4000230.125, 0.0), "4000230.12");  // no origin: nine digits
}

TEST(FrameExport, ALocaleWithADecimalCommaChangesNothing)
{
    TExportMap map;
    map.OriginX = 0.5;
    const std::string before =
        ExportCsv(ThreeFrames, 24, map) + ExportJson(ThreeFrames, 24, map) + ExportChan(ThreeFrames, map);
    // The installed de_DE locale, or one compiled for this test from the machine's locale sources.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        const std::string folder = ::testing::TempDir() + "corvane-locales";
        const std::string command =
            "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) setenv("LOCPATH", folder.c_str(), 1);
    }
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale can be had on this machine";
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.1f", 620.5);
    ASSERT_STREQ(printed, "620,5") << "the locale writes a decimal comma";
    const std::string after =
        ExportCsv(ThreeFrames, 24, map) + ExportJson(ThreeFrames, 24, map) + ExportChan(ThreeFrames, map);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(after, before);
}

struct TLookCase {
    const char* Name;
    TScriptFrame Frame;  // camera at (100, 50, 200)
    double RX, RY, RZ;
};

// Our X east, Y up, Z south; theirs X east, Y north, Z up. A camera at rest looks down (-Z); RX 90
// turns it to the horizon facing north (+Y), and RZ turns that about the vertical, anticlockwise.
const TLookCase LookCases[] = {
    {"along +X (east)", {100, 50, 200, 110, 50, 200}, 90, 0, -90},
    {"along -X (west)", {100, 50, 200, 90, 50, 200}, 90, 0, 90},
    {"along +Z (south)", {100, 50, 200, 100, 50, 210}, 90, 0, 180},
    {"along -Z (north)", {100, 50, 200, 100, 50, 190}, 90, 0, 0},
    {"straight down", {100, 50, 200, 100, 0, 200}, 0, 0, 0},
    {"straight up", {100, 50, 200, 100, 60, 200}, 180, 0, 0},
    {"north and 45 degrees down", {100, 50, 200, 100, 40, 190}, 45, 0, 0},
    // A target Y of -1 is no height: the camera looks level, not down at a target at -1.
    {"target without a height, east", {100, 50, 200, 110, -1, 200}, 90, 0, -90},
    {"target without a height, north", {100, 50, 200, 100, -1, 150}, 90, 0, 0},
};

TEST(FrameExport, ChanAnglesOfACameraLookingAlongEachAxis)
{
    for (const TLookCase& c : LookCases) {
        const std::vector<TChanPose> poses = ChanPoses({c.Frame}, TExportMap{});
        ASSERT_EQ(poses.size(), 1u);
        EXPECT_NEAR(poses[0].RX, c.RX, 1e-9) << c.Name;
        EXPECT_NEAR(poses[0].RY, c.RY, 1e-9) << c.Name;
        EXPECT_NEAR(poses[0].RZ, c.RZ, 1e-9) << c.Name;
        // Position: X east, Y north (our -Z), Z up (our Y).
        EXPECT_EQ(poses[0].X, 100.0) << c.Name;
        EXPECT_EQ(poses[0].Y, -200.0) << c.Name;
        EXPECT_EQ(poses[0].Z, 50.0) << c.Name;
    }
}

TEST(FrameExport, ChanDirectionRebuiltFromTheAngles)
{
    // Rotating the rest direction (0, 0, -1) by RX about X, then by RZ about Z, must give the look
    // direction, for directions all round.
    for (int k = 0; k < 24; ++k) {
        const double a = k * 0.27, b = std::sin(k * 0.9) * 1.3;
        const double dx = std::cos(a) * std::cos(b), dy = std::sin(a) * std::cos(b), dz = std::sin(b);
        const TScriptFrame f{10, 20, 30, float(10 + 100 * dx), float(20 + 100 * dz), float(30 - 100 * dy)};
        const TChanPose p = ChanPoses({f}, TExportMap{})[0];
        const double rx = p.RX * M_PI / 180, rz = p.RZ * M_PI / 180;
        const double ex = double(f.TargetX) - f.CameraX, ey = double(f.TargetY) - f.CameraY,
                     ez = double(f.TargetZ) - f.CameraZ;
        const double len = std::sqrt(ex * ex + ey * ey + ez * ez);
        EXPECT_NEAR(-std::sin(rz) * std::sin(rx), ex / len, 1e-9) << k;
        EXPECT_NEAR(std::cos(rz) * std::sin(rx), -ez / len, 1e-9) << k;
        EXPECT_NEAR(-std::cos(rx), ey / len, 1e-9) << k;
    }
}

TEST(FrameExport, ChanHeadingTurnsOnWithoutWrappingAndLinesHoldSevenFields)
{
    // A camera circling anticlockwise seen from above, by 60 degrees a frame: the heading keeps
    // growing past 180 instead of jumping back by 360.
    std::vector<TScriptFrame> frames;
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 3;
        frames.push_back({0, 0, 0, float(-std::sin(a) * 10), 0, float(-std::cos(a) * 10)});
    }
    const std::vector<TChanPose> poses = ChanPoses(frames, TExportMap{});
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(poses[k].RZ, 60.0 * k, 1e-4) << k;

    const std::string text = ExportChan(frames, TExportMap{});
    EXPECT_EQ(text.substr(0, text.find('\n')), "0 0 0 0 90 0 0");
}

TEST(FrameExport, JsonHoldsTheFpsBoundsAxesAndFrames)
{
    TExportMap map{1000, -2000, {.WorldMinX = 0, .WorldMaxX = 300, .WorldMinZ = 10, .WorldMaxZ = 210}, "PROJCS[\"x\"]"};
    const std::string json = ExportJson({ThreeFrames[0]}, 25, map);
    EXPECT_NE(json.find("\"fps\": 25,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"world_bounds\": {\"min_x\": 1000, \"max_x\": 1300, \"min_z\": -1990, \"max_z\": -1790}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"x\": \"east\", \"y\": \"up\", \"z\": \"south\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"spatial_reference\": \"PROJCS[\\\"x\\\"]\""), std::string::npos) << json;
    EXPECT_NE(json.find("{\"frame\": 0, \"time\": 0, \"camera\": [2523.4375, 620.5, -2230.125], "
                        "\"target\": [2600.5, 540.25, -2180]}"),
              std::string::npos)
        << json;
    // A target without a height keeps its raw Y and is flagged.
    const std::string level = ExportJson({{1, 2, 3, 4, -1, 6}}, 25, map);
    EXPECT_NE(level.find("\"target\": [1004, -1, -1994], \"target_height_unset\": true}"), std::string::npos) << level;
    EXPECT_EQ(json.find("target_height_unset"), std::string::npos) << json;
}

TEST(FrameExport, GeoJsonTracks)
{
    EXPECT_EQ(GeoJsonTracks({{15, 36.5, 100}, {15.25, 36.75, 120.5}}, {{15.5, 37, 0}, {15.75, 37.25, 1}}),
              "{\"type\": \"FeatureCollection\", \"features\": [\n"
              "    {\"type\": \"Feature\", \"properties\": {\"name\": \"camera\"}, \"geometry\": {\"type\": "
              "\"LineString\", \"coordinates\": [[15, 36.5, 100], [15.25, 36.75, 120.5]]}},\n"
              "    {\"type\": \"Feature\", \"properties\": {\"name\": \"target\"}, \"geometry\": {\"type\": "
              "\"LineString\", \"coordinates\": [[15.5, 37, 0], [15.75, 37.25, 1]]}}\n"
              "]}\n");
    const std::string one = GeoJsonTracks({{1, 2, 3}}, {{4, 5, 6}});
    EXPECT_NE(one.find("{\"type\": \"Point\", \"coordinates\": [1, 2, 3]}"), std::string::npos) << one;
}

}  // namespace
