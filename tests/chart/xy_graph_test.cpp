// The chart model: numbering, the horizontal range, hit tests, the vertical scale and its notices.
#include "chart/xy_graph.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {
// One call on the graph. Clear reads Series alone, so its X and Y are placeholders.
struct Step {
    enum { Add, Clear } Op;
    int Series;
    double X;
    double Y;
};
// A point as it should stand in the series: its place in the list follows X, while Number follows
// the order of adding.
struct Expected {
    double X;
    double Y;
    int Number;
};
// Steps may touch several series, but Points describes just the one named by Series.
struct NumberingCase {
    const char* Name;
    std::vector<Step> Steps;
    int Series;
    std::vector<Expected> Points;
};

void RunSteps(TXYGraph& graph, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        if (s.Op == Step::Add)
            graph.AddPoint(s.Series, s.X, s.Y);
        else
            graph.ClearSeries(s.Series);
    }
}
}  // namespace

TEST(XYGraph, AddingKeepsXOrderAndNumbersPointsInTheOrderFirstAdded)
{
    // Replacing uses up no number: after x 0 is added again with y 9, the next new point, x 7,
    // gets 3 and not 4. After a clear, x 4 is added first and gets 1, though x 3 then sorts before
    // it.
    const std::vector<NumberingCase> cases = {
        {"ascending",
         {{Step::Add, 2, 0, 1}, {Step::Add, 2, 5, 2}, {Step::Add, 2, 10, 3}},
         2,
         {{0, 1, 1}, {5, 2, 2}, {10, 3, 3}}},
        {"out of order",
         {{Step::Add, 2, 10, 1}, {Step::Add, 2, 0, 2}, {Step::Add, 2, 5, 3}},
         2,
         {{0, 2, 2}, {5, 3, 3}, {10, 1, 1}}},
        {"equal x replaces y and keeps the number",
         {{Step::Add, 2, 0, 1}, {Step::Add, 2, 5, 2}, {Step::Add, 2, 0, 9}, {Step::Add, 2, 7, 4}},
         2,
         {{0, 9, 1}, {5, 2, 2}, {7, 4, 3}}},
        {"emptying restarts the numbering",
         {{Step::Add, 3, 1, 1},
          {Step::Add, 3, 2, 2},
          {Step::Clear, 3, 0, 0},
          {Step::Add, 3, 4, 5},
          {Step::Add, 3, 3, 6}},
         3,
         {{3, 6, 2}, {4, 5, 1}}},
        {"series number independently",
         {{Step::Add, 1, 0, 0}, {Step::Add, 1, 1, 0}, {Step::Add, 2, 0.5, 7}},
         2,
         {{0.5, 7, 1}}},
    };
    for (const NumberingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXYGraph graph;
        RunSteps(graph, c.Steps);
        const auto& points = graph.Points(c.Series);
        // Stops the test on a wrong count, because the loop indexes both lists by the same i.
        ASSERT_EQ(points.size(), c.Points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].X, c.Points[i].X) << i;
            EXPECT_EQ(points[i].Y, c.Points[i].Y) << i;
            EXPECT_EQ(points[i].Number, c.Points[i].Number) << i;
        }
    }
}

TEST(XYGraph, PlotAreaOfTheDialogsChart)
{
    TXYGraph graph;
    graph.SetSize(513, 121);
    const TPlotArea area = graph.PlotArea();
    EXPECT_EQ(area.Left, 5);
    EXPECT_EQ(area.Top, 5);
    EXPECT_EQ(area.Width, 503);  // 513 - 5 - 5
    EXPECT_EQ(area.Height, 91);  // 121 - 5 top - 15 axis band - 10 bottom
}

