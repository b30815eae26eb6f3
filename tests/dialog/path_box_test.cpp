// The plan-view editor driven by Qt mouse events on the PathBox widget.
#include "dialog/path_box.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "plan_view_fixture.h"
#include "support/mouse_events.h"

namespace {
// The plan view on screen, wired to the model as the dialog wires it.
struct PathBoxFixture : PlanViewFixture {
    // Box belongs to the derived fixture, so the Image and Model it is built on exist before it
    // and outlive it.
    TPathBox Box{Image, Model};

    PathBoxFixture()
    {
        Box.resize(PlanW, PlanH);
        Box.show();
    }

    // One event with exactly these buttons and keys; presses are followed by no implicit release.
    void Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys,
              QPoint at)
    {
        // Button, held buttons and keys pass through unchecked, so a test can describe states the
        // QTest helpers don't produce, such as a second button already held.
        SendMouse(&Box, type, at, button, buttons, keys);
    }
    void Press(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mousePress(&Box, button, keys, at);
    }
    // A move names no button of its own; what counts as dragging is told by the held set, and
    // Qt::NoButton there means the mouse merely passes over.
    void MoveTo(QPoint at, Qt::MouseButtons held) { Send(QEvent::MouseMove, Qt::NoButton, held, Qt::NoModifier, at); }
    void Release(Qt::MouseButton button, QPoint at) { QTest::mouseRelease(&Box, button, Qt::NoModifier, at); }
    void Click(Qt::MouseButton button, QPoint at)
    {
        Press(button, at);
        Release(button, at);
    }
    // A press, a drag through the given positions and the release at the last of them.
    void Drag(Qt::MouseButton button, QPoint from, std::vector<QPoint> path)
    {
        // Consecutive positions matter, because the model compares the two points before each
        // move. An empty path degenerates to a click at the starting place.
        Press(button, from);
        for (QPoint p : path) MoveTo(p, button);
        Release(button, path.empty() ? from : path.back());
    }

    // Pairs are numbered from 1, so Control(1) and View(1) are the first pair.
    const TPathPoint& Control(int i) const { return Model.ControlPoints()[i]; }
    const TPathPoint& View(int i) const { return Model.ViewPoints()[i]; }
};

bool IsAt(const TPathPoint& p, float x, float z)
{
    // Exact comparison is fine here: pointer positions are small whole numbers, which a float
    // holds without rounding.
    return p.X == x && p.Z == z;
}

// The map with only the given square inverted, built straight from the image's figures.
QImage MapWithSquare(const QImage& map, int x, int z)
{
    TPlanImage expected;
    expected.SetMap(map);
    // The frame reaches 6 pixels to each side of the centre, so a point at (100, 100) gives
    // corners (94, 94) and (106, 106).
    expected.InvertFrame(x - 6, z - 6, x + 6, z + 6);
    // The deep copy keeps the pixels independent of the local image, which is gone once the
    // function returns.
    return expected.Image().copy();
}
}  // namespace

TEST(PathBoxEditing, FirstPressAppendsAPairAtThePointerAndTheReleaseOnlyRebuildsTheProfile)
{
    PathBoxFixture f;
    // The button stays down through the next checks, which separates what the press does from what
    // the release adds.
    f.Press(Qt::LeftButton, {100, 100});
    EXPECT_EQ(f.Model.PointCount(), 1);
    EXPECT_EQ(f.Model.Selected(), 1);
    EXPECT_TRUE(IsAt(f.Control(1), 100, 100));
    EXPECT_TRUE(IsAt(f.View(1), 100, 100));
    const float height = static_cast<float>(500 + f.TerrainUnder(100, 100));  // 10600
    // 10600 is the 500 added to a terrain height of 10100; both points of the pair get it.
    EXPECT_EQ(f.Control(1).Y, height);
    EXPECT_EQ(f.View(1).Y, height);
    EXPECT_FALSE(f.Controls.Generate);
    EXPECT_EQ(f.Image.Image(), MapWithSquare(f.Map, 100, 100));

    f.Release(Qt::LeftButton, {100, 100});
    EXPECT_FALSE(f.Controls.Save);  // no generation
    EXPECT_EQ(f.Controls.Repaints, 0);
    // After the release a move drags nothing.
    f.MoveTo({130, 120}, Qt::NoButton);
    EXPECT_TRUE(IsAt(f.Control(1), 100, 100));
    // The profile shows no height yet: it holds point 1's, at distance 0, for the next segment.
    for (int series = 1; series <= 3; ++series) EXPECT_TRUE(f.Graph.Points(series).empty()) << series;
    // A further rebuild without the full flag brings out the held height, so series 2 gets its
    // single point at distance 0.
    f.Model.RebuildProfile(false);
    ASSERT_EQ(f.Graph.Points(2).size(), 1u);
    EXPECT_EQ(f.Graph.Points(2)[0].X, 0.0);
    EXPECT_EQ(f.Graph.Points(2)[0].Y, height);
}

