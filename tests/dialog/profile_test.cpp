// The height profile: its rebuilds from the control points and the drags that change a height.
//
// The terrain is a ramp whose plan-view pixel (x, z) lies over the elevation x + 100 z. The chart is
// the dialog's 513 x 121: its plot area is 503 x 91 pixels at (5, 5), so column c shows
// axisMin + (c - 5) (axisMax - axisMin) / 502 and row r shows max - (r - 5) (max - min) / 90.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "chart/xy_graph.h"
#include "dialog/path_model.h"
#include "grid/plan_mapping.h"
#include "support/model_harness.h"

namespace {
struct Xz {
    float X, Z;
};

// A 64 x 64 ramp under a 64 x 64 plan view: one pixel per cell.
class Profile : public testing::Test, public ModelHarness<RecordingCanvas> {
protected:
    Profile() : ModelHarness(TestTerrain::Ramp(64, 64), 64, 64) {}

    void SetUp() override
    {
        Graph.SetSize(513, 121);
        ASSERT_TRUE(Model.FormCreate());
    }

    // The control points' positions (their heights stay), as a loaded script sets them.
    void SetPoints(const std::vector<Xz>& points)
    {
        std::vector<TPathPoint> control(Model.ControlPoints() + 1, Model.ControlPoints() + 1 + points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            control[i].X = points[i].X;
            control[i].Z = points[i].Z;
        }
        ModelHarness::SetPoints(control, {});
    }

    // Appends the points one by one with an incremental rebuild after each, as the plan view does.
    void AppendEach(const std::vector<Xz>& points)
    {
        for (size_t n = 1; n <= points.size(); ++n) {
            SetPoints(std::vector<Xz>(points.begin(), points.begin() + static_cast<long>(n)));
            Model.RebuildProfile(false);
        }
    }

    static double Ground(double x, double z) { return x + 100 * z; }
};

struct Sample {
    double X;
    double Y;
};

// The height point a rebuild leaves pending, as the chart shows it: the camera series' last point
// after an incremental rebuild that changes nothing, which shows it and leaves it pending again.
void ExpectPending(TPathModel& model, const TXYGraph& graph, const Sample& expected)
{
    model.RebuildProfile(false);
    const std::vector<TGraphPoint>& shown = graph.Points(2);
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(shown.back().X, expected.X, 1e-12);
    EXPECT_EQ(shown.back().Y, expected.Y);
}

void ExpectSeries(const std::vector<TGraphPoint>& points, const std::vector<Sample>& expected)
{
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].X, expected[i].X, 5e-3) << "point " << i;
        EXPECT_NEAR(points[i].Y, expected[i].Y, 1e-9) << "point " << i;
    }
}
}  // namespace

TEST_F(Profile, SeriesGetTheirAppearanceAtCreation)
{
    const TSeriesStyle& terrain = Graph.SeriesStyle(1);
    EXPECT_TRUE(terrain.LineVisible);
    EXPECT_EQ(terrain.LineColour, (TRgb{0, 0, 0}));
    EXPECT_FALSE(terrain.SplineCurve);
    EXPECT_FALSE(terrain.Marks);
    const TRgb curves[] = {{128, 0, 128}, {255, 0, 255}};
    for (int series : {2, 3}) {
        SCOPED_TRACE(series);
        const TSeriesStyle& style = Graph.SeriesStyle(series);
        EXPECT_FALSE(style.LineVisible);
        EXPECT_FALSE(style.Marks);
        EXPECT_TRUE(style.SplineCurve);
        EXPECT_EQ(style.CurveColour, curves[series - 2]);
    }
}

TEST_F(Profile, FirstPointLeavesTheChartEmptyWithItsHeightPending)
{
    AppendEach({{10, 20}});
    for (int series = 1; series <= 3; ++series) EXPECT_TRUE(Graph.Points(series).empty()) << series;
    ExpectPending(Model, Graph, {0.0, 500 + Ground(10, 20)});
}

