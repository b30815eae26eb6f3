// The panorama: the camera turns on the spot above the first control point.
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "dialog/path_colours.h"
#include "dialog/path_model_fixture.h"

namespace {

using Figure = RecordingCanvas::Figure;

// Point 1 at pixel (100.5, 61.5): world (-500 + 100.5 * 6.25, 200 + 61.5 * 6.25) = (128.125, 584.375),
// over cell (Round(5.025), Round(3.075)) = (5, 3) of the flat terrain.
struct PanoramaFixture : PathModelFixture {
    static constexpr double CameraWX = 128.125, CameraWZ = 584.375;
    PanoramaFixture() : PathModelFixture(TestTerrain::Flat(16, 8, 100.0f))
    {
        Terrain.Info.WorldMinX = WorldMinX;
        Terrain.Info.WorldMaxX = WorldMaxX;
        Terrain.Info.WorldMinZ = WorldMinZ;
        Terrain.Info.WorldMaxZ = WorldMaxZ;
        TerrainChanged();
        EXPECT_TRUE(Model.FormCreate());
        SetPath(ptOutPanorama, {{100.5f, 9.0f, 61.5f}}, {{30.0f, 9.0f, 40.0f}});
        Controls.Height = 500;
        Before = FillFramesByAFlight();
    }
    std::vector<TScriptFrame> Before;  // the frames before the panorama
};

TEST(Panorama, FramesByHand)
{
    PanoramaFixture f;
    f.Model.GeneratePath();
    ASSERT_EQ(f.Model.LastFrame(), 121);
    const struct {
        int Frame;
        double TargetX, TargetZ;  // camera + (50 sin a, 50 cos a), a = i * 3 degrees
    } cases[] = {
        {0, 128.125, 634.375},
        {30, 178.125, 584.375},
        {60, 128.125, 534.375},
        {90, 78.125, 584.375},
        {120, 128.125, 634.375},
        {1, 128.125 + 2.616797812, 584.375 + 49.931476737},
        {121, 128.125 + 2.616797812, 584.375 + 49.931476737},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Frame);
        const TScriptFrame& fr = f.Model.Frames()[c.Frame];
        EXPECT_NEAR(fr.TargetX, c.TargetX, 1e-4);
        EXPECT_NEAR(fr.TargetZ, c.TargetZ, 1e-4);
        EXPECT_EQ(fr.CameraX, 128.125f);
        EXPECT_EQ(fr.CameraZ, 584.375f);
        // Terrain 100 under the point, plus twice the Height value.
        EXPECT_EQ(fr.CameraY, 1100.0f);
        EXPECT_EQ(fr.TargetY, -1.0f);
    }
}

TEST(Panorama, EveryFrameToTheLastDigit)
{
    // At world (0, 0) the target offsets stand alone, down to the 1e-14 that sin and cos leave at
    // the axes: the angle must be formed as (i * 2 pi) / 120.
    const struct {
        TPathPoint Point;
        double WX, WZ;
        float CameraY;
    } cases[] = {
        {{100.5f, 9.0f, 61.5f}, 128.125, 584.375, 1100.0f},
        {{80.0f, 9.0f, -32.0f}, 0.0, 0.0, 1000.0f},  // above the view: no cell, terrain 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.WX);
        PanoramaFixture f;
        f.SetPath(ptOutPanorama, {c.Point}, {{30.0f, 9.0f, 40.0f}});
        f.Model.GeneratePath();
        ASSERT_EQ(f.Model.LastFrame(), 121);
        for (int i = 0; i <= 121; ++i) {
            const double a = (i * 2 * std::numbers::pi) / 120;
            const TScriptFrame& fr = f.Model.Frames()[i];
            ASSERT_EQ(fr.CameraX, static_cast<float>(c.WX)) << i;
            ASSERT_EQ(fr.CameraY, c.CameraY) << i;
            ASSERT_EQ(fr.CameraZ, static_cast<float>(c.WZ)) << i;
            ASSERT_EQ(fr.TargetX, static_cast<float>(c.WX + 50 * std::sin(a))) << i;
            ASSERT_EQ(fr.TargetY, -1.0f) << i;
            ASSERT_EQ(fr.TargetZ, static_cast<float>(c.WZ + 50 * std::cos(a))) << i;
        }
        // The frames after the panorama keep what was there.
        for (int i = 122; i < FrameCapacity; ++i) ASSERT_TRUE(SameFrame(f.Model.Frames()[i], f.Before[i])) << i;
    }
}