TEST(PathBoxEditing, TheFourthPointEnablesGenerateAndFromThenOnEveryReleaseGenerates)
{
    PathBoxFixture f;
    // The corners lie at least 160 pixels apart, so no click here can grab an earlier point
    // instead of appending.
    const std::vector<QPoint> corners = {{40, 40}, {280, 40}, {280, 200}, {40, 200}};
    for (int i = 0; i < 3; ++i) {
        f.Click(Qt::LeftButton, corners[i]);
        // The view point was just created at this same corner, so the right press finds it in
        // reach and the drag shifts it 20 pixels both ways. Otherwise the two curves would share
        // their course and one colour could hide the other.
        f.Drag(Qt::RightButton, corners[i], {corners[i] + QPoint(20, 20)});  // the target path apart
    }
    EXPECT_FALSE(f.Controls.Generate);
    EXPECT_FALSE(f.Controls.Save);
    EXPECT_EQ(f.Model.LastFrame(), 0);

    f.Press(Qt::LeftButton, corners[3]);
    // The count reaches four on the press, so Generate changes before the release, while Save
    // waits for the generation the release starts.
    EXPECT_TRUE(f.Controls.Generate);
    EXPECT_FALSE(f.Controls.Save);
    f.Release(Qt::LeftButton, corners[3]);
    EXPECT_TRUE(f.Controls.Save);
    EXPECT_GE(f.Controls.Repaints, 1);
    EXPECT_GT(f.Model.LastFrame(), 0);
    // The generation drew the curves over a fresh overlay: both colours are on the plan view.
    bool purple = false, fuchsia = false;
    for (int y = 0; y < f.PlanH; ++y)
        for (int x = 0; x < f.PlanW; ++x) {
            purple |= f.Image.Image().pixel(x, y) == qRgb(128, 0, 128);
            fuchsia |= f.Image.Image().pixel(x, y) == qRgb(255, 0, 255);
        }
    EXPECT_TRUE(purple && fuchsia);

    // A release after a press that changed nothing generates again.
    f.Controls.Save = false;
    const int repaints = f.Controls.Repaints;
    // The view points are at (60, 60), (300, 60), (300, 220) and (40, 200), all far out of reach,
    // and a target press appends nothing. The click thus leaves the path alone.
    f.Click(Qt::RightButton, {160, 120});
    EXPECT_EQ(f.Model.PointCount(), 4);
    EXPECT_TRUE(f.Controls.Save);
    EXPECT_GT(f.Model.LastFrame(), 0);
    EXPECT_GT(f.Controls.Repaints, repaints);
}

