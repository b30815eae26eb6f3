#include "flight/frame_export.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

#include "flight/export_text.h"
#include "support/decimal_comma_locale.h"

namespace {

// play's picture: 60 degrees across 640 x 360.
const TExportView PlaysView{60, 640, 360};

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
    const TChanSettings zUp{TUpAxis::Z, 35.5}, yUp{TUpAxis::Y, 35.5};
    auto all = [&] {
        return ExportCsv(ThreeFrames, 24, map) + ExportJson(ThreeFrames, 24, map, PlaysView) +
               ExportChan(ThreeFrames, map, zUp) + ExportChan(ThreeFrames, map, yUp) + OriginRecord(map, TUpAxis::Z);
    };
    const std::string before = all();
    if (!UseDecimalCommaLocale()) GTEST_SKIP() << "no de_DE locale can be had on this machine";
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.1f", 620.5);
    ASSERT_STREQ(printed, "620,5") << "the locale writes a decimal comma";
    const std::string after = all();
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(after, before);
}

struct TAngles {
    double RX, RY, RZ;
};

struct TLookCase {
    const char* Name;
    TScriptFrame Frame;  // camera at (100, 50, 200)
    TAngles ZUp, YUp;
};

// Our X east, Y up, Z south. Z up: theirs X east, Y north, Z up; a camera at rest looks down (-Z), RX 90
// turns it to the horizon facing north (+Y), and RZ turns that about the vertical, anticlockwise. Y up:
// our own axes; a camera at rest looks north (-Z), RX tilts it up from the horizon, RY turns it about
// the vertical, anticlockwise.
const TLookCase LookCases[] = {
    {"along +X (east)", {100, 50, 200, 110, 50, 200}, {90, 0, -90}, {0, -90, 0}},
    {"along -X (west)", {100, 50, 200, 90, 50, 200}, {90, 0, 90}, {0, 90, 0}},
    {"along +Z (south)", {100, 50, 200, 100, 50, 210}, {90, 0, 180}, {0, 180, 0}},
    {"along -Z (north)", {100, 50, 200, 100, 50, 190}, {90, 0, 0}, {0, 0, 0}},
    {"straight down", {100, 50, 200, 100, 0, 200}, {0, 0, 0}, {-90, 0, 0}},
    {"straight up", {100, 50, 200, 100, 60, 200}, {180, 0, 0}, {90, 0, 0}},
    {"north and 45 degrees down", {100, 50, 200, 100, 40, 190}, {45, 0, 0}, {-45, 0, 0}},
    {"west and 45 degrees up", {100, 50, 200, 99, 51, 200}, {135, 0, 90}, {45, 90, 0}},
    // A target Y of -1 is no height: the camera looks level, not down at a target at -1.
    {"target without a height, east", {100, 50, 200, 110, -1, 200}, {90, 0, -90}, {0, -90, 0}},
    {"target without a height, north", {100, 50, 200, 100, -1, 150}, {90, 0, 0}, {0, 0, 0}},
};

void ExpectAngles(const TChanPose& pose, const TAngles& angles, const std::string& what)
{
    EXPECT_NEAR(pose.RX, angles.RX, 1e-9) << what;
    EXPECT_NEAR(pose.RY, angles.RY, 1e-9) << what;
    EXPECT_NEAR(pose.RZ, angles.RZ, 1e-9) << what;
}

TEST(FrameExport, ChanAnglesOfACameraLookingAlongEachAxis)
{
    for (const TLookCase& c : LookCases) {
        const std::vector<TChanPose> z = ChanPoses({c.Frame}, TExportMap{}, TUpAxis::Z);
        ASSERT_EQ(z.size(), 1u);
        ExpectAngles(z[0], c.ZUp, std::string(c.Name) + ", Z up");
        // Position: X east, Y north (our -Z), Z up (our Y).
        EXPECT_EQ(z[0].X, 100.0) << c.Name;
        EXPECT_EQ(z[0].Y, -200.0) << c.Name;
        EXPECT_EQ(z[0].Z, 50.0) << c.Name;

        const std::vector<TChanPose> y = ChanPoses({c.Frame}, TExportMap{}, TUpAxis::Y);
        ASSERT_EQ(y.size(), 1u);
        ExpectAngles(y[0], c.YUp, std::string(c.Name) + ", Y up");
        // Position: our own axes.
        EXPECT_EQ(y[0].X, 100.0) << c.Name;
        EXPECT_EQ(y[0].Y, 50.0) << c.Name;
        EXPECT_EQ(y[0].Z, 200.0) << c.Name;
    }
}