TEST(Panorama, CircleSaveAndPen)
{
    PanoramaFixture f;
    f.Controls.Speed = "Very Fast";  // no effect on a panorama
    f.Controls.MinHeight = 9999;     // nor this
    f.Model.GeneratePath();
    EXPECT_EQ(f.Model.LastFrame(), 121);
    EXPECT_EQ(f.Model.Frames()[5].CameraY, 1100.0f);
    // Corners (150.5, 111.5) and (50.5, 11.5), halves to even.
    ASSERT_EQ(f.Canvas.Figures.size(), 1u);
    const Figure& circle = f.Canvas.Figures[0];
    EXPECT_EQ(circle.What, Figure::Ellipse);
    EXPECT_EQ(circle.X0, 150);
    EXPECT_EQ(circle.Y0, 112);
    EXPECT_EQ(circle.X1, 50);
    EXPECT_EQ(circle.Y1, 12);
    EXPECT_TRUE(circle.Colour == PanoramaColour);
    EXPECT_EQ(circle.Width, 2);
    EXPECT_EQ(f.Canvas.Width, 1);
    EXPECT_TRUE(f.Controls.Save);
    EXPECT_EQ(f.Controls.Repaints, 1);
}

TEST(Panorama, HeightsOfEveryPointAreRefreshed)
{
    // On a ramp (cell value 0.5 + column + 100 * row) each point gets the terrain under its control
    // point plus Height; only the first places the panorama.
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    f.SetPath(ptOutPanorama, {{40, 1, 20}, {100, 2, 60}, {300, 3, 140}}, {{0, 7, 0}, {0, 8, 0}, {0, 9, 0}});
    f.Controls.Height = 250;
    f.Model.GeneratePath();
    const float expected[] = {0.0f, 250 + 102.5f, 250 + 305.5f, 250 + 715.5f};  // cells (2,1), (5,3), (15,7)
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(f.Model.ControlPoints()[i].Y, expected[i]) << i;
        EXPECT_EQ(f.Model.ViewPoints()[i].Y, expected[i]) << i;
    }
    EXPECT_EQ(f.Model.Frames()[0].CameraX, static_cast<float>(PathModelFixture::WorldX(40)));
    EXPECT_EQ(f.Model.Frames()[0].CameraZ, static_cast<float>(PathModelFixture::WorldZ(20)));
    EXPECT_EQ(f.Model.Frames()[121].CameraY, 250 + 250 + 102.5f);
}

TEST(Panorama, NoPointTurnsAboutTheStoredFirstEntry)
{
    PanoramaFixture f;
    f.SetPairHeights(1, 700.0f, 650.0f);
    f.Model.ResetPathClick();  // no pair in use; the stored entries stay
    ASSERT_EQ(f.Model.PointCount(), 0);
    f.Model.GeneratePath();
    EXPECT_EQ(f.Model.LastFrame(), 121);
    EXPECT_EQ(f.Model.ControlPoints()[1].Y, 700.0f);
    EXPECT_EQ(f.Model.ViewPoints()[1].Y, 650.0f);
    EXPECT_EQ(f.Model.Frames()[0].CameraX, 128.125f);
    EXPECT_EQ(f.Model.Frames()[121].CameraY, 1200.0f);
}

TEST(Panorama, InPanoramaChangesNothing)
{
    PanoramaFixture f;
    f.SetPath(ptInPanorama, {{100.5f, 9.0f, 61.5f}}, {{30.0f, 9.0f, 40.0f}});
    const int32_t lastBefore = f.Model.LastFrame();
    f.Model.GeneratePath();
    EXPECT_EQ(f.Model.LastFrame(), lastBefore);
    EXPECT_TRUE(f.Canvas.Figures.empty());
    EXPECT_EQ(f.Model.ControlPoints()[1].Y, 9.0f);
    for (int i = 0; i < FrameCapacity; ++i) ASSERT_TRUE(SameFrame(f.Model.Frames()[i], f.Before[i])) << i;
    EXPECT_TRUE(f.Controls.Save);
    EXPECT_EQ(f.Controls.Repaints, 1);
}

}  // namespace
