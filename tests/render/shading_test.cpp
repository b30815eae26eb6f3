// The look of the frames: smooth shading normals across cell edges, cast shadows on the side away from
// the sun with the azimuth's convention, the sky light in shadow, the sample pattern, and the sun's
// place in the sky at a date.
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

#include "cone_terrain.h"
#include "render/frame_renderer.h"
#include "render/sample_pattern.h"
#include "render/sun.h"
#include "render/sun_shadow_map.h"

namespace {

double Brightness(uint32_t argb)
{
    return double((argb >> 16) & 0xff) + double((argb >> 8) & 0xff) + double(argb & 0xff);
}

double Length(const TVector3& a, const TVector3& b)
{
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
}

TEST(Shading, SmoothNormalRunsOnAcrossCellEdgesWhereTheFlatOneBreaks)
{
    // A coarse 6 x 5 grid of 100 m cells with a sharp change of slope at every centre.
    const std::vector<float> heights = {0,  40, 10,  70, 20, 90, 30,  5,  80, 15, 60, 0,   50, 120, 20,
                                        95, 10, 140, 10, 60, 30, 100, 45, 20, 70, 0,  110, 35, 80,  25};
    const TGridView view{6, 5, heights.data(), 0, 600, 0, 500, 0, 140};
    const THeightField field(view);
    int edges = 0;
    // Patches meet on the lines through the cell centres (x = 150, 250, ...; z = 150, 250, ...).
    for (const double edge : {150.0, 250.0, 350.0}) {
        for (const double along : {130.0, 220.0, 310.0}) {
            for (const bool acrossX : {true, false}) {
                TGroundHit sides[2];
                for (int side = 0; side < 2; ++side) {
                    const double offset = side == 0 ? -1e-4 : 1e-4;
                    const TVector3 origin =
                        acrossX ? TVector3{edge + offset, 500, along} : TVector3{along, 500, edge + offset};
                    sides[side] = field.Cast(origin, {0, -1, 0}, 1000);
                    ASSERT_TRUE(sides[side].Hit);
                }
                EXPECT_LT(Length(sides[0].SmoothNormal, sides[1].SmoothNormal), 1e-5) << edge << " " << along;
                if (Length(sides[0].Normal(), sides[1].Normal()) > 0.05) ++edges;
            }
        }
    }
    EXPECT_GT(edges, 10) << "the fixture's facets do break at the edges";
}

TEST(Shading, SmoothNormalOfAPlaneIsThePlanesNormal)
{
    // A tilted plane: central differences are exact, also at the rim (one-sided there).
    std::vector<float> heights(9 * 7);
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 9; ++column) heights[size_t(row) * 9 + column] = float(3 * column - 2 * row);
    const TGridView view{9, 7, heights.data(), 0, 90, 0, 70, -12, 24};
    const THeightField field(view);
    const double length = std::sqrt(0.3 * 0.3 + 0.2 * 0.2 + 1);
    for (const double x : {1.0, 33.0, 88.0})
        for (const double z : {2.0, 41.0, 69.0}) {
            const TGroundHit hit = field.Cast({x, 100, z}, {0, -1, 0}, 1000);
            ASSERT_TRUE(hit.Hit);
            EXPECT_NEAR(hit.SmoothNormal.X, -0.3 / length, 1e-9) << x << " " << z;
            EXPECT_NEAR(hit.SmoothNormal.Y, 1 / length, 1e-9) << x << " " << z;
            EXPECT_NEAR(hit.SmoothNormal.Z, 0.2 / length, 1e-9) << x << " " << z;
        }
}

