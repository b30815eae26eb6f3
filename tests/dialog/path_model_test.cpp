// Creation, Reset, the path-type selectors and the two height rules of the path model.
#include <algorithm>
#include <cmath>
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
    ASSERT_NE(m.Frames(), nullptr);
    EXPECT_EQ(m.PointCount(), 0);
    EXPECT_EQ(m.Selected(), 0);
    EXPECT_EQ(m.LastFrame(), 0);
    EXPECT_EQ(m.PathType(), ptFlight);
    EXPECT_EQ(m.MaxPoints(), 32);
    EXPECT_EQ(m.MinPoints(), 4);
    for (int series = 1; series <= 3; ++series) EXPECT_TRUE(f.Graph.Points(series).empty()) << series;
    EXPECT_FALSE(f.Controls.Generate);
    // A script saved before any generation holds zeros, not leftovers of the heap.
    const TScriptFrame zero{};
    for (int i = 0; i < FrameCapacity; ++i) ASSERT_TRUE(SameFrame(m.Frames()[i], zero)) << i;
}

TEST(PathModel, FrameBufferNotObtainable)
{
    // The hook outlives the test body unless it is removed. Doing that in a destructor covers an
    // early return from a failed ASSERT as well, so later tests can allocate again.
    struct HookGuard {
        ~HookGuard() { SetAllocationFailHook({}); }
    } guard;
    // Only the allocation named "frames" fails; others made by the fixture go through.
    SetAllocationFailHook([](std::string_view what) { return what == "frames"; });

    PathModelFixture f;
    EXPECT_FALSE(f.Model.FormCreate());
    EXPECT_EQ(f.Model.Frames(), nullptr);
    ASSERT_EQ(f.Prompts.Messages.size(), 1u);
    EXPECT_EQ(f.Prompts.Messages[0].Text, "Cannot allocate memory for animation script");
    EXPECT_EQ(f.Prompts.Messages[0].Icon, TMessageIcon::Warning);
}

TEST(PathModel, ResetClearsThePathAndKeepsTheRest)
{
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    TPathModel& m = f.Model;
    // Every part of the state away from its start, as a session gets it there: limits of 1 from the
    // panorama selector, then a loaded "InPanorama" path of 7 pairs, a flight's frames at "Moderate"
    // (30 frames a span), the profile, a camera press grabbing pair 4 and a target press on view
    // point 4 (neither released), and both chart drags begun on point 2.
    const std::vector<TScriptFrame> flightFrames = f.FillFramesByAFlight();
    m.PanoramaRadioClick();
    std::vector<TPathPoint> camera, view;
    for (int i = 1; i <= 7; ++i) {
        camera.push_back({10.0f * i, 300.0f + i, 5.0f * i});
        view.push_back({11.0f * i, 400.0f + i, 6.0f * i});
    }
    f.SetPath(ptInPanorama, camera, view);
    f.Controls.Speed = "Moderate";
    m.GenerateFlight();
    f.Graph.SetSize(513, 121);
    m.RebuildProfile(true);
    m.PathBoxMouseDown(TMouseButton::Left, TShiftState{.Left = true}, 40, 20);
    m.PathBoxMouseDown(TMouseButton::Right, TShiftState{.Right = true}, 44, 24);
    const double point2X = f.Graph.Points(2).at(1).X;
    const int column2 = static_cast<int>(std::lround(f.Graph.ColumnOfX(point2X)));
    m.FlightGraphMouseDown(TMouseButton::Left, column2, 10);
    m.FlightGraphMouseDown(TMouseButton::Right, column2, 10);
    ASSERT_EQ(m.Selected(), 4);
    ASSERT_EQ(m.LastFrame(), 4 * 30 - 1);
    ASSERT_FALSE(SameFrame(m.Frames()[0], flightFrames[0]));
    const std::vector<TPathPoint> controlBefore = f.ControlList(), viewBefore = f.ViewList();
    f.Controls.Repaints = 0;  // the panorama selector's Reset repainted
    f.Controls.Generate = true;
    f.Controls.Save = true;
    f.Controls.Height = 321;
    f.Controls.MinHeight = 123;
    f.Controls.Speed = "Slow";
    for (int series = 1; series <= 3; ++series) f.Graph.AddPoint(series, 1.0, 2.0);

    // The repaint comes last: by then the path is empty.
    bool emptyAtRepaint = false;
    f.Controls.OnRepaint = [&] {
        emptyAtRepaint = m.PointCount() == 0 && m.Selected() == 0 && !f.Controls.Generate && m.LastFrame() == 0 &&
                         f.Graph.Points(1).empty() && f.Graph.Points(2).empty() && f.Graph.Points(3).empty();
    };
    const std::vector<TScriptFrame> framesBefore = f.Frames();
    m.ResetPathClick();

    EXPECT_EQ(f.Controls.Repaints, 1);
    EXPECT_TRUE(emptyAtRepaint);
    // Everything else stays as it was.
    const std::vector<TPathPoint> controlAfter = f.ControlList(), viewAfter = f.ViewList();
    for (int i = 0; i < MaxPathPoints; ++i) {
        EXPECT_TRUE(SamePoint(controlAfter[i], controlBefore[i])) << i + 1;
        EXPECT_TRUE(SamePoint(viewAfter[i], viewBefore[i])) << i + 1;
    }
    EXPECT_EQ(m.ControlPoints()[7].X, 70.0f);
    EXPECT_EQ(m.PathType(), ptInPanorama);
    EXPECT_EQ(m.MaxPoints(), 1);
    EXPECT_EQ(m.MinPoints(), 1);
    EXPECT_TRUE(f.Controls.Save);
    EXPECT_EQ(f.Controls.Height, 321);
    EXPECT_EQ(f.Controls.MinHeight, 123);
    EXPECT_EQ(f.Controls.Speed, "Slow");
    const std::vector<TScriptFrame> framesAfter = f.Frames();
    for (int i = 0; i < FrameCapacity; ++i) ASSERT_TRUE(SameFrame(framesAfter[i], framesBefore[i])) << i;

    // The profile's pending height went with the path: the first point of the next path shows none.
    f.SetCount(1);
    m.RebuildProfile(false);
    EXPECT_TRUE(f.Graph.Points(2).empty());
    // The chart drag begun before the Reset is still under way: a move carries pair 2's camera height.
    m.FlightGraphMouseMove(column2, 30);
    const float dragged = static_cast<float>(std::nearbyint(f.Graph.ValueOfRow(30)));
    EXPECT_EQ(m.ControlPoints()[2].Y, std::max(dragged, 0.0f));
    ASSERT_EQ(f.Graph.Points(2).size(), 1u);
    EXPECT_EQ(f.Graph.Points(2)[0].X, point2X);
}