// 3 x 3 rotations, as an importer builds them from a chan line's angles in degrees.
using TMatrix = std::array<std::array<double, 3>, 3>;
using TVector = std::array<double, 3>;

TMatrix Rotation(int axis, double degrees)
{
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    TMatrix m{};
    m[axis][axis] = 1;
    m[a][a] = c, m[a][b] = -s;
    m[b][a] = s, m[b][b] = c;
    return m;
}

TMatrix Times(const TMatrix& p, const TMatrix& q)
{
    TMatrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[i][j] += p[i][k] * q[k][j];
    return m;
}

TVector Times(const TMatrix& m, const TVector& v)
{
    TVector out{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) out[i] += m[i][k] * v[k];
    return out;
}

// The rotations applied in `order` ("XYZ": X first), to a camera at rest.
TMatrix Orientation(const TChanPose& p, const char* order)
{
    const double angles[3] = {p.RX, p.RY, p.RZ};
    TMatrix m = Rotation(0, 0);
    for (const char* axis = order; *axis; ++axis) m = Times(Rotation(*axis - 'X', angles[*axis - 'X']), m);
    return m;
}

TEST(FrameExport, ChanRotationsRebuiltAsAnImporterDoesLookAtTheTargetWithoutRoll)
{
    // The camera rests looking down its -Z with +Y up the picture. Z up takes the order XYZ, Y up the
    // order ZXY or XYZ (its roll is 0, so the two agree); turning the Y-up frame into the Z-up one by 90
    // degrees about X, as importers that convert Y up to Z up do, gives the Z-up camera.
    const TMatrix yUpToZUp = Rotation(0, 90);
    for (int k = 0; k < 24; ++k) {
        const double a = k * 0.27, b = std::sin(k * 0.9) * 1.3;
        // A look direction in our axes: east, up, south.
        const TVector look{std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)};
        // Whole-metre offsets: the singles of the frame hold them exactly.
        const std::vector<TScriptFrame> frames = {{10, 20, 30, float(10 + std::round(1000 * look[0])),
                                                   float(20 + std::round(1000 * look[1])),
                                                   float(30 + std::round(1000 * look[2]))}};
        const TScriptFrame& f = frames[0];
        const double ex = double(f.TargetX) - f.CameraX, ey = double(f.TargetY) - f.CameraY,
                     ez = double(f.TargetZ) - f.CameraZ;
        const double len = std::sqrt(ex * ex + ey * ey + ez * ez);
        const TVector ours{ex / len, ey / len, ez / len};

        const TChanPose z = ChanPoses(frames, TExportMap{}, TUpAxis::Z)[0];
        const TMatrix zRotation = Orientation(z, "XYZ");
        const TVector zLook = Times(zRotation, TVector{0, 0, -1});
        const TVector zRight = Times(zRotation, TVector{1, 0, 0});
        // Theirs X east, Y north, Z up.
        EXPECT_NEAR(zLook[0], ours[0], 1e-9) << k;
        EXPECT_NEAR(zLook[1], -ours[2], 1e-9) << k;
        EXPECT_NEAR(zLook[2], ours[1], 1e-9) << k;
        EXPECT_NEAR(zRight[2], 0, 1e-12) << k << ": the picture's horizontal stays level";

        const TChanPose y = ChanPoses(frames, TExportMap{}, TUpAxis::Y)[0];
        for (const char* order : {"ZXY", "XYZ"}) {
            const TMatrix yRotation = Orientation(y, order);
            const TVector yLook = Times(yRotation, TVector{0, 0, -1});
            const TVector yRight = Times(yRotation, TVector{1, 0, 0});
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(yLook[i], ours[i], 1e-9) << k << " " << order;
            EXPECT_NEAR(yRight[1], 0, 1e-12) << k << " " << order << ": no roll";
            const TMatrix converted = Times(yUpToZUp, yRotation);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(converted[i][j], zRotation[i][j], 1e-9) << k << " " << order;
        }
        const TVector position = Times(yUpToZUp, TVector{y.X, y.Y, y.Z});
        EXPECT_NEAR(position[0], z.X, 1e-9);
        EXPECT_NEAR(position[1], z.Y, 1e-9);
        EXPECT_NEAR(position[2], z.Z, 1e-9);
    }
}