TEST(Shading, SunDirectionFollowsTheCompass)
{
    // X east, Z south: azimuth clockwise from north.
    const struct {
        double Azimuth;
        double X, Z;
    } cases[] = {{0, 0, -1}, {90, 1, 0}, {180, 0, 1}, {270, -1, 0}};
    for (const auto& c : cases) {
        const TVector3 sun = SunDirection(c.Azimuth, 0);
        EXPECT_NEAR(sun.X, c.X, 1e-12) << c.Azimuth;
        EXPECT_NEAR(sun.Y, 0, 1e-12) << c.Azimuth;
        EXPECT_NEAR(sun.Z, c.Z, 1e-12) << c.Azimuth;
    }
    // The default: the north-west, 45 degrees up, as the hill shading of maps.
    const TRenderSettings defaults;
    const TVector3 sun = SunDirection(defaults.SunAzimuth, defaults.SunAltitude);
    EXPECT_NEAR(sun.X, -0.5, 1e-12);
    EXPECT_NEAR(sun.Y, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(sun.Z, -0.5, 1e-12);
}

// A camera high over the cone looking straight down; the plain 800 m from the peak on each side.
struct TConeFromAbove {
    TConeTerrain Cone;
    THeightField Field{Cone.View};
    TPinholeCamera Camera{{TConeTerrain::PeakX, 6000, TConeTerrain::PeakZ},
                          {TConeTerrain::PeakX, 0, TConeTerrain::PeakZ - 1e-3},
                          30,
                          200,
                          200};

    uint32_t PixelAt(const TFrameImage& image, double x, double z) const
    {
        double column = 0, row = 0;
        EXPECT_TRUE(Camera.Project({x, TConeTerrain::Plain, z}, column, row));
        return image.Argb[size_t(row) * size_t(image.Width) + size_t(column)];
    }
};

TEST(Shading, TheConeShadowsThePlainOnTheSideAwayFromTheSun)
{
    TConeFromAbove scene;
    TWorkerPool pool(4);
    const double p = TConeTerrain::PeakX, q = TConeTerrain::PeakZ, d = 800;
    const struct {
        double Azimuth;
        TVector3 Shadowed;  // the plain behind the cone from the sun
    } cases[] = {{90, {p - d, 0, q}}, {270, {p + d, 0, q}}, {0, {p, 0, q + d}}, {180, {p, 0, q - d}}};
    for (const auto& c : cases) {
        TRenderSettings settings;
        settings.Colours = TGroundColours::Grey;
        settings.Haze = 0;
        settings.SunAzimuth = c.Azimuth;
        settings.SunAltitude = 20;
        const TFrameRenderer renderer(scene.Field, settings);
        TFrameImage image;
        renderer.Render(scene.Camera, false, pool, image);
        const double shadowed = Brightness(scene.PixelAt(image, c.Shadowed.X, c.Shadowed.Z));
        // The same distance on the sun's side, and a quarter turn round.
        const double lit = Brightness(scene.PixelAt(image, 2 * p - c.Shadowed.X, 2 * q - c.Shadowed.Z));
        const double aside = Brightness(scene.PixelAt(image, p + (c.Shadowed.Z - q), q + (c.Shadowed.X - p)));
        EXPECT_LT(shadowed, 0.75 * lit) << "azimuth " << c.Azimuth;
        EXPECT_NEAR(aside, lit, 6) << "azimuth " << c.Azimuth;
        // In shadow the sky still lights the ground.
        EXPECT_GT(shadowed, 0.3 * lit) << "azimuth " << c.Azimuth;

        settings.Shadows = false;
        const TFrameRenderer unshadowed(scene.Field, settings);
        unshadowed.Render(scene.Camera, false, pool, image);
        EXPECT_NEAR(Brightness(scene.PixelAt(image, c.Shadowed.X, c.Shadowed.Z)), lit, 6) << "azimuth " << c.Azimuth;
    }
}

TEST(Shading, ShadowMapFindsTheConeBetweenAPointAndTheSun)
{
    const TConeTerrain cone;
    const THeightField field(cone.View);
    const double x = TConeTerrain::PeakX, z = TConeTerrain::PeakZ, y = TConeTerrain::Plain;
    const TSunShadowMap fromEast(field.Ground(), SunDirection(90, 20));
    EXPECT_TRUE(fromEast.Shadowed(x - 800, y, z, 0.1));
    EXPECT_FALSE(fromEast.Shadowed(x + 800, y, z, 0.1));
    // 40 degrees up clears the 500 m peak 800 m away (it would need 32 degrees).
    EXPECT_FALSE(TSunShadowMap(field.Ground(), SunDirection(90, 40)).Shadowed(x - 800, y, z, 0.1));
    // The sun at the zenith casts no shadow; nor is there one off the grid.
    EXPECT_FALSE(TSunShadowMap(field.Ground(), SunDirection(0, 90)).Shadowed(x + 10, y, z, 0));
    EXPECT_FALSE(fromEast.Shadowed(-100, y, z, 0));
}

// Rolling hills of 10 m cells.
struct THills {
    static constexpr int Width = 240, Depth = 180;
    std::vector<float> Heights;
    TGridView View;
    THills() : Heights(size_t(Width) * Depth)
    {
        for (int row = 0; row < Depth; ++row)
            for (int column = 0; column < Width; ++column)
                Heights[size_t(row) * Width + column] =
                    float(300 + 120 * std::sin(column * 0.045) * std::cos(row * 0.06) +
                          40 * std::sin(column * 0.13 + row * 0.09));
        View = {Width, Depth, Heights.data(), 0, Width * 10.0, 0, Depth * 10.0, 140, 460};
    }
};

TEST(Shading, ShadowMapAgreesWithARayTowardsTheSun)
{
    const THills hills;
    const THeightField field(hills.View);
    for (const auto& [azimuth, altitude] : {std::pair{315.0, 12.0}, std::pair{100.0, 25.0}, std::pair{200.0, 6.0}}) {
        const TVector3 sun = SunDirection(azimuth, altitude);
        const TSunShadowMap map(field.Ground(), sun);
        int points = 0, shadowed = 0, differ = 0;
        for (double x = 5; x < THills::Width * 10; x += 7.3)
            for (double z = 5; z < THills::Depth * 10; z += 7.9) {
                const TGroundHit ground = field.Cast({x, 1000, z}, {0, -1, 0}, 2000);
                ASSERT_TRUE(ground.Hit);
                const double y = 1000 - ground.Distance;
                // A ray from just above the ground, off the ground's own slope.
                const bool blocked = field.Cast({x + sun.X, y + 0.05 + sun.Y, z + sun.Z}, sun, INFINITY).Hit;
                ++points;
                shadowed += blocked;
                differ += map.Shadowed(x, y, z, 0.05) != blocked;
            }
        EXPECT_GT(shadowed, points / 20) << azimuth << " casts shadows";
        EXPECT_LT(differ, points / 150) << azimuth << ": " << differ << " of " << points << " points differ";
    }
}

TEST(Shading, ShadowMapLeavesASunlitSlopeLit)
{
    // A plane rising 20 degrees towards the south-east, the sun 30 degrees up in the south-east, and
    // the same sun behind it at 25 degrees: the plane faces both, so nothing is in its shadow.
    std::vector<float> heights(64 * 64);
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 64; ++column)
            heights[size_t(row) * 64 + column] =
                float((column + row) * 10 * std::tan(20 * M_PI / 180) / std::sqrt(2.0));
    const TGridView view{64, 64, heights.data(), 0, 640, 0, 640, 0, 1000};
    const TGround ground(view);
    for (const TVector3& sun : {SunDirection(135, 30), SunDirection(315, 25)}) {
        const TSunShadowMap map(ground, sun);
        for (double x = 3; x < 640; x += 11)
            for (double z = 3; z < 640; z += 13)
                ASSERT_FALSE(map.Shadowed(x, *ground.HeightAt(x, z), z, 0)) << x << " " << z;
    }
}

