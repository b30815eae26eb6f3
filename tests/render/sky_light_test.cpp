// The light of the frames measured on them: the sky's occlusion darkening a valley's floor, the blue
// of the sky's light in shade, the sun's colour by its height, and the horizon of a curved earth.
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "cone_terrain.h"
#include "render/frame_renderer.h"

namespace {

struct TChannels {
    double Red = 0, Green = 0, Blue = 0;
    double Sum() const { return Red + Green + Blue; }
};

TChannels ChannelsOf(uint32_t argb)
{
    return {double((argb >> 16) & 0xff), double((argb >> 8) & 0xff), double(argb & 0xff)};
}

// A frame of `field` seen from `camera` with `settings`, and the pixel where a world point appears.
struct TFrame {
    TFrameImage Image;
    const TPinholeCamera& Camera;

    TFrame(const THeightField& field, const TPinholeCamera& camera, const TRenderSettings& settings) : Camera(camera)
    {
        TWorkerPool pool(2);
        TFrameRenderer(field, settings).Render(camera, false, pool, Image);
    }
    TChannels At(const TVector3& point) const
    {
        double column = 0, row = 0;
        EXPECT_TRUE(Camera.Project(point, column, row));
        return ChannelsOf(Image.Argb[size_t(row) * size_t(Image.Width) + size_t(column)]);
    }
};

TRenderSettings Plain()
{
    TRenderSettings settings;
    settings.Colours = TGroundColours::Grey;
    settings.Haze = 0;
    settings.Samples = 1;
    return settings;
}

// A valley along Z cut into a plateau: a flat floor 40 m wide, walls rising 300 m at 75 degrees, the
// plateau beyond; 10 m cells.
struct TValley {
    static constexpr int Columns = 121, Rows = 121;
    static constexpr double Cell = 10, Centre = 605, Floor = 100, Rim = 400;
    std::vector<float> Heights;
    TGridView View;

    TValley() : Heights(size_t(Columns) * Rows)
    {
        const double rise = std::tan(75 * std::numbers::pi / 180);
        for (int row = 0; row < Rows; ++row)
            for (int column = 0; column < Columns; ++column) {
                const double across = std::abs((column + 0.5) * Cell - Centre);
                Heights[size_t(row) * Columns + column] = float(std::clamp(Floor + (across - 20) * rise, Floor, Rim));
            }
        View = {Columns, Rows, Heights.data(), 0, Columns * Cell, 0, Rows * Cell, Floor, Rim};
    }
};

}  // namespace

TEST(SkyLight, OcclusionDarkensAValleysFloorUnderAnOverheadSun)
{
    const TValley valley;
    const THeightField field(valley.View);
    const TPinholeCamera camera({TValley::Centre, 5000, TValley::Centre}, {TValley::Centre, 0, TValley::Centre - 1e-3},
                                30, 300, 300);
    TRenderSettings settings = Plain();
    settings.SunAltitude = 90;
    settings.Shadows = false;
    for (const TSkyLook sky : {TSkyLook::Clear, TSkyLook::Flat}) {
        settings.Sky = sky;
        for (const bool occlusion : {true, false}) {
            settings.Occlusion = occlusion;
            const TFrame frame(field, camera, settings);
            // Along the floor's middle, and on the plateau 150 m beyond each wall's top.
            double floor = 0, rims = 0;
            for (const double z : {450.0, 605.0, 760.0}) {
                floor += frame.At({TValley::Centre, TValley::Floor, z}).Sum();
                rims += frame.At({TValley::Centre - 250, TValley::Rim, z}).Sum() +
                        frame.At({TValley::Centre + 250, TValley::Rim, z}).Sum();
            }
            const double ratio = floor / (rims / 2);
            if (occlusion)
                EXPECT_LE(ratio, 0.85) << "sky " << int(sky);
            else
                EXPECT_NEAR(ratio, 1, 0.01) << "sky " << int(sky);
        }
    }
}

