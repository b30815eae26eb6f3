// The chart widget paints its model and hands mouse events on with button and position.
#include "chart/xy_graph_widget.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {
// qRgb sets the alpha byte to 0xFF, so the expectations mask with 0xFFFFFF before they compare
// colours.
QRgb Rgb(int r, int g, int b)
{
    return qRgb(r, g, b);
}

// Both bounds are inclusive, because QRect::bottom() and right() name the last row and column
// inside the area. The caller keeps the area within the image, as pixel() needs valid coordinates.
bool NonWhiteIn(const QImage& image, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
}

// A 111 x 121 chart: columns 5 + 10 x for x in 0..10, rows 95 - y for y in 0..90.
void Fill(TXYGraph& graph)
{
    TSeriesStyle terrain;
    graph.SetSeriesStyle(1, terrain);
    TSeriesStyle camera;
    camera.LineVisible = false;
    camera.SplineCurve = true;
    camera.CurveColour = {128, 0, 128};
    graph.SetSeriesStyle(2, camera);
    // A range of 0 to 90 over 91 rows gives one pixel per unit: y 20 falls on row 95 - 20 = 75 and
    // y 70 on row 25.
    graph.SetYAxisRange(0, 90);
    graph.AddPoint(1, 0, 20);
    graph.AddPoint(1, 10, 20);
    graph.AddPoint(2, 0, 60);
    graph.AddPoint(2, 5, 70);
    graph.AddPoint(2, 10, 60);
}
}  // namespace

TEST(XYGraphWidget, PaintsBackgroundSeriesAndAxis)
{
    TXYGraph graph;
    graph.SetSize(111, 121);
    Fill(graph);
    TXYGraphWidget widget(graph);
    EXPECT_EQ(widget.size(), QSize(111, 121));
    const QImage image = widget.grab().toImage();

    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);                      // white margin
    EXPECT_EQ(image.pixel(55, 75) & 0xFFFFFF, 0x000000u);                    // the terrain line at y 20, row 75
    EXPECT_EQ(image.pixel(5, 35) & 0xFFFFFF, Rgb(128, 0, 128) & 0xFFFFFF);   // the curve through (0, 60)
    EXPECT_EQ(image.pixel(55, 25) & 0xFFFFFF, Rgb(128, 0, 128) & 0xFFFFFF);  // and through (5, 70)
    EXPECT_EQ(image.pixel(30, 96) & 0xFFFFFF, 0x000000u);                    // the axis line just below the plot area
    // Rows 100 to 109 over the plot's columns 5 to 105. Only some ink is asked for, since glyph
    // shapes depend on the font.
    EXPECT_TRUE(NonWhiteIn(image, QRect(5, 100, 101, 10)));                  // the title
    EXPECT_FALSE(NonWhiteIn(image, QRect(0, 0, 111, 5)));                    // nothing above the plot area
}

TEST(XYGraphWidget, SurvivesEmptySeriesAndInconsistentAxes)
{
    TXYGraph graph;
    graph.SetSize(111, 121);
    {
        // The inner scope ends the widget before the graph, so the last AddPoint runs on a graph
        // whose widget is gone.
        TXYGraphWidget widget(graph);
        EXPECT_FALSE(widget.grab().toImage().isNull());  // nothing at all
        graph.AddPoint(2, 0, 1);
        // An axis of zero length, where scaling by max - min would divide by 0.
        graph.SetYAxisRange(3, 3);
        EXPECT_FALSE(widget.grab().toImage().isNull());
        // The two ends lie 2e308 apart, more than the largest double (about 1.8e308), so this span
        // computed in doubles is infinite.
        graph.AddPoint(1, -1e308, 0);
        graph.AddPoint(1, 1e308, 0);
        EXPECT_FALSE(widget.grab().toImage().isNull());
        widget.resize(0, 0);
        widget.grab();  // no plot area at all
    }
    graph.AddPoint(2, 5, 5);  // a graph that outlives its widget notifies no one
}

TEST(XYGraphWidget, KeepsTheModelsSizeAndForwardsMouseEvents)
{
    TXYGraph graph;
    TXYGraphWidget widget(graph);
    widget.resize(513, 121);
    widget.show();
    // Qt holds back the resize event of a hidden widget until it is shown, so the graph's size is
    // compared only after the window is up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    EXPECT_EQ(graph.Width(), 513);
    EXPECT_EQ(graph.Height(), 121);

    struct Event {
        char Kind;
        Qt::MouseButton Button;
        int X, Y;
    };
    std::vector<Event> events;
    TXYGraphHandlers handlers;
    handlers.MouseDown = [&](Qt::MouseButton b, int x, int y) { events.push_back({'d', b, x, y}); };
    handlers.MouseMove = [&](int x, int y) { events.push_back({'m', Qt::NoButton, x, y}); };
    handlers.MouseUp = [&](Qt::MouseButton b, int x, int y) { events.push_back({'u', b, x, y}); };
    widget.SetHandlers(std::move(handlers));

    QTest::mousePress(&widget, Qt::RightButton, {}, QPoint(100, 40));
    QTest::mouseMove(&widget, QPoint(101, 60));
    QTest::mouseRelease(&widget, Qt::RightButton, {}, QPoint(101, 60));
    QTest::mousePress(&widget, Qt::MiddleButton, {}, QPoint(7, 8));
    QTest::mouseRelease(&widget, Qt::MiddleButton, {}, QPoint(7, 8));
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(9, 10));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(9, 10));

    // Moves are set apart because their number is left open: one at the target position is enough.
    // Presses and releases must match exactly, in count and order.
    std::vector<Event> moves, others;
    for (const Event& e : events) (e.Kind == 'm' ? moves : others).push_back(e);
    // The loop below indexes six entries, so a wrong count has to stop the test here.
    ASSERT_EQ(others.size(), 6u);
    const Event expected[] = {{'d', Qt::RightButton, 100, 40}, {'u', Qt::RightButton, 101, 60},
                              {'d', Qt::MiddleButton, 7, 8},   {'u', Qt::MiddleButton, 7, 8},
                              {'d', Qt::LeftButton, 9, 10},    {'u', Qt::LeftButton, 9, 10}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(others[i].Kind, expected[i].Kind);
        EXPECT_EQ(others[i].Button, expected[i].Button);
        EXPECT_EQ(others[i].X, expected[i].X);
        EXPECT_EQ(others[i].Y, expected[i].Y);
    }
    bool movedTo = false;
    for (const Event& e : moves) movedTo |= e.X == 101 && e.Y == 60;
    EXPECT_TRUE(movedTo);
}

TEST(XYGraphWidget, MayOutliveItsGraphAsADialogsChildDoes)
{
    // A dialog's members are destroyed before Qt deletes its child widgets.
    auto graph = std::make_unique<TXYGraph>();
    // A plain pointer, deleted by hand, lets the graph go first. The AddPoint in between runs
    // while the widget is still attached to the graph.
    auto* widget = new TXYGraphWidget(*graph);
    graph->AddPoint(1, 0, 0);
    graph.reset();
    delete widget;  // touches no graph
    SUCCEED();
}