// Along the cone's slanted silhouette, one ray a pixel gives a hard step from sky to ground; with 4
// the pixels the edge crosses take a blend of the two.
TEST(Shading, SamplesBlendTheSilhouetteWithTheSky)
{
    const TConeTerrain cone;
    const THeightField field(cone.View);
    TWorkerPool pool(3);
    const TPinholeCamera camera({TConeTerrain::PeakX - 2200, 250, TConeTerrain::PeakZ},
                                {TConeTerrain::PeakX, 400, TConeTerrain::PeakZ}, 40, 320, 180);
    TRenderSettings settings;
    settings.Samples = 1;
    TFrameImage one, four;
    TFrameRenderer(field, settings).Render(camera, true, pool, one);
    settings.Samples = 4;
    TFrameRenderer(field, settings).Render(camera, true, pool, four);
    int steps = 0, blends = 0;
    for (int column = 0; column < camera.Width(); ++column)
        for (int row = 1; row + 1 < camera.Height(); ++row) {
            const size_t above = size_t(row - 1) * camera.Width() + column, at = above + camera.Width();
            if (one.Depth[above] != 0 || one.Depth[at] == 0) continue;  // not the first ground pixel
            ++steps;
            const double sky = Brightness(four.Argb[above - camera.Width()]);
            const double ground = Brightness(four.Argb[at + camera.Width()]);
            for (const size_t pixel : {above, at}) {
                const double seen = Brightness(four.Argb[pixel]);
                if (seen > std::min(sky, ground) + 6 && seen < std::max(sky, ground) - 6) ++blends;
            }
        }
    ASSERT_GT(steps, 100);
    EXPECT_GT(blends, steps / 2) << "of " << steps << " silhouette pixels";
}