TEST_F(Profile, SegmentsAreSampledAtTwoAndALittleMorePixels)
{
    // Point 2 after point 1: S = (L - 1) / 2, Trunc(S) samples at j * L / S from point 1.
    struct Case {
        const char* Name;
        Xz First, Second;
        std::vector<Sample> Terrain;
        double PendingHeight;  // of point 2, at distance L
    };
    const std::vector<Case> cases = {
        {"10 pixels",
         {10, 20},
         {20, 20},
         {{0, Ground(10, 20)}, {20.0 / 9, Ground(12, 20)}, {40.0 / 9, Ground(14, 20)}, {60.0 / 9, Ground(17, 20)}},
         500 + Ground(17, 20)},
        // (11, 20) + (1.5, 2) = (12.5, 22): the column rounds to the even 12.
        {"5 pixels diagonally", {11, 20}, {14, 24}, {{0, Ground(11, 20)}, {2.5, Ground(12, 22)}}, 500 + Ground(12, 22)},
        {"3 pixels", {10, 20}, {13, 20}, {{0, Ground(10, 20)}}, 500 + Ground(10, 20)},
        // Too short for a sample: the ground under the point that ends the segment stands in.
        {"2 pixels", {10, 20}, {12, 20}, {}, 500 + Ground(12, 20)},
        {"1 pixel", {10, 20}, {10, 21}, {}, 500 + Ground(10, 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Model.ResetPathClick();
        AppendEach({c.First, c.Second});
        ExpectSeries(Graph.Points(1), c.Terrain);
        for (int series : {2, 3}) ExpectSeries(Graph.Points(series), {{0, 500 + Ground(c.First.X, c.First.Z)}});
        ExpectPending(Model, Graph, {std::hypot(c.Second.X - c.First.X, c.Second.Z - c.First.Z), c.PendingHeight});
    }
}

TEST_F(Profile, ASegmentFarBeyondThePlanViewHasItsSamplesSpreadOverIt)
{
    // A loaded point 10^12 pixels out: 5 x 10^11 samples at two pixels would never end. The samples
    // are spread over the segment instead, 10000 of them, still from its first point to near its end.
    SetPoints({{10, 20}, {1e12f, 20}});
    Model.RebuildProfile(true);
    const auto samples = Graph.Points(1);
    ASSERT_EQ(samples.size(), 10000u);
    EXPECT_EQ(samples.front().X, 0.0);
    EXPECT_EQ(samples.front().Y, Ground(10, 20));
    const double length = static_cast<double>(1e12f) - 10;
    EXPECT_GT(samples.back().X, 0.999 * length);
    EXPECT_LT(samples.back().X, length);
    EXPECT_EQ(samples.back().Y, 0.0) << "beyond the grid";
    ExpectPending(Model, Graph, {length, 500.0});
}

TEST_F(Profile, IncrementalRebuildsGrowTheProfileAndAFullRebuildGivesTheSame)
{
    const std::vector<Xz> path = {{10, 20}, {20, 20}, {20, 30}};
    const std::vector<Sample> terrain = {{0, Ground(10, 20)},
                                         {20.0 / 9, Ground(12, 20)},
                                         {40.0 / 9, Ground(14, 20)},
                                         {60.0 / 9, Ground(17, 20)},
                                         {10, Ground(20, 20)},
                                         {10 + 20.0 / 9, Ground(20, 22)},
                                         {10 + 40.0 / 9, Ground(20, 24)},
                                         {10 + 60.0 / 9, Ground(20, 27)}};
    const std::vector<Sample> heights = {{0, 500 + Ground(10, 20)}, {10, 500 + Ground(17, 20)}};
    const double pendingHeight = 500 + Ground(20, 27);

    AppendEach(path);
    ExpectSeries(Graph.Points(1), terrain);
    ExpectSeries(Graph.Points(2), heights);
    ExpectSeries(Graph.Points(3), heights);

    // Again without a change: the same samples replace themselves, the pending point is shown and
    // recorded as pending once more.
    std::vector<Sample> withLast = heights;
    withLast.push_back({20, pendingHeight});
    for (int repeat = 0; repeat < 2; ++repeat) {
        Model.RebuildProfile(false);
        ExpectSeries(Graph.Points(1), terrain);
        ExpectSeries(Graph.Points(2), withLast);
    }

    // A full rebuild starts afresh and leaves the last point pending again.
    Model.RebuildProfile(true);
    ExpectSeries(Graph.Points(1), terrain);
    ExpectSeries(Graph.Points(2), heights);
    ExpectSeries(Graph.Points(3), heights);
    EXPECT_EQ(Graph.Points(2)[1].Number, 2);
    ExpectPending(Model, Graph, {20, pendingHeight});
}

TEST_F(Profile, PointsOnTheSamePixelShiftTheNumbering)
{
    SetPoints({{10, 20}, {20, 20}, {20, 20}, {30, 20}, {40, 20}});
    Model.RebuildProfile(true);
    // Point 3 adds no height point: point 4's height point is number 3.
    const std::vector<TGraphPoint>& points = Graph.Points(2);
    ASSERT_EQ(points.size(), 3u);
    const double xs[] = {0, 10, 20};
    const double ys[] = {500 + Ground(10, 20), 500 + Ground(17, 20), 500 + Ground(27, 20)};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(points[k].X, xs[k]);
        EXPECT_EQ(points[k].Y, ys[k]);
        EXPECT_EQ(points[k].Number, k + 1);
    }
    ExpectPending(Model, Graph, {30, 500 + Ground(37, 20)});
}

TEST_F(Profile, MinHeightRaisesTheDefaultHeight)
{
    struct Case {
        Xz Point;
        int MinHeight;
        double Height;
    };
    const std::vector<Case> cases = {
        {{50, 0}, 600, 600},  // terrain 50: 550 is below 600
        {{50, 1}, 600, 650},  // terrain 150
        {{50, 0}, 0, 550},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.MinHeight + Ground(c.Point.X, c.Point.Z));
        Model.ResetPathClick();
        Controls.MinHeight = c.MinHeight;
        AppendEach({c.Point, {c.Point.X + 10, c.Point.Z}});
        ExpectSeries(Graph.Points(2), {{0, c.Height}});
        ExpectPending(Model, Graph, {10, std::max<double>(500 + Ground(c.Point.X + 7, c.Point.Z), c.MinHeight)});
    }
}