TEST(PathBoxEditing, APressGrabsAControlPointWithinSixPixelsOnEachAxisOrAppends)
{
    struct Case {
        QPoint Press;
        bool Grabs;
    };
    // Offsets of 6 on both axes at once still grab, so the reach is a square and not a circle; 7
    // on either axis alone is enough to miss.
    const std::vector<Case> cases = {
        {{106, 94}, true},   {{94, 106}, true},  {{100, 100}, true},
        {{107, 100}, false}, {{100, 93}, false}, {{93, 107}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Press.x() << "," << c.Press.y());
        PathBoxFixture f;
        f.Click(Qt::LeftButton, {100, 100});
        f.Press(Qt::LeftButton, c.Press);
        if (c.Grabs) {
            EXPECT_EQ(f.Model.PointCount(), 1);
            // A grab moves the control point to the pointer at once, without waiting for a move
            // event.
            EXPECT_TRUE(IsAt(f.Control(1), c.Press.x(), c.Press.y()));
            EXPECT_TRUE(IsAt(f.View(1), 100, 100));  // the view point stays at the press
        } else {
            EXPECT_EQ(f.Model.PointCount(), 2);
            EXPECT_EQ(f.Model.Selected(), 2);
            EXPECT_TRUE(IsAt(f.Control(1), 100, 100));
            EXPECT_TRUE(IsAt(f.Control(2), c.Press.x(), c.Press.y()));
        }
        f.Release(Qt::LeftButton, c.Press);
    }
}

TEST(PathBoxEditing, OfTwoPointsInReachTheLowerIndexIsGrabbed)
{
    PathBoxFixture f;
    f.Click(Qt::LeftButton, {110, 100});
    f.Click(Qt::LeftButton, {100, 100});  // 10 pixels away: a second pair
    ASSERT_EQ(f.Model.PointCount(), 2);
    // The pointer is 5 pixels across and 3 down from both points, so distance cannot decide and
    // only the order of the indices does.
    f.Press(Qt::LeftButton, {105, 103});
    EXPECT_EQ(f.Model.Selected(), 1);
    EXPECT_TRUE(IsAt(f.Control(1), 105, 103));
    EXPECT_TRUE(IsAt(f.Control(2), 100, 100));
    f.Release(Qt::LeftButton, {105, 103});
}

TEST(PathBoxEditing, WithAFullListAPressAppendsNothingAndTheDragMovesThePointSelectedLast)
{
    PathBoxFixture f;
    // Eight columns by four rows, 20 pixels apart, from (20, 20) to (160, 80). The spacing exceeds
    // the reach of 6, so each click appends until the list holds 32.
    for (int i = 0; i < 32; ++i) f.Click(Qt::LeftButton, {20 + 20 * (i % 8), 20 + 20 * (i / 8)});
    ASSERT_EQ(f.Model.PointCount(), 32);
    f.Click(Qt::LeftButton, {20 + 20 * 3, 20});  // grabs point 4 and leaves it selected
    ASSERT_EQ(f.Model.Selected(), 4);

    // No point is near (300, 220) and there is no room for a new one, so the press leaves both
    // count and selection alone.
    f.Press(Qt::LeftButton, {300, 220});
    EXPECT_EQ(f.Model.PointCount(), 32);
    EXPECT_EQ(f.Model.Selected(), 4);
    // The move acts on the selected index, not on something the press had to hit, so point 4 jumps
    // from (80, 20) to the pointer.
    f.MoveTo({250, 210}, Qt::LeftButton);
    f.Release(Qt::LeftButton, {250, 210});
    EXPECT_TRUE(IsAt(f.Control(4), 250, 210));
}