TEST(PathModel, PathTypeSelectorsSetLimitsAndReset)
{
    const struct {
        void (TPathModel::*Select)();
        void (TPathModel::*Other)();  // the other selector, run first so that every limit changes
        int32_t Type, MinPoints, MaxPoints;
    } cases[] = {
        {&TPathModel::FlightRadioClick, &TPathModel::PanoramaRadioClick, ptFlight, 4, 32},
        {&TPathModel::PanoramaRadioClick, &TPathModel::FlightRadioClick, ptOutPanorama, 1, 1},
    };
    // The other selector runs first, so the limits start out different: 1 and 1 before a flight, 4
    // and 32 before a panorama. A selector that left them alone would be noticed.
    for (const auto& c : cases) {
        PathModelFixture f;
        ASSERT_TRUE(f.Model.FormCreate());
        (f.Model.*c.Other)();
        // A loaded "InPanorama" path of 5 pairs, pair 2 grabbed.
        f.SetPath(ptInPanorama, {{10, 0, 10}, {50, 0, 10}, {90, 0, 10}, {130, 0, 10}, {170, 0, 10}},
                  {{10, 0, 10}, {50, 0, 10}, {90, 0, 10}, {130, 0, 10}, {170, 0, 10}});
        // Exactly on pair 2, so the selection is not 0 when the selector is clicked.
        f.Model.PathBoxMouseDown(TMouseButton::Left, TShiftState{.Left = true}, 50, 10);
        ASSERT_EQ(f.Model.Selected(), 2);
        f.Controls.Generate = true;
        // The first selector has repainted already; from zero, the single repaint expected below
        // belongs to the second one.
        f.Controls.Repaints = 0;
        (f.Model.*c.Select)();
        EXPECT_EQ(f.Model.PathType(), c.Type);
        EXPECT_EQ(f.Model.MinPoints(), c.MinPoints);
        EXPECT_EQ(f.Model.MaxPoints(), c.MaxPoints);
        EXPECT_EQ(f.Model.PointCount(), 0);
        EXPECT_EQ(f.Model.Selected(), 0);
        EXPECT_FALSE(f.Controls.Generate);
        EXPECT_EQ(f.Controls.Repaints, 1);
    }
}