TEST(FrameExport, ChanHeadingTurnsOnWithoutWrapping)
{
    // A camera circling anticlockwise seen from above, by 60 degrees a frame: the heading keeps
    // growing past 180 instead of jumping back by 360, about Z with Z up and about Y with Y up.
    std::vector<TScriptFrame> frames;
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 3;
        frames.push_back({0, 0, 0, float(-std::sin(a) * 10), 0, float(-std::cos(a) * 10)});
    }
    const std::vector<TChanPose> z = ChanPoses(frames, TExportMap{}, TUpAxis::Z);
    const std::vector<TChanPose> y = ChanPoses(frames, TExportMap{}, TUpAxis::Y);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(z[k].RZ, 60.0 * k, 1e-4) << k;
        EXPECT_NEAR(y[k].RY, 60.0 * k, 1e-4) << k;
    }
}

TEST(FrameExport, ChanLinesHoldThePoseAndTheVerticalFieldOfView)
{
    TExportMap map;
    map.OriginX = 500000.0;
    map.OriginZ = -4000000.0;
    // Camera at file (501523.4375, 620.5, -4000230.125) looking at (501600.5, 540.25, -4000180).
    const std::vector<TScriptFrame> one = {ThreeFrames[0]};
    const TChanPose p = ChanPoses(one, map, TUpAxis::Z)[0];
    EXPECT_EQ(ExportChan(one, map, {TUpAxis::Z, 35.9833978}),
              "0 501523.4375 4000230.125 620.5 " + NineDigits(p.RX) + " 0 " + NineDigits(p.RZ) + " 35.9833978\n");
    const TChanPose q = ChanPoses(one, map, TUpAxis::Y)[0];
    EXPECT_EQ(ExportChan(one, map, {TUpAxis::Y, 20}),
              "0 501523.4375 620.5 -4000230.125 " + NineDigits(q.RX) + " " + NineDigits(q.RY) + " 0 20\n");
    EXPECT_NEAR(p.RX, q.RX + 90, 1e-9);
    EXPECT_NEAR(p.RZ, q.RY, 1e-12);
}

TEST(FrameExport, VerticalFieldOfViewFollowsTheFramesSides)
{
    // Horizontal degrees, width, height, and the vertical degrees.
    const std::tuple<double, int, int, double> cases[] = {
        {60, 640, 360, 35.98339777135763},  // play's defaults: tan(v / 2) = tan(30 degrees) x 9 / 16
        {90, 100, 100, 90},
        {90, 200, 100, 2 * std::atan(0.5) * 180 / M_PI},
        {40, 360, 640, 2 * std::atan(std::tan(20 * M_PI / 180) * 16 / 9) * 180 / M_PI},
    };
    for (const auto& [horizontal, width, height, vertical] : cases)
        EXPECT_NEAR(VerticalFieldOfView(horizontal, width, height), vertical, 1e-9)
            << horizontal << " at " << width << "x" << height;
}

TEST(FrameExport, TheOriginIsRecordedInTheAxesOfTheFile)
{
    TExportMap map;
    map.LocalOriginX = 612000;
    map.LocalOriginZ = -5001000;
    map.SpatialReferenceWkt = "PROJCS[\"x\"]";
    EXPECT_EQ(OriginRecord(map, TUpAxis::Z),
              "{\"origin\": [612000, 5001000, 0], \"axes\": [\"east\", \"north\", \"up\"], \"units\": \"metres\", "
              "\"note\": \"origin added to a position gives the terrain file's own coordinates\", "
              "\"spatial_reference\": \"PROJCS[\\\"x\\\"]\"}\n");
    const std::string yUp = OriginRecord(map, TUpAxis::Y);
    EXPECT_NE(yUp.find("\"origin\": [612000, 0, -5001000], \"axes\": [\"east\", \"up\", \"south\"]"), std::string::npos)
        << yUp;
    EXPECT_NE(ExportJson({}, 30, map, PlaysView).find("\"origin\": {\"x\": 612000, \"y\": 0, \"z\": -5001000},"),
              std::string::npos);
    EXPECT_NE(OriginRecord(TExportMap{}, TUpAxis::Z).find("\"origin\": [0, 0, 0]"), std::string::npos);
}

TEST(FrameExport, JsonHoldsTheFpsViewBoundsAxesAndFrames)
{
    TExportMap map{1000, -2000, {.WorldMinX = 0, .WorldMaxX = 300, .WorldMinZ = 10, .WorldMaxZ = 210}, "PROJCS[\"x\"]"};
    const std::string json = ExportJson({ThreeFrames[0]}, 25, map, {90, 400, 200});
    EXPECT_NE(json.find("\"fps\": 25,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"view\": {\"horizontal_fov\": 90, \"vertical_fov\": 53.1301024, \"width\": 400, "
                        "\"height\": 200,"),
              std::string::npos)
        << json;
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
    const std::string level = ExportJson({{1, 2, 3, 4, -1, 6}}, 25, map, PlaysView);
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
