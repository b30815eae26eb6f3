// Creation, Reset, the path-type selectors and the two height rules of the path model.
#include <gtest/gtest.h>

#include <limits>

#include "dialog/path_model_fixture.h"
#include "util/alloc_seam.h"

namespace {

TEST(PathModel, FreshDialog)
{
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    const TPathModel& m = f.Model;
    EXPECT_TRUE(f.Prompts.Messages.empty());
    ASSERT_NE(m.FFrames, nullptr);
    EXPECT_EQ(m.FPointCount, 0);
    EXPECT_EQ(m.FSelected, 0);
    EXPECT_EQ(m.FLastFrame, 0);
    EXPECT_EQ(m.FPathType, ptFlight);
    EXPECT_EQ(m.FMaxPoints, 32);
    EXPECT_EQ(m.FMinPoints, 4);
    EXPECT_EQ(m.FProfileDist, -1.0);
    EXPECT_EQ(m.FProfileHeight, 0.0);
    EXPECT_EQ(m.FStepsPerSpan, 0);
    EXPECT_EQ(m.FGraphPoint, 0);
    EXPECT_FALSE(m.FMouseDown || m.FEditTarget || m.FDragCamera || m.FDragTarget || m.FPointMoved);
    EXPECT_FALSE(f.Controls.Generate);
    // A script saved before any generation holds zeros, not leftovers of the heap.
    const TScriptFrame zero{};
    for (int i = 0; i < FrameCapacity; ++i) ASSERT_TRUE(SameFrame(m.FFrames[i], zero)) << i;
}

TEST(PathModel, FrameBufferNotObtainable)
{
    struct HookGuard {
        ~HookGuard() { SetAllocationFailHook({}); }
    } guard;
    SetAllocationFailHook([](std::string_view what) { return what == "frames"; });

    PathModelFixture f;
    EXPECT_FALSE(f.Model.FormCreate());
    EXPECT_EQ(f.Model.FFrames, nullptr);
    ASSERT_EQ(f.Prompts.Messages.size(), 1u);
    EXPECT_EQ(f.Prompts.Messages[0].Text, "Cannot allocate memory for animation script");
    EXPECT_EQ(f.Prompts.Messages[0].Icon, TMessageIcon::Warning);
}

TEST(PathModel, ResetClearsThePathAndKeepsTheRest)
{
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    TPathModel& m = f.Model;
    for (int i = 1; i <= 7; ++i) {
        m.FControlPoints[i] = {10.0f * i, 300.0f + i, 5.0f * i};
        m.FViewPoints[i] = {11.0f * i, 400.0f + i, 6.0f * i};
    }
    m.FPointCount = 7;
    m.FSelected = 4;
    m.FLastFrame = 59;
    m.FPathType = ptInPanorama;
    m.FMaxPoints = 9;
    m.FMinPoints = 2;
    m.FStepsPerSpan = 30;
    m.FEditTarget = true;
    m.FPointMoved = true;
    m.FMouseDown = true;
    m.FDragCamera = true;
    m.FDragTarget = true;
    m.FGraphPoint = 3;
    m.FGraphPointX = 12.5;
    m.FProfileDist = 77.0;
    m.FProfileHeight = 88.0;
    f.FillFrames(3.25f);
    f.Controls.Generate = true;
    f.Controls.Save = true;
    f.Controls.Height = 321;
    f.Controls.MinHeight = 123;
    f.Controls.Speed = "Slow";
    for (int series = 1; series <= 3; ++series) f.Graph.AddPoint(series, 1.0, 2.0);

    // The repaint comes last: by then the path is empty.
    bool emptyAtRepaint = false;
    f.Controls.OnRepaint = [&] {
        emptyAtRepaint = m.FPointCount == 0 && m.FSelected == 0 && !f.Controls.Generate && m.FLastFrame == 0 &&
                         m.FProfileDist == -1.0 && f.Graph.Points(1).empty() && f.Graph.Points(2).empty() &&
                         f.Graph.Points(3).empty();
    };
    const std::vector<TScriptFrame> framesBefore = f.Frames();
    m.ResetPathClick();

    EXPECT_EQ(f.Controls.Repaints, 1);
    EXPECT_TRUE(emptyAtRepaint);
    // Everything else stays as it was.
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(m.FControlPoints[i].X, 10.0f * i);
        EXPECT_EQ(m.FControlPoints[i].Y, 300.0f + i);
        EXPECT_EQ(m.FViewPoints[i].Z, 6.0f * i);
    }
    EXPECT_EQ(m.FPathType, ptInPanorama);
    EXPECT_EQ(m.FMaxPoints, 9);
    EXPECT_EQ(m.FMinPoints, 2);
    EXPECT_EQ(m.FStepsPerSpan, 30);
    EXPECT_TRUE(m.FEditTarget && m.FPointMoved && m.FMouseDown && m.FDragCamera && m.FDragTarget);
    EXPECT_EQ(m.FGraphPoint, 3);
    EXPECT_EQ(m.FGraphPointX, 12.5);
    EXPECT_EQ(m.FProfileHeight, 88.0);
    EXPECT_TRUE(f.Controls.Save);
    EXPECT_EQ(f.Controls.Height, 321);
    EXPECT_EQ(f.Controls.MinHeight, 123);
    EXPECT_EQ(f.Controls.Speed, "Slow");
    const std::vector<TScriptFrame> framesAfter = f.Frames();
    for (int i = 0; i < FrameCapacity; ++i) ASSERT_TRUE(SameFrame(framesAfter[i], framesBefore[i])) << i;
}