// Cell (column, row) of the fixture's terrain holds 0.5 + column + 100 * row, 20 pixels a cell.
TEST(PathModel, SetPointHeightsTakesTheTerrainUnderTheControlPoint)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    // Worked out for (240, 20): column 12, row 1, elevation 0.5 + 12 + 100 = 112.5, plus Height
    // 500 is 612.5. At (330, 20) the column comes out as 16, one too many, and index 1 * 16 + 16 =
    // 32 is cell (0, 2). An index outside 0..127, or a coordinate that is not a number, counts as
    // elevation 0, leaving just Height.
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
        // The view point lies over cell (0, 7), elevation 700.5: it plays no part.
        f.SetPoints({{}, {}, c.Camera}, {{}, {}, {0, 9, 140}});
        // The list given to SetPoints starts at point 1, so its third entry is the pair adjusted
        // here. Only Y is replaced, the 9 in both points; the view point's X and Z must survive.
        f.Model.SetPointHeights(3);
        EXPECT_EQ(f.Model.ControlPoints()[3].Y, c.Expected);
        EXPECT_EQ(f.Model.ViewPoints()[3].Y, c.Expected);
        EXPECT_EQ(f.Model.ViewPoints()[3].X, 0.0f);
        EXPECT_EQ(f.Model.ViewPoints()[3].Z, 140.0f);
    }
}

TEST(PathModel, TerrainLookups)
{
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    // A full list, so that the lookups by number can be tried at both ends: entry 0 is point 1 and
    // entry 31 is point 32.
    std::vector<TPathPoint> control(MaxPathPoints);
    control[0] = {240, 0, 20};
    control[31] = {0, 0, 140};
    f.SetPoints(control, control);
    EXPECT_EQ(f.Model.TerrainHeightAt(240, 20), 112.5);
    EXPECT_EQ(f.Model.TerrainHeightAt(9, 11), 100.5);  // column Round(0.45) = 0, row Round(0.55) = 1
    // Row 8 lies just below the last one. Its index is the first past the grid, and the lookup
    // answers 0 for it.
    EXPECT_EQ(f.Model.TerrainHeightAt(0, 160), 0.0);   // index 128 = Width x Depth
    EXPECT_EQ(f.Model.TerrainHeightUnder(1), 112.5);
    EXPECT_EQ(f.Model.TerrainHeightUnder(32), 700.5);
}

// Height is added to point 1's own height and the sum goes into the camera height of the frames
// from 0 to the last one, leaving the rest of each frame alone.
TEST(PathModel, SetPanoramaCameraHeight)
{
    // Frames 0..FLastFrame as generation leaves them, and never beyond the buffer.
    const struct {
        const char* What;
        int Points;  // of a flight at "Very Fast" (10 frames a span); 0: Reset instead
        const char* Speed;
        // Spans times frames per span, less one: 3 points have no span and give -1, and 4 points
        // give 1 * 10 - 1 = 9. With 32 points, 29 * 50 is more than the buffer holds, so the index
        // stops at 720. Reset leaves 0, so frame 0 is still written.
        int LastWritten;  // -1: none
    } cases[] = {
        {"after Reset", 0, "", 0},
        {"a flight of 3 points has no frames", 3, "Very Fast", -1},
        {"a flight of 4 points", 4, "Very Fast", 9},
        {"a flight over the whole buffer", 32, "Very Slow", 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        PathModelFixture f;
        ASSERT_TRUE(f.Model.FormCreate());
        // Fills the whole buffer beforehand, so that frames past the last index hold known values
        // and a write beyond it would show.
        f.FillFramesByAFlight();
        if (c.Points == 0) {
            f.Model.ResetPathClick();
        } else {
            std::vector<TPathPoint> points;
            for (int i = 0; i < c.Points; ++i) points.push_back({20.0f + 9 * i, 0.0f, 10.0f + 4 * i});
            f.SetPoints(points, points);
            f.Controls.Speed = c.Speed;
            f.Model.GenerateFlight();
        }
        ASSERT_EQ(f.Model.LastFrame(), c.LastWritten);
        f.Controls.Height = 500;
        // 600.25 + 500 gives the 1100.25 expected below, a value that a float holds exactly. The
        // view point's height is passed back unchanged.
        f.SetPairHeights(1, 600.25f, f.Model.ViewPoints()[1].Y);
        const std::vector<TScriptFrame> before = f.Frames();
        f.Model.SetPanoramaCameraHeight();
        for (int k = 0; k < FrameCapacity; ++k) {
            const TScriptFrame& fr = f.Model.Frames()[k];
            const TScriptFrame& was = before[k];
            // With a last index of -1 the condition is false for each k, so no frame may change at
            // all.
            ASSERT_EQ(fr.CameraY, k <= c.LastWritten ? 1100.25f : was.CameraY) << k;
            ASSERT_TRUE(fr.CameraX == was.CameraX && fr.CameraZ == was.CameraZ && fr.TargetX == was.TargetX &&
                        fr.TargetY == was.TargetY && fr.TargetZ == was.TargetZ)
                << k;
        }
    }
}

}  // namespace