TEST(XYGraph, HorizontalAxisCoversTheDataWithRoundLimits)
{
    struct Case {
        std::vector<double> Xs;
        double Min, Max, Step;
    };
    // The step is the first of 1, 2, 5 x 10^k not below a tenth of the extent, and the limits are
    // the data's ends moved outwards to multiples of it. For -12 and 230 the extent 242 gives step
    // 50, so -12 goes down to -50 and 230 up to 250.
    const std::vector<Case> cases = {
        {{}, 0, 1, 0.1},       // no data
        {{0, 6.67}, 0, 7, 1},  // extent 6.67: step 1 is the first of 1, 2, 5 x 10^k >= 0.667
        {{0, 10}, 0, 10, 1},
        {{0, 100}, 0, 100, 10},
        {{3, 47}, 0, 50, 5},         // 4.4 -> 5
        {{-12, 230}, -50, 250, 50},  // 24.2 -> 50
        {{0}, -1, 1, 0.2},           // a single x is widened by 1 to both sides
        {{0, 16.667}, 0, 18, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Xs));
        TXYGraph graph;
        for (double x : c.Xs) graph.AddPoint(1, x, 0);
        EXPECT_TRUE(graph.XAxisConsistent());
        EXPECT_EQ(graph.XAxisTitle(), "X axis");
        EXPECT_NEAR(graph.XAxisMin(), c.Min, 1e-12);
        EXPECT_NEAR(graph.XAxisMax(), c.Max, 1e-12);
        EXPECT_NEAR(graph.XAxisStep(), c.Step, 1e-12);
    }
    // The range follows the data of every series.
    TXYGraph graph;
    // Series 1 alone would be a single x, widened to -1..1; the maximum of 100 has to come from
    // series 3.
    graph.AddPoint(1, 0, 0);
    graph.AddPoint(3, 100, 0);
    EXPECT_EQ(graph.XAxisMax(), 100);
}

TEST(XYGraph, InconsistentLimitsReplaceTheTitleAndDrawNothing)
{
    TXYGraph graph;
    graph.SetSize(513, 121);
    // Each value is finite, but their difference, 2e308, exceeds the largest double and becomes
    // infinite.
    graph.AddPoint(1, -1e308, 0);
    graph.AddPoint(1, 1e308, 0);  // the extent overflows
    EXPECT_FALSE(graph.XAxisConsistent());
    EXPECT_EQ(graph.XAxisTitle(), "MAX/MIN VALUES INCONSISTENT");
    EXPECT_FALSE(graph.HitTest(1, 200));
    EXPECT_TRUE(graph.PointPixels(1).empty());

    TXYGraph flat;
    flat.SetSize(513, 121);
    // Two different x values keep the horizontal axis sound, so the empty results below come from
    // the vertical range alone.
    flat.AddPoint(1, 0, 5);
    flat.AddPoint(1, 1, 5);
    flat.SetYAxisRange(5, 5);
    EXPECT_FALSE(flat.YAxisConsistent());
    EXPECT_EQ(flat.YAxisTitle(), "MAX/MIN VALUES INCONSISTENT");
    EXPECT_TRUE(flat.PointPixels(1).empty());
    EXPECT_TRUE(flat.CurvePixels(1).empty());
    // With equal limits the scale would divide by zero, so the row must still come out finite.
    EXPECT_TRUE(std::isfinite(flat.RowOfValue(5)));
    EXPECT_EQ(flat.ValueOfRow(60), 5);  // an empty range maps every row to its one value
    // The notice follows the present range: a proper one clears it, with no need to add the points
    // again.
    flat.SetYAxisRange(0, 10);
    EXPECT_TRUE(flat.YAxisConsistent());
    EXPECT_EQ(flat.YAxisTitle(), "");
}

// A 111 x 121 chart has a plot area of 101 x 91 pixels at (5, 5): with data from 0 to 10 the
// column c shows x = (c - 5) / 10, and with the vertical range 100..700 the row r shows
// 700 - (r - 5) * 600 / 90.
TEST(XYGraph, HitTestFindsTheNearestPointByColumnWithTiesToTheLowerX)
{
    TXYGraph graph;
    graph.SetSize(111, 121);
    // Added in ascending order, so here the numbers also rise with x.
    for (double x : {0.0, 1.0, 3.0, 10.0}) graph.AddPoint(2, x, 0);  // numbers 1..4
    struct Case {
        int Column;
        int Number;  // 0: no result
        double X;
    };
    // Column 25 shows x = (25 - 5) / 10 = 2, one away from both 1 and 3, and the lower x wins.
    // Column 26 shows 2.1, which is nearer to 3, so point 3 is hit.
    const std::vector<Case> cases = {
        {5, 1, 0},                  // the axis minimum
        {10, 1, 0},                 // x 0.5: a tie between 0 and 1
        {11, 2, 1},                 // x 0.6
        {25, 2, 1},                 // x 2: a tie between 1 and 3
        {26, 3, 3},   {80, 4, 10},  // x 7.5
        {105, 4, 10},               // the axis maximum, the last column of the plot area
        {4, 0, 0},                  // left of the axis range
        {106, 0, 0},                // right of it
        {-30, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column);
        const auto hit = graph.HitTest(2, c.Column);
        if (c.Number == 0) {
            EXPECT_FALSE(hit);
            continue;
        }
        // Ends the test before the lines below dereference an empty result.
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->Number, c.Number);
        EXPECT_EQ(hit->X, c.X);
    }
    // Series 2 gives the axis a valid range and column 50 lies inside the plot area, so the lack
    // of points in the asked series is what leaves no result.
    EXPECT_FALSE(graph.HitTest(3, 50));  // an empty series
    EXPECT_FALSE(graph.HitTest(7, 50));  // a series never used
}

