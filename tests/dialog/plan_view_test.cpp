// The plan-view overlay: the figures it draws, and the pixels of the plan image through paints,
// toggles and drags.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "path_model_fixture.h"
#include "plan_view_fixture.h"

namespace {
using Figure = RecordingCanvas::Figure;

// Holds just the kind and the coordinates of a recorded figure, so that whole drawing sequences
// can be compared and written down as literals.
struct Drawn {
    Figure::Kind What;
    int X0, Y0, X1, Y1;
    bool operator==(const Drawn&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to print readable
// figures when two lists differ.
std::ostream& operator<<(std::ostream& out, const Drawn& d)
{
    return out << (d.What == Figure::InvertedLine    ? "line "
                   : d.What == Figure::InvertedFrame ? "frame "
                                                     : "copy ")
               << d.X0 << "," << d.Y0 << " " << d.X1 << "," << d.Y1;
}

// Keeps the order of drawing, so the tests that compare these lists fix the sequence of figures
// and not only their set.
std::vector<Drawn> DrawnFigures(const RecordingCanvas& canvas)
{
    std::vector<Drawn> out;
    for (const Figure& f : canvas.Figures) out.push_back({f.What, f.X0, f.Y0, f.X1, f.Y1});
    return out;
}

Drawn Line(int x0, int y0, int x1, int y1)
{
    return {Figure::InvertedLine, x0, y0, x1, y1};
}
// The frame's far edges are exclusive, so the square is 12 pixels wide, reaching 6 pixels to the
// left of and above the point but 5 to the right and below.
Drawn Square(int x, int z)
{
    return {Figure::InvertedFrame, x - 6, z - 6, x + 6, z + 6};
}

// Camera points 1..3 at (100.5, 50.5), (101.5, 60.49), (30.2, 2.5); their view points at
// (200, 100), (-0.5, 7.5), (3.5, 4.5). Drawn, halves going to even: (100, 50), (102, 60), (30, 2)
// and (200, 100), (0, 8), (4, 4).
void SetThreePoints(PathModelFixture& f)
{
    // Both 100.5 and 101.5 are needed to pin the rounding down: rounding halves up would give 101
    // and 102, and cutting the fraction off would give 100 and 101.
    f.SetPoints({At(100.5f, 50.5f), At(101.5f, 60.49f), At(30.2f, 2.5f)},
                {At(200, 100), At(-0.5f, 7.5f), At(3.5f, 4.5f)});
}

// The overlay of the model's present path, painted on a fresh picture of the same map.
QImage FreshPaint(const PlanViewFixture& f)
{
    // The painter gets its own image, controls, graph and prompts, so painting the reference
    // leaves the model under test alone. Only the grid is shared, and the cast is there because
    // the constructor takes it by non-const reference.
    TPlanImage fresh;
    fresh.SetMap(f.Map);
    FakeControls controls;
    TXYGraph graph;
    FakePrompts prompts;
    TPathModel painter(const_cast<TPlanMapping&>(f.Grid), controls, fresh, graph, prompts);
    // The path is assigned as a value, so the painter works on a copy of the points, the count and
    // the selection.
    painter.Path() = f.Model.Path();
    painter.PathBoxPaint();
    return fresh.Image().copy();
}
}  // namespace

TEST(PlanViewOverlay, PaintDrawsThePolygonTheViewLinesAndTheSquaresWithHalvesToEven)
{
    PathModelFixture f;
    SetThreePoints(f);
    f.Model.PathBoxPaint();
    // The polygon is open: three points give two sides, three view lines and three squares. Each
    // side is followed by the view line of its starting point, and the squares come after all the
    // lines.
    const std::vector<Drawn> expected = {
        Line(100, 50, 102, 60), Line(100, 50, 200, 100),  // i = 1
        Line(102, 60, 30, 2),   Line(102, 60, 0, 8),      // i = 2
        Line(30, 2, 4, 4),                                // the last point's view line
        Square(100, 50),        Square(102, 60),         Square(30, 2),
    };
    EXPECT_EQ(DrawnFigures(f.Canvas), expected);

    PathModelFixture single;
    single.SetPoints({At(10, 20)}, {At(40, 50)});
    single.Model.PathBoxPaint();
    EXPECT_EQ(DrawnFigures(single.Canvas), (std::vector<Drawn>{Line(10, 20, 40, 50), Square(10, 20)}));

    PathModelFixture empty;
    empty.Model.PathBoxPaint();
    EXPECT_TRUE(empty.Canvas.Figures.empty());
}

TEST(PlanViewOverlay, ToggleDrawsTheMarksOfTheSelectedPointStartingFromIt)
{
    struct Case {
        int Count, Selected;
        std::vector<Drawn> Expected;
    };
    // The lines run outwards from the selected point, so point 2 draws (102,60)-(100,50) where the
    // paint draws the same side from the other end. Both cover the same pixels, which is what lets
    // a toggle erase part of a painted overlay. The middle point has a side to each neighbour; the
    // end points have one.
    const std::vector<Case> cases = {
        {3, 1, {Square(100, 50), Line(100, 50, 102, 60), Line(100, 50, 200, 100)}},
        {3, 2, {Square(102, 60), Line(102, 60, 100, 50), Line(102, 60, 30, 2), Line(102, 60, 0, 8)}},
        {3, 3, {Square(30, 2), Line(30, 2, 102, 60), Line(30, 2, 4, 4)}},
        {1, 1, {Square(100, 50)}},  // a single point: its square only
        {3, 0, {}},                 // nothing selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.Count << ", selected " << c.Selected);
        PathModelFixture f;
        SetThreePoints(f);
        f.SetCount(c.Count);  // the points stay
        // Grab ignores 0, so the case with nothing selected relies on the path having no selection
        // after SetPoints.
        f.Model.Path().Grab(c.Selected);
        f.Model.ToggleSelection();
        EXPECT_EQ(DrawnFigures(f.Canvas), c.Expected);
    }
}

TEST(PlanViewPixels, RandomPathsAndDragsMatchAFreshPaintAndToggleBackToTheMap)
{
    std::mt19937 random(2024);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Yields multiples of one half from 0 up to and including the size. For a width of 321 the
    // largest value is 321, one past the last column, so figures cut by the edge occur too.
    auto coordinate = [&](int size) { return uniform(0, 2 * size) / 2.0f; };  // halves included

    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        PlanViewFixture f;
        const int count = uniform(2, 30);
        std::vector<TPathPoint> camera, view;
        for (int i = 0; i < count; ++i) {
            camera.push_back(At(coordinate(f.PlanW), coordinate(f.PlanH)));
            // About one view point in three coincides with its camera point, which gives view
            // lines without length; these must draw nothing.
            view.push_back(uniform(0, 2) == 0 ? camera.back() : At(coordinate(f.PlanW), coordinate(f.PlanH)));
        }
        f.SetPoints(camera, view);
        // RepaintDialog starts again from the bare map and then paints the overlay, whereas
        // PathBoxPaint on its own inverts whatever is there. Calling it twice therefore erases the
        // overlay.
        f.Controls.RepaintDialog();
        const QImage painted = f.Image.Image().copy();
        ASSERT_EQ(painted, FreshPaint(f));
        // Without this check, a model and a painter that both drew nothing would pass the
        // comparison above.
        ASSERT_NE(painted, f.Map);

        // Any toggles, repeated, undo themselves, and a second paint undoes the first.
        std::vector<int> toggled;
        // Goes up to two entries beyond the count, so toggles of a selection outside the path are
        // covered. With at most 30 points the index stays within the 32 that Grab accepts.
        for (int k = 0; k < 12; ++k) toggled.push_back(uniform(1, count + 2));
        // The second pass repeats the same toggles, so each pixel is inverted an even number of
        // times by them, whatever figures overlap.
        for (int pass = 0; pass < 2; ++pass)
            for (int s : toggled) {
                f.Model.Path().Grab(s);
                f.Model.ToggleSelection();
            }
        EXPECT_EQ(f.Image.Image(), painted);
        f.Model.PathBoxPaint();
        EXPECT_EQ(f.Image.Image(), f.Map);
        f.Model.PathBoxPaint();

        // Presses that grab, append or find nothing, each followed by a drag that may leave the
        // view; every step leaves exactly what a fresh paint of the new path shows. (No release:
        // from four points on it would generate and draw curves.)
        f.Model.Path().Grab(uniform(1, count));
        for (int drag = 0; drag < 8; ++drag) {
            const TMouseButton button = uniform(0, 2) == 0 ? TMouseButton::Right : TMouseButton::Left;
            TShiftState state;
            state.Left = button == TMouseButton::Left;
            state.Right = !state.Left;
            // The count is read again for each drag, because an earlier press may have appended a
            // point.
            const int near = uniform(1, f.Model.PointCount());
            const TPathPoint& target =
                button == TMouseButton::Left ? f.Model.ControlPoints()[near] : f.Model.ViewPoints()[near];
            // Each axis is chosen separately: half the time within 6 pixels of the target, which
            // is around the border of its square, otherwise anywhere in the view. This mixes hits,
            // near misses and presses on empty ground.
            const int x = uniform(0, 1) ? static_cast<int>(target.X) + uniform(-6, 6) : uniform(0, f.PlanW - 1);
            const int y = uniform(0, 1) ? static_cast<int>(target.Z) + uniform(-6, 6) : uniform(0, f.PlanH - 1);
            f.Model.PathBoxMouseDown(button, state, x, y);
            ASSERT_EQ(f.Image.Image(), FreshPaint(f)) << "after the press at " << x << "," << y;
            for (int move = 0; move < 5; ++move) {
                f.Model.PathBoxMouseMove(uniform(-40, f.PlanW + 40), uniform(-40, f.PlanH + 40));
                ASSERT_EQ(f.Image.Image(), FreshPaint(f)) << "drag " << drag << ", move " << move;
            }
        }
        // One more paint must remove the whole overlay. A pixel that a drag had wrongly left or
        // dropped would remain visible against the map.
        f.Model.PathBoxPaint();
        EXPECT_EQ(f.Image.Image(), f.Map);
    }
}

TEST(PlanViewPixels, PathsBuiltByAppendingMatchAFreshPaintAfterEveryEvent)
{
    TShiftState left;
    left.Left = true;
    TShiftState right;
    right.Right = true;
    struct Event {
        enum { Press, RightPress, Move, Release } What;
        int X, Y;
    };
    struct Case {
        const char* Name;
        std::vector<Event> Events;
    };
    // No case goes beyond three points, so the releases stay below the four from which curves are
    // generated. In the second case the presses at (182, 88) and (58, 52) miss the points by 2
    // pixels and must still grab them rather than append. In the third, control point 2 ends
    // exactly on its view point at (170, 70), so a view line shrinks to nothing during a drag.
    const std::vector<Case> cases = {
        {"click, click, drag point 1",
         {{Event::Press, 100, 100},
          {Event::Release, 100, 100},
          {Event::Press, 200, 150},
          {Event::Release, 200, 150},
          {Event::Press, 100, 100},
          {Event::Move, 130, 80},
          {Event::Move, 150, 60},
          {Event::Release, 150, 60}}},
        {"click, drag point 1, click, drag point 2, drag point 1",
         {{Event::Press, 40, 40},
          {Event::Move, 60, 50},
          {Event::Release, 60, 50},
          {Event::Press, 180, 90},
          {Event::Release, 180, 90},
          {Event::Press, 182, 88},
          {Event::Move, 220, 120},
          {Event::Release, 220, 120},
          {Event::Press, 58, 52},
          {Event::Move, 20, 200},
          {Event::Release, 20, 200}}},
        {"three clicks, a view point pulled aside, its control point dragged back over it",
         {{Event::Press, 50, 50},
          {Event::Release, 50, 50},
          {Event::Press, 150, 50},
          {Event::Release, 150, 50},
          {Event::Press, 150, 150},
          {Event::Release, 150, 150},
          {Event::RightPress, 150, 50},
          {Event::Move, 170, 70},
          {Event::Release, 170, 70},
          {Event::Press, 150, 50},
          {Event::Move, 170, 70},
          {Event::Release, 170, 70}}},
        {"a single point dragged",
         {{Event::Press, 10, 10}, {Event::Move, 30, 30}, {Event::Move, 0, 0}, {Event::Release, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PlanViewFixture f;
        f.Controls.RepaintDialog();  // the fresh dialog: the bare map
        ASSERT_EQ(f.Image.Image(), f.Map);
        for (size_t k = 0; k < c.Events.size(); ++k) {
            const Event& e = c.Events[k];
            switch (e.What) {
            case Event::Press: f.Model.PathBoxMouseDown(TMouseButton::Left, left, e.X, e.Y); break;
            case Event::RightPress: f.Model.PathBoxMouseDown(TMouseButton::Right, right, e.X, e.Y); break;
            case Event::Move: f.Model.PathBoxMouseMove(e.X, e.Y); break;
            case Event::Release: f.Model.PathBoxMouseUp(); break;
            }
            // Comparing after each event, and not only at the end, names the first step that went
            // wrong; two later errors could otherwise cancel out, since figures are inverted.
            ASSERT_EQ(f.Image.Image(), FreshPaint(f)) << "after event " << k;
        }
        f.Model.PathBoxPaint();
        EXPECT_EQ(f.Image.Image(), f.Map) << "erasing the whole overlay leaves no stray pixel";
    }
}

TEST(PlanViewPixels, RandomPathsBuiltByAppendingAndDraggingMatchAFreshPaint)
{
    std::mt19937 random(77);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    TShiftState left;
    left.Left = true;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        PlanViewFixture f;
        f.Controls.RepaintDialog();
        // Presses only (a release from four points on would generate and draw curves).
        while (f.Model.PointCount() < 20) {
            // A press may land on an existing point and grab it instead of appending, so the loop
            // runs until the count is reached and not for a fixed number of presses. Stopping at
            // 20 keeps the path clear of the limit of 32.
            f.Model.PathBoxMouseDown(TMouseButton::Left, left, uniform(0, f.PlanW - 1), uniform(0, f.PlanH - 1));
            ASSERT_EQ(f.Image.Image(), FreshPaint(f)) << "after appending point " << f.Model.PointCount();
            if (uniform(0, 1) == 0) continue;
            // Copied rather than referenced, because the press and the move that follow may change
            // the stored points.
            const TPathPoint grabbed = f.Model.ControlPoints()[uniform(1, f.Model.PointCount())];
            f.Model.PathBoxMouseDown(TMouseButton::Left, left, static_cast<int>(grabbed.X),
                                     static_cast<int>(grabbed.Z));
            f.Model.PathBoxMouseMove(uniform(0, f.PlanW), uniform(0, f.PlanH));
            ASSERT_EQ(f.Image.Image(), FreshPaint(f)) << "after a drag with " << f.Model.PointCount() << " points";
        }
        f.Model.PathBoxPaint();
        EXPECT_EQ(f.Image.Image(), f.Map);
    }
}

TEST(PlanViewPixels, DragWithNothingSelectedDrawsAndWritesNothing)
{
    struct Case {
        const char* Name;
        int Count;
        TMouseButton Button;
        bool Shift;
    };
    // Four ways for a press to end without a selection: the first two do not append to an empty
    // path, the third finds no room among 32 points, and the last finds no view point nearby.
    const std::vector<Case> cases = {
        {"empty path, right press", 0, TMouseButton::Right, false},
        {"empty path, shift-left press", 0, TMouseButton::Left, true},
        {"full list, left press away from every point", 32, TMouseButton::Left, false},
        {"loaded points, middle press away from every view point", 3, TMouseButton::Middle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PlanViewFixture f;
        std::vector<TPathPoint> camera;
        // Lays the points out in rows of eight, 8 pixels apart. Even the full list ends at (76,
        // 44), far from the press at (250, 200).
        for (int i = 0; i < c.Count; ++i) camera.push_back(At(20.0f + 8 * (i % 8), 20.0f + 8 * (i / 8)));
        f.SetPoints(camera, camera);
        f.Controls.RepaintDialog();
        const QImage before = f.Image.Image().copy();
        // One element more than the number of points, because slot 0 is stored as well. Comparing
        // the raw bytes also catches a write to slot 0 or to an entry beyond the count.
        TPathPoint controlBefore[MaxPathPoints + 1], viewBefore[MaxPathPoints + 1];
        std::memcpy(controlBefore, f.Model.ControlPoints(), sizeof controlBefore);
        std::memcpy(viewBefore, f.Model.ViewPoints(), sizeof viewBefore);

        TShiftState state;
        state.Shift = c.Shift;
        state.Left = c.Button == TMouseButton::Left;
        state.Right = c.Button == TMouseButton::Right;
        state.Middle = c.Button == TMouseButton::Middle;
        f.Model.PathBoxMouseDown(c.Button, state, 250, 200);
        // The moves arrive as in a real drag, the second one outside the view. With no selection
        // they must neither draw marks nor write to any entry.
        f.Model.PathBoxMouseMove(260, 210);
        f.Model.PathBoxMouseMove(-5, 400);

        EXPECT_EQ(f.Model.Selected(), 0);
        EXPECT_EQ(f.Model.PointCount(), c.Count);
        EXPECT_EQ(f.Image.Image(), before);
        EXPECT_EQ(std::memcmp(controlBefore, f.Model.ControlPoints(), sizeof controlBefore), 0);
        EXPECT_EQ(std::memcmp(viewBefore, f.Model.ViewPoints(), sizeof viewBefore), 0);
    }
}

TEST(PlanViewPixels, DraggingAnEntryBeyondTheLoadedPointsShowsUntilTheNextRepaint)
{
    PlanViewFixture f;
    f.SetPoints({At(50, 50), At(120, 60)}, {At(50, 50), At(120, 60)});
    f.Model.Path().Grab(5);  // selected before a script with two points was loaded
    f.Controls.RepaintDialog();
    const QImage painted = f.Image.Image().copy();

    TShiftState right;
    right.Right = true;
    // The press finds no view point and leaves the earlier selection in place, so the following
    // move drags entry 5 although the path has two points.
    f.Model.PathBoxMouseDown(TMouseButton::Right, right, 250, 200);
    f.Model.PathBoxMouseMove(200, 150);
    EXPECT_EQ(f.Model.ViewPoints()[5].X, 200.0f);
    EXPECT_EQ(f.Model.ViewPoints()[5].Z, 150.0f);
    EXPECT_NE(f.Image.Image(), painted);
    // The paint covers only the entries within the count, so starting again from the map removes
    // the marks of entry 5 while its stored position stays changed.
    f.Controls.RepaintDialog();
    EXPECT_EQ(f.Image.Image(), painted);
}

TEST(PlanViewPixels, PointsFarBeyondTheViewOrNotNumbersDrawSafely)
{
    // None of these values can be converted to an int with a defined result in C++, so the drawing
    // code has to deal with them before it has pixel coordinates.
    const float huge = 1e30f, inf = std::numeric_limits<float>::infinity(),
                nan = std::numeric_limits<float>::quiet_NaN();
    PlanViewFixture f;
    f.SetPoints({At(100, 100), At(huge, -huge), At(nan, 50), At(-inf, inf)},
                {At(100, 100), At(60, 60), At(0, nan), At(5, 5)});
    f.Controls.RepaintDialog();
    const QImage painted = f.Image.Image().copy();
    // Point 1 at (100, 100) is an ordinary one, so its square must still be visible among the
    // others.
    EXPECT_NE(painted, f.Map);
    // Each toggle pair must cancel out, which requires that the same out-of-range point leads to
    // the same pixels every time it is drawn.
    for (int s = 1; s <= 4; ++s) {
        f.Model.Path().Grab(s);
        f.Model.ToggleSelection();
        f.Model.ToggleSelection();
    }
    EXPECT_EQ(f.Image.Image(), painted);
    f.Model.PathBoxPaint();
    EXPECT_EQ(f.Image.Image(), f.Map);
}
