// The rendered view's geometry on a cone on a plain: where the peak, its skyline and the plain's edge
// appear, the depth pass, a camera under the ground, and the same bytes on any number of threads.
#include "render/frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "cone_terrain.h"
#include "grid/height_ramp.h"

namespace {

constexpr int Width = 640, Height = 360;
constexpr double Fov = 60.0;

struct TRendered {
    TConeTerrain Cone;
    THeightField Field{Cone.View};
    TFrameRenderer Renderer{Field};
    TWorkerPool Pool;

    TFrameImage Render(const TPinholeCamera& camera, bool depth = false)
    {
        TFrameImage image;
        Renderer.Render(camera, depth, Pool, image);
        return image;
    }

    // The first row from the top of `column` whose ray meets the ground (the sky's colour depends on
    // the row only, the ground's never equals it exactly there), or Height when none does.
    int SkylineRow(const TPinholeCamera& camera, const TFrameImage& image, int column) const
    {
        for (int row = 0; row < image.Height; ++row) {
            uint16_t depth = 0;
            Renderer.Shade(camera, column, row, &depth);
            if (depth != 0) return row;
        }
        return image.Height;
    }
};

// Pixels per unit of image-plane offset at unit distance.
double Focal(int width)
{
    return (width * 0.5) / std::tan(Fov * std::numbers::pi / 360.0);
}

TEST(FrameRenderer, PeakLookedAtAppearsAtTheHorizontalCentre)
{
    TRendered r;
    // Several bearings, the camera below the top so that the peak's tip is the top of its silhouette.
    for (const double bearing : {0.0, 0.7, 2.1, 4.0}) {
        const TVector3 position{TConeTerrain::PeakX + 1800 * std::sin(bearing), 350,
                                TConeTerrain::PeakZ + 1800 * std::cos(bearing)};
        const TPinholeCamera camera(position, {TConeTerrain::PeakX, TConeTerrain::Peak, TConeTerrain::PeakZ}, Fov,
                                    Width, Height);
        const TFrameImage image = r.Render(camera);
        int top = Height, first = -1, last = -1;
        for (int column = 0; column < Width; ++column) {
            const int row = r.SkylineRow(camera, image, column);
            if (row < top) {
                top = row;
                first = last = column;
            } else if (row == top) {
                last = column;
            }
        }
        ASSERT_GE(first, 0) << bearing;
        EXPECT_NEAR((first + last + 1) / 2.0, Width / 2.0, 1.0) << "bearing " << bearing;
        EXPECT_NEAR(top, Height / 2, 1) << "bearing " << bearing;
    }
}

TEST(FrameRenderer, PeakSkylineFollowsThePinholeProjection)
{
    TRendered r;
    // A level camera: each image column is then a vertical plane through the camera.
    const TVector3 position{TConeTerrain::PeakX - 2200, 250, TConeTerrain::PeakZ + 300};
    const TPinholeCamera camera(position, {TConeTerrain::PeakX, 250, TConeTerrain::PeakZ + 300}, Fov, Width, Height);
    const TFrameImage image = r.Render(camera);
    const double focal = Focal(Width);
    int compared = 0;
    for (int column = 0; column < Width; ++column) {
        // The highest image point of the cone in this column's plane: the ground sampled every 0.25 m
        // of forward distance along the plane, projected.
        const double x = (column + 0.5 - Width * 0.5) / focal;
        double best = Height;
        for (double forward = 1; forward < 4000; forward += 0.25) {
            const double wx = position.X + forward, wz = position.Z + x * forward;
            if (wx > TConeTerrain::Cells * TConeTerrain::CellSize || wz < 0 ||
                wz > TConeTerrain::Cells * TConeTerrain::CellSize)
                break;
            const double ground = TConeTerrain::HeightAt(wx, wz);
            if (ground <= TConeTerrain::Plain) continue;
            best = std::min(best, Height * 0.5 - (ground - position.Y) / forward * focal);
        }
        if (best > Height * 0.5 - 3) continue;  // the cone does not rise above the level of the plain's edge here
        ++compared;
        const int row = r.SkylineRow(camera, image, column);
        // The first ground pixel is the first whose centre lies at or below the skyline.
        EXPECT_NEAR(row, std::ceil(best - 0.5), 1.0) << "column " << column;
    }
    EXPECT_GT(compared, 60);
}

TEST(FrameRenderer, PlainsEdgeLookingAlongXAppearsWhereProjected)
{
    TRendered r;
    // From above the plain near the west edge, looking east along +X, level, north of the peak so that
    // the middle of the view sees only plain. The plain ends at the east edge, X = 2005.
    for (const double above : {20.0, 200.0, 400.0}) {
        const TVector3 position{2.5, TConeTerrain::Plain + above, 200};
        const TPinholeCamera camera(position, {1000, position.Y, 200}, Fov, Width, Height);
        const TFrameImage image = r.Render(camera);
        const double edge =
            Height * 0.5 + above / (TConeTerrain::Cells * TConeTerrain::CellSize - position.X) * Focal(Width);
        for (const int column : {300, 320, 340})
            EXPECT_NEAR(r.SkylineRow(camera, image, column), std::ceil(edge - 0.5), 1.0)
                << above << " column " << column;
    }
}

TEST(FrameRenderer, DepthAtTheCentreIsTheDistanceToTheSlope)
{
    TRendered r;
    // An odd size, so that the centre pixel's ray is the camera's axis.
    const int width = 641, height = 361;
    for (const double bearing : {0.3, 1.9, 3.5, 5.5}) {
        const TVector3 position{TConeTerrain::PeakX + 1500 * std::sin(bearing), 700,
                                TConeTerrain::PeakZ + 1500 * std::cos(bearing)};
        const TVector3 target{TConeTerrain::PeakX + 250 * std::sin(bearing), 350,
                              TConeTerrain::PeakZ + 250 * std::cos(bearing)};
        const TPinholeCamera camera(position, target, Fov, width, height);
        TFrameImage image = r.Render(camera, true);
        // Along the axis by bisection on the ideal cone.
        const TVector3 axis = camera.Forward();
        double above = 0, below = 3000;
        for (int step = 0; step < 60; ++step) {
            const double t = (above + below) / 2;
            const bool under =
                position.Y + t * axis.Y <= TConeTerrain::HeightAt(position.X + t * axis.X, position.Z + t * axis.Z);
            (under ? below : above) = t;
        }
        const double depth = image.Depth[size_t(height / 2) * width + width / 2];
        EXPECT_NEAR(depth, below, below * 0.01) << "bearing " << bearing;
    }
}

// One ray a pixel is the geometry of a single ray through each pixel's centre: the depth pass and
// which pixels see sky are exactly those of a cast through the centre.
TEST(FrameRenderer, OneSampleDepthIsZeroForSkyAndTheRoundedDistanceElsewhere)
{
    TRendered r;
    TRenderSettings settings;
    settings.Samples = 1;
    const TFrameRenderer renderer(r.Field, settings);
    const TPinholeCamera camera({-300, 800, 1000}, {1000, 500, 1000}, Fov, 64, 36);
    TFrameImage image;
    renderer.Render(camera, true, r.Pool, image);
    ASSERT_EQ(image.Depth.size(), image.Argb.size());
    int sky = 0;
    for (int row = 0; row < image.Height; ++row)
        for (int column = 0; column < image.Width; ++column) {
            const TVector3 direction = camera.RayThrough(column, row);
            const TGroundHit hit = r.Field.Cast(camera.Position(), direction, INFINITY, camera.PixelSpread());
            const uint16_t depth = image.Depth[size_t(row) * image.Width + column];
            if (!hit.Hit) {
                ++sky;
                EXPECT_EQ(depth, 0);
                // The sky's gradient, dithered by at most one level.
                const uint32_t expected = r.Renderer.SkyColour(direction);
                const uint32_t seen = image.Argb[size_t(row) * image.Width + column];
                for (const int shift : {0, 8, 16})
                    EXPECT_NEAR(int((seen >> shift) & 0xff), int((expected >> shift) & 0xff), 1);
            } else {
                EXPECT_EQ(depth, std::lround(hit.Distance));
            }
        }
    EXPECT_GT(sky, 0);
    EXPECT_LT(sky, image.Width * image.Height);
}

// Over rough ground seen at a grazing angle, where each quarter of a tile clears a different
// distance, every pixel's depth is that of its own ray cast from its origin: no ray starts its walk
// past where it meets the ground (the image's last tiles are cut by its edges).
TEST(FrameRenderer, EveryPixelOverRoughGroundMeetsItWhereItsOwnRayDoes)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> height(0, 80);
    std::vector<float> heights(size_t(96) * 96);
    for (float& h : heights) h = height(random);
    for (int spike = 0; spike < 40; ++spike) heights[random() % heights.size()] = 300;
    const TGridView view{96, 96, heights.data(), 0, 960, 0, 960, 0, 300};
    const THeightField field(view);
    TRenderSettings settings;
    settings.Samples = 1;
    const TFrameRenderer renderer(field, settings);
    TWorkerPool pool;
    int ground = 0;
    for (const auto& [position, target] : {std::pair{TVector3{20, 160, 30}, TVector3{900, 40, 800}},
                                           std::pair{TVector3{940, 320, 500}, TVector3{100, 0, 450}}}) {
        const TPinholeCamera camera(position, target, Fov, 164, 92);
        TFrameImage image;
        renderer.Render(camera, true, pool, image);
        for (int row = 0; row < image.Height; ++row)
            for (int column = 0; column < image.Width; ++column) {
                const TGroundHit hit =
                    field.Cast(camera.Position(), camera.RayThrough(column, row), INFINITY, camera.PixelSpread());
                ground += hit.Hit;
                ASSERT_EQ(image.Depth[size_t(row) * image.Width + column], hit.Hit ? std::lround(hit.Distance) : 0)
                    << "pixel " << column << ", " << row;
            }
    }
    EXPECT_GT(ground, 164 * 92);
}