TEST(PathBoxEditing, ButtonsAndKeysChooseTheTargetOrTheCameraPath)
{
    struct Case {
        const char* Name;
        QEvent::Type Type;
        Qt::MouseButton Button;
        Qt::MouseButtons Held;
        Qt::KeyboardModifiers Keys;
        // True when the event should edit the view point, false when it should edit the control
        // point or append a pair.
        bool Target;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Shift turns a left press into a target press under narrow conditions: no other modifier, no
    // other button held, and not the second press of a double-click. The right and middle buttons
    // choose the target without it.
    const std::vector<Case> cases = {
        {"left", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, none, false},
        {"right", QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, none, true},
        {"middle", QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, none, true},
        {"shift left", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, true},
        {"shift ctrl left", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
         Qt::ShiftModifier | Qt::ControlModifier, false},
        {"shift alt left", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
         Qt::ShiftModifier | Qt::AltModifier, false},
        {"shift left, right held", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton | Qt::RightButton,
         Qt::ShiftModifier, false},
        {"shift left, second press of a double-click", QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton,
         Qt::ShiftModifier, false},
        {"ctrl left", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier, false},
        {"ctrl right", QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::ControlModifier, true},
        {"shift right", QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PathBoxFixture f;
        // Point 1's view point 40 pixels away from it, where the presses land.
        f.Click(Qt::LeftButton, {100, 100});
        f.Drag(Qt::RightButton, {100, 100}, {{140, 100}});
        ASSERT_TRUE(IsAt(f.View(1), 140, 100));

        // (142, 103) is 2 and 3 pixels from the view point but 42 from the control point. A target
        // press therefore grabs view point 1, while a camera press finds nothing in reach and
        // appends pair 2, so the point count tells the two apart.
        f.Send(c.Type, c.Button, c.Held, c.Keys, {142, 103});
        if (c.Target) {
            EXPECT_EQ(f.Model.PointCount(), 1);
            EXPECT_TRUE(IsAt(f.View(1), 142, 103));
        } else {
            EXPECT_EQ(f.Model.PointCount(), 2);
            EXPECT_TRUE(IsAt(f.Control(2), 142, 103));
        }
        // Qt reports the buttons still down after a release, so the released one is taken out of
        // the held set.
        f.Send(QEvent::MouseButtonRelease, c.Button, c.Held & ~Qt::MouseButtons(c.Button), Qt::NoModifier, {142, 103});
        // Applies to the case with the right button held as well, whose second button must also
        // come up before the next move.
        if (c.Held != Qt::MouseButtons(c.Button)) f.Release(Qt::RightButton, {142, 103});
        // Released, a move drags nothing.
        const TPathPoint control = f.Control(c.Target ? 1 : 2), view = f.View(c.Target ? 1 : 2);
        // Comparing with the positions saved after the release shows that neither kind of drag is
        // still under way.
        f.MoveTo({170, 130}, Qt::NoButton);
        EXPECT_TRUE(IsAt(f.Control(c.Target ? 1 : 2), control.X, control.Z));
        EXPECT_TRUE(IsAt(f.View(c.Target ? 1 : 2), view.X, view.Z));
    }
}

TEST(PathBoxEditing, DragsBeyondTheViewPinThePointAtZeroOrTheViewSize)
{
    struct Case {
        QPoint Pointer;
        float X, Z;
    };
    const std::vector<Case> cases = {
        {{400, 100}, 321, 100}, {{321, 240}, 321, 240}, {{322, 241}, 321, 241}, {{150, 900}, 150, 241},
        {{-1, 100}, 0, 100},    {{100, -30}, 100, 0},   {{-500, -500}, 0, 0},   {{320, 240}, 320, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Pointer.x() << "," << c.Pointer.y());
        PathBoxFixture f;
        // The first step stays inside the view and the second may leave it, so the pin is tested
        // on a drag already in progress.
        f.Drag(Qt::LeftButton, {100, 100}, {{200, 150}, c.Pointer});
        EXPECT_TRUE(IsAt(f.Control(1), c.X, c.Z));
        EXPECT_TRUE(IsAt(f.View(1), c.X, c.Z));  // a fresh pair drags together
        // The upper pins, 321 and 241, lie one past the last pixel, where no height is compared.
        if (c.X < f.PlanW && c.Z < f.PlanH) {    // heights past the last cell are the terrain lookup's business
            EXPECT_EQ(f.Control(1).Y, static_cast<float>(500 + f.TerrainUnder(int(c.X), int(c.Z))));
        }
        // Starts on the view point's pinned place and sends it elsewhere: a pointer of (400, 100)
        // becomes (1200, -100), which pins to (321, 0), and (-500, -500) becomes (-1500, 500),
        // which pins to (0, 241).
        f.Drag(Qt::RightButton, {static_cast<int>(c.X), static_cast<int>(c.Z)}, {{c.Pointer.x() * 3, -c.Pointer.y()}});
        EXPECT_TRUE(IsAt(f.View(1), std::clamp(c.Pointer.x() * 3, 0, 321), std::clamp(-c.Pointer.y(), 0, 241)));
    }
}

TEST(PathBoxEditing, TheViewPointFollowsItsControlPointWhenWithinSixBeforeTheMove)
{
    struct Case {
        QPoint ViewAt;  // where a right-button drag put view point 1; control point 1 is at (100, 100)
        bool Follows;
    };
    const std::vector<Case> cases = {
        {{100, 100}, true},  {{106, 106}, true}, {{94, 100}, true},
        {{107, 100}, false}, {{100, 93}, false}, {{150, 150}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ViewAt.x() << "," << c.ViewAt.y());
        PathBoxFixture f;
        f.Click(Qt::LeftButton, {100, 100});
        f.Drag(Qt::RightButton, {100, 100}, {c.ViewAt});
        // Pressing exactly on the control point leaves it at (100, 100), so the gap at the first
        // move is the one in the table. At (94, 100) it is 6 and both points jump to (200, 180);
        // from there they coincide and stay together. At (107, 100) it is 7 and the view point is
        // left behind.
        f.Drag(Qt::LeftButton, {100, 100}, {{200, 180}, {210, 190}});
        EXPECT_TRUE(IsAt(f.Control(1), 210, 190));
        if (c.Follows)
            EXPECT_TRUE(IsAt(f.View(1), 210, 190));
        else
            EXPECT_TRUE(IsAt(f.View(1), c.ViewAt.x(), c.ViewAt.y()));
    }
}

TEST(PathBoxEditing, APressFivePixelsAsideMovesOnlyTheControlPointAndTheDragBringsBoth)
{
    PathBoxFixture f;
    f.Click(Qt::LeftButton, {100, 100});
    f.Press(Qt::LeftButton, {105, 100});
    EXPECT_TRUE(IsAt(f.Control(1), 105, 100));
    EXPECT_TRUE(IsAt(f.View(1), 100, 100));
    // The gap before this move is 5, within reach, so the view point goes to the pointer itself
    // and the offset from the press is lost.
    f.MoveTo({130, 110}, Qt::LeftButton);
    EXPECT_TRUE(IsAt(f.Control(1), 130, 110));
    EXPECT_TRUE(IsAt(f.View(1), 130, 110));
    f.Release(Qt::LeftButton, {130, 110});
}

TEST(PathBoxEditing, CameraGrabsAndDragsTakeHeightsFromTheTerrainViewPointEditsKeepThem)
{
    PathBoxFixture f;
    f.Click(Qt::LeftButton, {100, 100});
    // Heights no terrain rule would give, and different for the two points, so an overwrite of
    // either one shows.
    f.SetPairHeights(1, 42.0f, 43.0f);  // as a drag on the profile chart leaves them

    f.Drag(Qt::RightButton, {100, 100}, {{130, 120}});
    EXPECT_EQ(f.Control(1).Y, 42.0f);
    EXPECT_EQ(f.View(1).Y, 43.0f);

    f.Press(Qt::LeftButton, {103, 98});
    const float atPress = static_cast<float>(500 + f.TerrainUnder(103, 98));
    EXPECT_EQ(f.Control(1).Y, atPress);
    // The view point takes the height under the control point, although it stays at (130, 120)
    // itself.
    EXPECT_EQ(f.View(1).Y, atPress);
    f.MoveTo({150, 60}, Qt::LeftButton);
    const float atMove = static_cast<float>(500 + f.TerrainUnder(150, 60));
    EXPECT_EQ(f.Control(1).Y, atMove);
    EXPECT_EQ(f.View(1).Y, atMove);
    EXPECT_TRUE(IsAt(f.View(1), 130, 120));
    f.Release(Qt::LeftButton, {150, 60});
}

TEST(PathBoxEditing, WithASinglePointAViewPointDragTogglesOnlyTheSquare)
{
    PathBoxFixture f;
    f.Click(Qt::LeftButton, {100, 100});
    f.Drag(Qt::RightButton, {100, 100}, {{130, 120}, {160, 130}});
    EXPECT_TRUE(IsAt(f.View(1), 160, 130));
    // No line to the view point's new place: only the square, where the first press drew it.
    EXPECT_EQ(f.Image.Image(), MapWithSquare(f.Map, 100, 100));
}

TEST(PathBoxEditing, AReleaseAfterAGrabRebuildsTheWholeProfile)
{
    PathBoxFixture f;
    f.Click(Qt::LeftButton, {10, 10});
    f.Click(Qt::LeftButton, {200, 10});
    // Series 1 holds the terrain samples by distance along the path, so its largest X tells how
    // long a path the profile covers.
    auto furthest = [&] {
        double x = 0;
        for (const TGraphPoint& p : f.Graph.Points(1)) x = std::max(x, p.X);
        return x;
    };
    // The segment is 190 pixels long; without samples well past 150 the later check could pass on
    // a profile that never held them.
    ASSERT_GT(furthest(), 150.0);
    // Grabbing point 2 and pulling it back to 40 pixels from point 1: the full rebuild drops the
    // terrain samples of the longer segment.
    f.Drag(Qt::LeftButton, {200, 10}, {{50, 10}});
    EXPECT_LT(furthest(), 41.0);
}

TEST(PathBoxEditing, EachEventRepaintsOnlyTheMarksItChanged)
{
    PathBoxFixture f;
    f.Click(Qt::LeftButton, {40, 40});
    f.Click(Qt::LeftButton, {60, 50});
    // Delivers the paints still pending from the setup, which the spy would otherwise count.
    QApplication::processEvents();

    struct PaintSpy : QObject {
        QRegion Painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Regions are united over all paint events, so it makes no difference whether Qt
            // merges the updates of the press and the move.
            if (event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(event)->region();
            // Returning false lets the box handle the event and paint as usual.
            return false;
        }
    } spy;
    f.Box.installEventFilter(&spy);
    f.Press(Qt::LeftButton, {60, 50});
    f.MoveTo({70, 55}, Qt::LeftButton);
    QApplication::processEvents();
    // Taken off before the release, whose own repaints are not part of this measurement.
    f.Box.removeEventFilter(&spy);
    f.Release(Qt::LeftButton, {70, 55});

    // The square and lines of point 2, before and after: within (34, 34) .. (76, 61).
    ASSERT_FALSE(spy.Painted.isEmpty());
    // The upper left corner is point 1 at (40, 40) less 6, where the line from it starts; the
    // lower right is the dragged point at (70, 55) plus 6.
    EXPECT_TRUE(QRect(QPoint(34, 34), QPoint(76, 61)).contains(spy.Painted.boundingRect()))
        << spy.Painted.boundingRect().x() << "," << spy.Painted.boundingRect().y() << " "
        << spy.Painted.boundingRect().width() << "x" << spy.Painted.boundingRect().height();
}

TEST(PathBoxScreen, ARepaintOfTheWindowUnderItShowsThePlanImageAfresh)
{
    // Declared before the dialog so that it outlives the box, which the dialog owns as its Qt
    // parent.
    TPlanImage image;
    image.SetMap(PatternMap(100, 80));
    QDialog dialog;
    dialog.resize(200, 200);
    auto* box = new TPathBox(image, &dialog);
    box->setGeometry(8, 8, 100, 80);
    dialog.show();
    // A screen grab shows the box only once the window system has exposed the window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Runs pending paints first, then cuts the box's area out of the grab and converts it to
    // RGB32, so that the comparison is about pixels and not formats.
    auto onScreen = [&] {
        QApplication::processEvents();
        return dialog.screen()
            ->grabWindow(dialog.winId())
            .toImage()
            .copy(8, 8, 100, 80)
            .convertToFormat(QImage::Format_RGB32);
    };

    image.SetPen({255, 0, 255}, 2);
    image.DrawLine(0, 0, 99, 79);
    // Brings the drawn line to the screen; the check after it makes sure there is a curve to
    // vanish later.
    box->UpdateChanged();
    EXPECT_EQ(onScreen(), image.Image());

    // As the dialog repaints itself whole: the curve must vanish from the screen too.
    image.RestoreMap();
    // Discards the record of the changed area, so the box has nothing left to update by itself and
    // the dialog's repaint alone must bring the restored map to the screen.
    image.TakeDirtyRect();
    dialog.repaint();
    EXPECT_EQ(onScreen(), image.Image());
}