TEST(PathModel, PathTypeSelectorsSetLimitsAndReset)
{
    const struct {
        void (TPathModel::*Select)();
        int32_t Type, MinPoints, MaxPoints;
    } cases[] = {
        {&TPathModel::FlightRadioClick, ptFlight, 4, 32},
        {&TPathModel::PanoramaRadioClick, ptOutPanorama, 1, 1},
    };
    for (const auto& c : cases) {
        PathModelFixture f;
        ASSERT_TRUE(f.Model.FormCreate());
        f.Model.FPathType = ptInPanorama;
        f.Model.FMinPoints = 7;
        f.Model.FMaxPoints = 8;
        f.Model.FPointCount = 5;
        f.Model.FSelected = 2;
        f.Controls.Generate = true;
        (f.Model.*c.Select)();
        EXPECT_EQ(f.Model.FPathType, c.Type);
        EXPECT_EQ(f.Model.FMinPoints, c.MinPoints);
        EXPECT_EQ(f.Model.FMaxPoints, c.MaxPoints);
        EXPECT_EQ(f.Model.FPointCount, 0);
        EXPECT_EQ(f.Model.FSelected, 0);
        EXPECT_FALSE(f.Controls.Generate);
        EXPECT_EQ(f.Controls.Repaints, 1);
    }
}

// Cell (column, row) of the fixture's terrain holds 0.5 + column + 100 * row, 20 pixels a cell.
TEST(PathModel, SetPointHeightsTakesTheTerrainUnderTheControlPoint)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* What;
        TPathPoint Camera;
        int Height;
        float Expected;
    } cases[] = {
        {"cell (12, 1)", {240, 9, 20}, 500, 612.5f},
        {"no Height above the surface", {240, 9, 20}, 0, 112.5f},
        {"right edge wraps to cell (0, 2)", {330, 9, 20}, 500, 700.5f},
        {"outside the grid", {330, 9, 165}, 500, 500.0f},
        {"left of the view, first row", {-20, 9, 0}, 250, 250.0f},
        {"not a number from a script", {NaN, 9, 20}, 500, 500.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        PathModelFixture f;
        ASSERT_TRUE(f.Model.FormCreate());
        f.Controls.Height = c.Height;
        f.Model.FControlPoints[3] = c.Camera;
        // The view point lies over cell (0, 7), elevation 700.5: it plays no part.
        f.Model.FViewPoints[3] = {0, 9, 140};
        f.Model.SetPointHeights(3);
        EXPECT_EQ(f.Model.FControlPoints[3].Y, c.Expected);
        EXPECT_EQ(f.Model.FViewPoints[3].Y, c.Expected);
        EXPECT_EQ(f.Model.FViewPoints[3].X, 0.0f);
        EXPECT_EQ(f.Model.FViewPoints[3].Z, 140.0f);
    }
}

TEST(PathModel, TerrainLookups)
{
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    f.Model.FControlPoints[1] = {240, 0, 20};
    f.Model.FControlPoints[32] = {0, 0, 140};
    EXPECT_EQ(f.Model.TerrainHeightAt(240, 20), 112.5);
    EXPECT_EQ(f.Model.TerrainHeightAt(9, 11), 100.5);  // column Round(0.45) = 0, row Round(0.55) = 1
    EXPECT_EQ(f.Model.TerrainHeightAt(0, 160), 0.0);   // index 128 = Width x Depth
    EXPECT_EQ(f.Model.TerrainHeightUnder(1), 112.5);
    EXPECT_EQ(f.Model.TerrainHeightUnder(32), 700.5);
}

TEST(PathModel, SetPanoramaCameraHeight)
{
    const struct {
        int32_t LastFrame;
        int LastWritten;  // -1: none
    } cases[] = {{5, 5}, {0, 0}, {-1, -1}, {720, 720}, {900, 720}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.LastFrame);
        PathModelFixture f;
        ASSERT_TRUE(f.Model.FormCreate());
        f.FillFrames(7.0f);
        f.Controls.Height = 500;
        f.Model.FControlPoints[1].Y = 600.25f;
        f.Model.FLastFrame = c.LastFrame;
        f.Model.SetPanoramaCameraHeight();
        for (int k = 0; k < FrameCapacity; ++k) {
            const TScriptFrame& fr = f.Model.FFrames[k];
            ASSERT_EQ(fr.CameraY, k <= c.LastWritten ? 1100.25f : 7.0f) << k;
            ASSERT_TRUE(fr.CameraX == 7.0f && fr.CameraZ == 7.0f && fr.TargetX == 7.0f && fr.TargetY == 7.0f &&
                        fr.TargetZ == 7.0f)
                << k;
        }
    }
}

}  // namespace