TEST(FrameRenderer, CameraUnderTheGroundSeesGroundColourEverywhere)
{
    TRendered r;
    struct TCase {
        const char* Name;
        TVector3 Position;
        TVector3 Target;
    };
    const TCase cases[] = {
        {"inside the peak, looking up",
         {TConeTerrain::PeakX, 400, TConeTerrain::PeakZ},
         {TConeTerrain::PeakX + 10, 900, TConeTerrain::PeakZ}},
        {"under the plain, looking level", {300, 50, 300}, {900, 50, 300}},
        {"under the plain, looking at the sky", {300, 99, 1700}, {300, 2000, 1701}},
    };
    for (const TCase& c : cases) {
        const TPinholeCamera camera(c.Position, c.Target, Fov, 160, 90);
        const TFrameImage image = r.Render(camera, true);
        const double ground = TConeTerrain::HeightAt(c.Position.X, c.Position.Z);
        const TRgb expected = RampColour(int32_t(std::nearbyint(ground)), 100, 600);
        const uint32_t argb =
            0xff000000u | (uint32_t(expected.Red) << 16) | (uint32_t(expected.Green) << 8) | expected.Blue;
        for (size_t i = 0; i < image.Argb.size(); ++i) {
            ASSERT_EQ(image.Argb[i], argb) << c.Name << " pixel " << i;
            ASSERT_EQ(image.Depth[i], 0) << c.Name << " pixel " << i;
        }
    }
}