TEST(Shading, SamplePatternIsStratifiedWithTheCentreForOne)
{
    const std::vector<TSampleOffset> one = SamplePattern(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].X, 0.5);
    EXPECT_EQ(one[0].Y, 0.5);
    for (const int count : {2, 3, 4, 5, 9, 16, 64}) {
        const std::vector<TSampleOffset> pattern = SamplePattern(count);
        ASSERT_EQ(int(pattern.size()), count);
        std::set<int> columns, rows;
        double meanX = 0, meanY = 0;
        for (const TSampleOffset& offset : pattern) {
            ASSERT_GT(offset.X, 0);
            ASSERT_LT(offset.X, 1);
            ASSERT_GT(offset.Y, 0);
            ASSERT_LT(offset.Y, 1);
            columns.insert(int(offset.X * count));
            rows.insert(int(offset.Y * count));
            meanX += offset.X / count;
            meanY += offset.Y / count;
        }
        EXPECT_EQ(int(columns.size()), count) << "one sample in each column, " << count;
        EXPECT_EQ(int(rows.size()), count) << "one sample in each row, " << count;
        EXPECT_NEAR(meanX, 0.5, 0.5 / count) << count;
        EXPECT_NEAR(meanY, 0.5, 0.5 / count + 0.05) << count;
    }
}

TEST(Shading, SolarPositionAtKnownDatesAndPlaces)
{
    const struct {
        const char* Name;
        TSolarTime Time;
        double Latitude;
        double Azimuth, Altitude;  // expected, degrees
        double Tolerance;
    } cases[] = {
        // Solar noon: due south (or north), at 90 - latitude + declination.
        {"June solstice noon at 45 N", {2024, 6, 21, 12, 0}, 45, 180, 68.43, 0.6},
        {"December solstice noon at 45 N", {2024, 12, 21, 12, 0}, 45, 180, 21.56, 0.6},
        {"June solstice noon at 30 S", {2024, 6, 21, 12, 0}, -30, 0, 36.56, 0.6},
        // The equinox on the equator: the sun rises in the east at six.
        {"March equinox 06:00 on the equator", {2024, 3, 20, 6, 0}, 0, 90, 0, 2.5},
        // Early November the true sun is 16 minutes ahead of the mean one: at 11:44 it stands south.
        {"November 3 11:44 at 50 N", {2024, 11, 3, 11, 44}, 50, 180, 24.9, 0.6},
    };
    for (const auto& c : cases) {
        const TSunPosition sun = SolarPosition(c.Time, c.Latitude);
        EXPECT_NEAR(sun.Altitude, c.Altitude, c.Tolerance) << c.Name;
        const double turn = std::remainder(sun.Azimuth - c.Azimuth, 360.0);
        EXPECT_NEAR(turn, 0, 1.5) << c.Name << ": azimuth " << sun.Azimuth;
    }
    // Morning sun in the east, afternoon in the west.
    EXPECT_LT(SolarPosition({2024, 5, 1, 9, 0}, 47).Azimuth, 180);
    EXPECT_GT(SolarPosition({2024, 5, 1, 15, 0}, 47).Azimuth, 180);
}

}  // namespace

namespace {

TEST(Shading, FilteredGroundIsNotShadowedByTheFinerGroundItStandsFor)
{
    // Gentle hills under rough ground a few metres high, seen from far enough that the pixels meet
    // filtered levels: their smooth surface lies below the rough peaks round it, which must not
    // shadow it in dark specks (a pixel far darker than all four of its neighbours; the rough ground
    // has a few of its own).
    const int side = 1025;
    std::vector<float> heights(size_t(side) * side);
    uint32_t state = 12345;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            state = state * 1664525u + 1013904223u;
            heights[size_t(row) * side + column] = float(200 + 60 * std::sin(column * 0.01) * std::cos(row * 0.013) +
                                                         40.0 * double(state >> 8) / double(1 << 24));
        }
    const TGridView view{side, side, heights.data(), 0, 5125, 0, 5125, 140, 268};
    const THeightField field(view);
    TRenderSettings settings;
    settings.Samples = 1;
    const TFrameRenderer renderer(field, settings);
    TWorkerPool pool(4);
    TFrameImage image;
    renderer.Render(TPinholeCamera({-2500, 2000, 2500}, {2600, 200, 2600}, 60, 320, 180), false, pool, image);
    int specks = 0, ground = 0;
    for (int row = 1; row + 1 < image.Height; ++row)
        for (int column = 1; column + 1 < image.Width; ++column) {
            const auto at = [&](int x, int y) { return Brightness(image.Argb[size_t(y) * image.Width + x]); };
            const double here = at(column, row);
            ground += here < 600;
            specks += here + 90 < std::min(std::min(at(column - 1, row), at(column + 1, row)),
                                           std::min(at(column, row - 1), at(column, row + 1)));
        }
    EXPECT_GT(ground, 20000) << "the frame looks at the ground";
    EXPECT_LT(specks, ground / 500) << "of " << ground << " ground pixels";
}

}  // namespace