TEST(SkyLight, ShadeIsBluerThanSunlitGroundAndALowSunRedderThanAHighOne)
{
    const TConeTerrain cone;
    const THeightField field(cone.View);
    const TPinholeCamera camera({TConeTerrain::PeakX, 6000, TConeTerrain::PeakZ},
                                {TConeTerrain::PeakX, 0, TConeTerrain::PeakZ - 1e-3}, 30, 200, 200);
    const double p = TConeTerrain::PeakX, q = TConeTerrain::PeakZ, plain = TConeTerrain::Plain;
    const auto blueOverRed = [](const TChannels& c) { return c.Blue / c.Red; };
    // A sun in the east: the plain west of the cone lies in its shadow, the plain east of it in sun.
    TRenderSettings settings = Plain();
    settings.SunAzimuth = 90;
    for (const double altitude : {5.0, 15.0, 30.0}) {
        settings.SunAltitude = altitude;
        const TFrame frame(field, camera, settings);
        const TChannels shaded = frame.At({p - 700, plain, q}), lit = frame.At({p + 800, plain, q});
        EXPECT_LT(shaded.Sum(), lit.Sum()) << altitude;
        EXPECT_GT(blueOverRed(shaded), blueOverRed(lit) * 1.05) << altitude;
    }
    // Level ground in the sun, the sun 5 and 60 degrees up.
    double redOverBlue[2] = {};
    for (int k = 0; k < 2; ++k) {
        settings.SunAltitude = k == 0 ? 5 : 60;
        const TChannels lit = TFrame(field, camera, settings).At({p + 800, plain, q});
        redOverBlue[k] = lit.Red / lit.Blue;
    }
    EXPECT_GT(redOverBlue[0], redOverBlue[1] * 1.3);
}

TEST(SkyLight, ACurvedEarthLowersTheHorizonOfAPlaneAndOfWater)
{
    // A plane 40 km long along X of 100 m cells, or water at 0 over ground 50 m below it; a camera
    // over the west end looks level east through a narrow lens, so that the earth's fall spans pixels.
    constexpr int Columns = 400, Rows = 20;
    constexpr double Radius = 6371000 / (1 - 0.13), Fov = 4, Start = 50;
    constexpr int Width = 200, Height = 400;
    const double focal = (Width / 2.0) / std::tan(Fov * std::numbers::pi / 360);
    const double edge = Columns * 100.0 - Start;
    for (const bool water : {false, true}) {
        const std::vector<float> heights(size_t(Columns) * Rows, water ? -50.0f : 0.0f);
        const TGridView view{Columns, Rows,         heights.data(), 0,         Columns * 100.0,
                             0,       Rows * 100.0, heights[0],     heights[0]};
        const THeightField field(view);
        // 20 m up, the curved earth's horizon lies 16.5 km off, on the plane, sqrt(2 h / R) below the
        // level look; 2 km up, it lies beyond the plane, whose edge then falls by D / 2R more than the
        // flat plane's h / D.
        for (const double eye : {20.0, 2000.0}) {
            const TPinholeCamera camera({Start, eye, 1000}, {Start + 1000, eye, 1000}, Fov, Width, Height);
            const auto horizonRow = [&](double radius) {
                TRenderSettings settings = Plain();
                settings.EarthRadius = radius;
                settings.Water = water;
                const TFrameRenderer renderer(field, settings);
                for (int row = 0; row < Height; ++row) {
                    uint16_t depth = 0;
                    renderer.Shade(camera, Width / 2, row, &depth);
                    if (depth != 0) return row;
                }
                return Height;
            };
            // The first row whose centre lies below the horizon.
            const auto expectedRow = [&](double tangent) {
                return int(std::ceil(Height / 2.0 + focal * tangent - 0.5));
            };
            const double flat = eye / edge;
            const double curved =
                std::sqrt(2 * eye * Radius) < edge ? std::sqrt(2 * eye / Radius) : eye / edge + edge / (2 * Radius);
            EXPECT_EQ(horizonRow(0), expectedRow(flat)) << eye << (water ? " over water" : "");
            EXPECT_EQ(horizonRow(Radius), expectedRow(curved)) << eye << (water ? " over water" : "");
            EXPECT_GE(expectedRow(curved) - expectedRow(flat), 5) << eye;
        }
    }
}