TEST(FrameRenderer, SameBytesOnAnyNumberOfThreads)
{
    TConeTerrain cone;
    const THeightField field(cone.View);
    const TFrameRenderer renderer(field);
    const TPinholeCamera camera({-200, 900, 2300}, {1000, 300, 900}, Fov, 320, 180);
    TFrameImage reference;
    TWorkerPool single(1);
    renderer.Render(camera, true, single, reference);
    // An image used again, after another view and after a camera under the ground, keeps nothing of them.
    const TPinholeCamera other({2000, 700, -300}, {800, 200, 1200}, Fov, 320, 180);
    const TPinholeCamera buried({1000, -50, 1000}, {1000, -50, 0}, Fov, 320, 180);
    for (const int threads : {2, 7, 16}) {
        TWorkerPool pool(threads);
        TFrameImage image;
        for (const TPinholeCamera* before : {&other, &buried}) {
            renderer.Render(*before, true, pool, image);
            if (before == &buried) {
                EXPECT_EQ(std::count(image.FullySampled.begin(), image.FullySampled.end(), 0),
                          ptrdiff_t(image.FullySampled.size()));
            }
            renderer.Render(camera, true, pool, image);
            EXPECT_EQ(image.Argb, reference.Argb) << threads << " threads";
            EXPECT_EQ(image.Depth, reference.Depth) << threads << " threads";
            EXPECT_EQ(image.FullySampled, reference.FullySampled) << threads << " threads";
        }
    }
}

}  // namespace