TEST_F(Profile, VerticalAxisHoldsTheTerrainAndOneMoreRangeAbove)
{
    struct Case {
        const char* Name;
        double MinElevation, MaxElevation;
        int Height, MinHeight;
        double Low, High;
    };
    const std::vector<Case> cases = {
        {"100 to 400", 100, 400, 500, 0, 100, 700},
        // No range: the terrain at the bottom, the default height in the middle.
        {"flat", 200, 200, 500, 0, 200, 1200},
        {"flat, MinHeight above", 200, 200, 500, 1000, 200, 1800},
        {"flat, no height", 200, 200, 0, 0, 200, 202},
        {"maximum below minimum", 300, 100, 500, 0, 300, 1300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Terrain.Info.MinElevation = c.MinElevation;
        Terrain.Info.MaxElevation = c.MaxElevation;
        TerrainChanged();
        Controls.Height = c.Height;
        Controls.MinHeight = c.MinHeight;
        SetPoints({{10, 20}});
        Model.RebuildProfile(true);
        EXPECT_TRUE(Graph.YAxisConsistent());
        EXPECT_EQ(Graph.YAxisMin(), c.Low);
        EXPECT_EQ(Graph.YAxisMax(), c.High);
    }
}

namespace {
// Path (10, 20), (20, 20), (30, 20): samples from 0 to 16.67, height points at 0 and 10, so the
// horizontal axis runs from 0 to 18 and column 284 shows x 10.004 (height point 2), column 5 x 0.
constexpr int ColumnOfPoint1 = 5;
constexpr int ColumnOfPoint2 = 284;
}  // namespace

class ProfileDrag : public Profile {
protected:
    void Build(double maxElevation)
    {
        Terrain.Info.MinElevation = 0;
        Terrain.Info.MaxElevation = maxElevation;
        TerrainChanged();
        SetPoints({{10, 20}, {20, 20}, {30, 20}});
        for (int i = 1; i <= MaxPathPoints; ++i) SetPairHeights(i, 7777, 7777);
        Model.RebuildProfile(true);
        ASSERT_EQ(Graph.XAxisMin(), 0);
        ASSERT_EQ(Graph.XAxisMax(), 18);
    }
    double ChartY(int series, int number) { return ChartPoint(series, number).Y; }
    TGraphPoint ChartPoint(int series, int number)
    {
        for (const TGraphPoint& p : Graph.Points(series))
            if (p.Number == number) return p;
        ADD_FAILURE() << "no point " << number;
        return {};
    }
};

TEST_F(ProfileDrag, StoresTheRoundedHeightNeverBelowZeroWhileTheChartShowsTheValue)
{
    struct Case {
        double MaxElevation;  // vertical range 0 .. 2 MaxElevation
        int Row;
        double ChartValue;
        float Stored;
    };
    const std::vector<Case> cases = {
        {562.5, 30, 812.5, 812},  // 1125 - 25 * 12.5; the half goes to the even 812
        {562.5, 28, 837.5, 838},  {562.5, 31, 800, 800}, {562.5, 5, 1125, 1125},  // the top row: the maximum
        {562.5, 95, 0, 0},                                                        // the bottom row: the minimum
        {562.5, 0, 1187.5, 1188},  // above the plot area: beyond the range
        {684, 97, -30.4, 0},       // 1368 - 92 * 15.2, below the plot area
        {684, 94, 15.2, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.MaxElevation << " row " << c.Row);
        Build(c.MaxElevation);
        Model.FlightGraphMouseDown(TMouseButton::Left, ColumnOfPoint2, 60);
        Model.FlightGraphMouseMove(400, c.Row);  // the column plays no part
        Model.FlightGraphMouseUp();
        EXPECT_NEAR(ChartY(2, 2), c.ChartValue, 1e-9);
        EXPECT_EQ(ChartPoint(2, 2).X, 10.0);  // the point grabbed keeps its place along the path
        EXPECT_EQ(Model.ControlPoints()[2].Y, c.Stored);
        EXPECT_FALSE(std::signbit(Model.ControlPoints()[2].Y));
        EXPECT_EQ(Graph.Points(2).size(), 2u);  // moved, not added
    }
}

TEST_F(ProfileDrag, RightButtonDragsTargetHeightsAndEveryOtherButtonCameraHeights)
{
    struct Case {
        TMouseButton Button;
        bool Target;
    };
    for (const Case& c :
         std::vector<Case>{{TMouseButton::Right, true}, {TMouseButton::Left, false}, {TMouseButton::Middle, false}}) {
        SCOPED_TRACE(static_cast<int>(c.Button));
        Build(562.5);
        const double otherBefore = ChartY(c.Target ? 2 : 3, 2);
        Model.FlightGraphMouseDown(c.Button, ColumnOfPoint2, 10);
        Model.FlightGraphMouseMove(ColumnOfPoint2, 30);
        const TPathPoint* dragged = c.Target ? Model.ViewPoints() : Model.ControlPoints();
        const TPathPoint* other = c.Target ? Model.ControlPoints() : Model.ViewPoints();
        EXPECT_EQ(dragged[2].Y, 812);
        EXPECT_EQ(other[2].Y, 7777);
        EXPECT_EQ(dragged[1].Y, 7777);
        EXPECT_EQ(ChartY(c.Target ? 3 : 2, 2), 812.5);
        EXPECT_EQ(ChartY(c.Target ? 2 : 3, 2), otherBefore);
        // After the release, moves change nothing.
        Model.FlightGraphMouseUp();
        Model.FlightGraphMouseMove(ColumnOfPoint2, 60);
        EXPECT_EQ(dragged[2].Y, 812);
        EXPECT_EQ(ChartY(c.Target ? 3 : 2, 2), 812.5);
    }
}

TEST_F(ProfileDrag, APressOutsideTheAxisRangeGrabsNothing)
{
    Build(562.5);
    // The plot area's columns 5 to 507 show 0 to 18.
    for (int column : {4, 508, -3, 512}) {
        SCOPED_TRACE(column);
        Model.FlightGraphMouseDown(TMouseButton::Left, column, 30);
        Model.FlightGraphMouseMove(column, 30);
        Model.FlightGraphMouseUp();
        EXPECT_EQ(Model.ControlPoints()[1].Y, 7777);
        EXPECT_EQ(Model.ControlPoints()[2].Y, 7777);
    }
    // A miss after a hit whose drag was never released grabs nothing to move.
    const double chartBefore = ChartY(2, 1);
    Model.FlightGraphMouseDown(TMouseButton::Left, ColumnOfPoint1, 30);
    Model.FlightGraphMouseDown(TMouseButton::Left, 4, 30);
    Model.FlightGraphMouseMove(ColumnOfPoint1, 30);
    EXPECT_EQ(Model.ControlPoints()[1].Y, 7777);
    EXPECT_EQ(ChartY(2, 1), chartBefore);
}

TEST_F(ProfileDrag, AFullRebuildShowsTheDefaultHeightAgainWhileThePointKeepsTheDraggedOne)
{
    Build(562.5);
    const double defaultHeight = ChartY(2, 2);
    Model.FlightGraphMouseDown(TMouseButton::Left, ColumnOfPoint2, 10);
    Model.FlightGraphMouseMove(ColumnOfPoint2, 30);
    Model.FlightGraphMouseUp();
    Model.RebuildProfile(true);
    EXPECT_EQ(ChartY(2, 2), defaultHeight);
    EXPECT_EQ(Model.ControlPoints()[2].Y, 812);
}

TEST_F(ProfileDrag, FlatTerrainGivesAUsableDrag)
{
    for (float& h : Terrain.Heights) h = 200;
    Terrain.Info.MinElevation = Terrain.Info.MaxElevation = 200;
    TerrainChanged();
    SetPoints({{10, 20}, {20, 20}, {30, 20}});
    Model.RebuildProfile(true);  // vertical range 200 .. 1200
    Model.FlightGraphMouseDown(TMouseButton::Right, ColumnOfPoint2, 10);
    Model.FlightGraphMouseMove(ColumnOfPoint2, 50);  // 1200 - 45 * 1000 / 90
    EXPECT_EQ(Model.ViewPoints()[2].Y, 700);
    EXPECT_EQ(ChartY(3, 2), 700);
}

TEST_F(ProfileDrag, PointsNumberedBeyondThePointListsAreNotWritten)
{
    // Left over from before loads, which do not empty the chart: 40 height points at x 0 .. 39.
    for (int k = 0; k < 40; ++k) Graph.AddPoint(2, k, 100);
    Graph.SetYAxisRange(0, 900);  // row 50 shows 450; the axis runs from 0 to 40
    TPathPoint cameraBefore[MaxPathPoints + 1], targetBefore[MaxPathPoints + 1];
    std::copy(Model.ControlPoints(), Model.ControlPoints() + MaxPathPoints + 1, cameraBefore);
    std::copy(Model.ViewPoints(), Model.ViewPoints() + MaxPathPoints + 1, targetBefore);

    Model.FlightGraphMouseDown(TMouseButton::Left, 494, 50);  // x 38.96: point 40
    Model.FlightGraphMouseMove(494, 50);
    Model.FlightGraphMouseUp();
    for (int i = 0; i <= MaxPathPoints; ++i) {
        EXPECT_EQ(Model.ControlPoints()[i].Y, cameraBefore[i].Y) << i;
        EXPECT_EQ(Model.ViewPoints()[i].Y, targetBefore[i].Y) << i;
    }
    EXPECT_EQ(ChartY(2, 40), 100);

    Model.FlightGraphMouseDown(TMouseButton::Left, 394, 50);  // x 31.0: point 32, the last one
    Model.FlightGraphMouseMove(394, 50);
    EXPECT_EQ(Model.ControlPoints()[32].Y, 450);
}

TEST_F(Profile, ResetEmptiesTheChartAndRestartsItsNumbering)
{
    AppendEach({{10, 20}, {20, 20}, {30, 20}});
    Model.FlightGraphMouseDown(TMouseButton::Left, 5, 30);
    Model.ResetPathClick();
    for (int series = 1; series <= 3; ++series) EXPECT_TRUE(Graph.Points(series).empty()) << series;
    // Nothing is left pending to be shown, and an empty chart grabs nothing to move.
    Model.RebuildProfile(false);
    EXPECT_TRUE(Graph.Points(2).empty());
    const float heightBefore = Model.ControlPoints()[1].Y;
    Model.FlightGraphMouseDown(TMouseButton::Left, 5, 30);
    Model.FlightGraphMouseMove(5, 60);
    EXPECT_EQ(Model.ControlPoints()[1].Y, heightBefore);
    EXPECT_TRUE(Graph.Points(2).empty());

    AppendEach({{40, 40}, {40, 50}});
    ASSERT_EQ(Graph.Points(2).size(), 1u);
    EXPECT_EQ(Graph.Points(2)[0].Number, 1);
    EXPECT_EQ(Graph.Points(2)[0].Y, 500 + Ground(40, 40));
}