TEST(XYGraph, ValueOfRowInvertsTheVerticalScale)
{
    TXYGraph graph;
    graph.SetSize(111, 121);
    graph.SetYAxisRange(100, 700);
    struct Case {
        int Row;
        double Value;
    };
    // Rows 5 to 95 span the range, so row 50 gives 700 - 45 * 600 / 90 = 400. Rows 0 and 120 lie
    // outside the plot area and must continue the same line, to about 733.3 and -66.7, rather than
    // stop at the limits.
    for (const Case& c :
         std::vector<Case>{{5, 700}, {95, 100}, {50, 400}, {0, 700 + 5 * 600.0 / 90}, {120, 700 - 115 * 600.0 / 90}}) {
        SCOPED_TRACE(c.Row);
        EXPECT_NEAR(graph.ValueOfRow(c.Row), c.Value, 1e-9);
        EXPECT_NEAR(graph.RowOfValue(c.Value), c.Row, 1e-9);
    }
}

TEST(XYGraph, CurvePassesThroughEveryPointAtOneSampleOrMorePerColumn)
{
    TXYGraph graph;
    graph.SetSize(111, 121);
    graph.SetYAxisRange(0, 90);  // row = 95 - y; column = 5 + 10 x
    const std::vector<std::pair<double, double>> points = {{0, 10}, {3, 40}, {4, 20}, {10, 60}};
    // The loop below adds this x again with the same y, which replaces the point, so the series
    // ends with four points.
    graph.AddPoint(2, 0, 10);
    EXPECT_TRUE(graph.CurvePixels(2).empty());  // one point: no curve
    for (const auto& [x, y] : points) graph.AddPoint(2, x, y);
    const std::vector<TPixelPoint> curve = graph.CurvePixels(2);
    // Guards front() and back() below, which need a curve that is not empty.
    ASSERT_GE(curve.size(), 2u);
    for (const auto& [x, y] : points) {
        const double column = 5 + 10 * x, row = 95 - y;
        bool found = false;
        // A sample must fall on the point itself, within 1e-9 of a pixel; passing close by between
        // two samples does not count. For x 3, y 40 that is column 35, row 55.
        for (const TPixelPoint& p : curve) found |= std::abs(p.X - column) < 1e-9 && std::abs(p.Y - row) < 1e-9;
        EXPECT_TRUE(found) << "point " << x << ", " << y;
    }
    // The curve starts at the first point's column and ends at the last one's, without running on
    // past the data.
    EXPECT_NEAR(curve.front().X, 5, 1e-9);
    EXPECT_NEAR(curve.back().X, 105, 1e-9);
    for (size_t i = 1; i < curve.size(); ++i) {
        // Strictly rising columns also rule out a repeated sample where two pieces meet at a
        // point.
        EXPECT_GT(curve[i].X, curve[i - 1].X);
        // The small allowance covers rounding in samples spaced exactly one column apart.
        EXPECT_LE(curve[i].X - curve[i - 1].X, 1.0 + 1e-9);
    }
}

TEST(XYGraph, EveryChangeIsNotified)
{
    TXYGraph graph;
    int changes = 0;
    graph.Changed = [&] { ++changes; };
    graph.AddPoint(1, 0, 0);
    // The same x again replaces y without adding a point, and that still counts as a change.
    graph.AddPoint(1, 0, 5);
    graph.ClearSeries(1);
    graph.SetYAxisRange(0, 1);
    graph.SetSeriesStyle(2, TSeriesStyle{});
    graph.SetSize(513, 121);
    // Six calls, six notices: the exact count catches a call that notifies twice as well as one
    // that stays silent.
    EXPECT_EQ(changes, 6);
    graph.SetSize(513, 121);  // no change
    EXPECT_EQ(changes, 6);
}
