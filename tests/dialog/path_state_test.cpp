// The path as a value: its verbs and the invariants they keep.
#include "dialog/path_state.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

bool IsAt(const TPathPoint& p, float x, float y, float z)
{
    // The comparison is exact, without a tolerance, because the tests use whole numbers that a
    // float holds unrounded.
    return p.X == x && p.Y == y && p.Z == z;
}

TEST(PathState, AppendPairStopsAtEitherLimitAndSelectsWhatItAppends)
{
    // The smaller of the requested maximum and 32 decides, so a maximum of 40 still stops at 32
    // and a maximum of 0 refuses the very first pair.
    const struct {
        int32_t MaxPoints;
        int Appended;
    } cases[] = {{32, 32}, {1, 1}, {40, 32}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.MaxPoints);
        TPathState path;
        path.SelectType(ptFlight, 4, c.MaxPoints);
        int appended = 0;
        // Forty tries run past the largest limit, so each case ends through a refusal. AppendPair
        // returns an index counted from 1, which leaves 0 free to mean that nothing was appended.
        for (int k = 1; k <= 40; ++k) {
            const int i = path.AppendPair(static_cast<float>(k), static_cast<float>(2 * k));
            if (i == 0) break;
            EXPECT_EQ(i, k);
            EXPECT_EQ(path.Selected(), k);
            ++appended;
        }
        EXPECT_EQ(appended, c.Appended);
        EXPECT_EQ(path.PointCount(), c.Appended);
        EXPECT_EQ(path.Selected(), c.Appended);
    }
}

// Heights belong to the slot, not to the appended pair: AppendPair writes X and Z and leaves Y
// alone, so the 300 and 250 set before Reset turn up again in the pair appended at (70, 80).
TEST(PathState, AppendingOverAnOldEntryKeepsItsHeights)
{
    TPathState path;
    path.AppendPair(10, 20);
    path.SetControlHeight(1, 300);
    path.SetViewHeight(1, 250);
    path.Reset();
    EXPECT_EQ(path.PointCount(), 0);
    EXPECT_EQ(path.Selected(), 0);
    EXPECT_TRUE(IsAt(path.ControlPoints()[1], 10, 300, 20));  // Reset keeps the stored points
    EXPECT_EQ(path.AppendPair(70, 80), 1);
    EXPECT_TRUE(IsAt(path.ControlPoints()[1], 70, 300, 80));
    EXPECT_TRUE(IsAt(path.ViewPoints()[1], 70, 250, 80));
}

TEST(PathState, VerbsOnAPairOutside1To32ChangeNothing)
{
    TPathState path;
    path.AppendPair(5, 6);
    path.Grab(1);
    const TPathState before = path;
    for (int i : {0, -1, 33, 1000}) {
        path.Grab(i);
        path.MoveControlPoint(i, 1, 1);
        path.MoveViewPoint(i, 1, 1);
        path.SetControlHeight(i, 9);
        path.SetViewHeight(i, 9);
    }
    EXPECT_EQ(path.Selected(), 1);
    // Starts at 0 because the arrays have a slot 0 although no pair lives there; a write through
    // index 0 would show up here.
    for (int i = 0; i <= MaxPathPoints; ++i) {
        EXPECT_TRUE(IsAt(path.ControlPoints()[i], before.ControlPoints()[i].X, before.ControlPoints()[i].Y,
                         before.ControlPoints()[i].Z))
            << i;
        EXPECT_TRUE(
            IsAt(path.ViewPoints()[i], before.ViewPoints()[i].X, before.ViewPoints()[i].Y, before.ViewPoints()[i].Z))
            << i;
    }
}

TEST(PathState, MovesKeepHeightsAndTouchOneList)
{
    TPathState path;
    path.AppendPair(5, 6);
    path.SetControlHeight(1, 100);
    path.SetViewHeight(1, 200);
    path.MoveControlPoint(1, 50, 60);
    EXPECT_TRUE(IsAt(path.ControlPoints()[1], 50, 100, 60));
    EXPECT_TRUE(IsAt(path.ViewPoints()[1], 5, 200, 6));
    path.MoveViewPoint(1, 7, 8);
    EXPECT_TRUE(IsAt(path.ViewPoints()[1], 7, 200, 8));
    EXPECT_TRUE(IsAt(path.ControlPoints()[1], 50, 100, 60));
}

TEST(PathState, ReplaceFromScriptTakesPairsUpToTheCountAndKeepsTheSelectionAndTheLimits)
{
    const struct {
        int32_t Count;
        int32_t Kept;
    } cases[] = {{2, 2}, {0, 0}, {-3, 0}, {40, 32}, {32, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Count);
        TPathState path;
        // The maximum of one point shows that a script is not held to it: a script of 2 points is
        // kept whole.
        path.SelectType(ptOutPanorama, 1, 1);
        path.AppendPair(1, 1);
        // Grab and the moves accept an index from 1 to 32 whatever the point count is, so entries
        // 5 and 3 can be used while the path holds one pair.
        path.Grab(5);
        path.MoveControlPoint(3, 33, 33);
        TScriptPath script;
        script.PathType = ptInPanorama;
        script.PointCount = c.Count;
        for (int i = 0; i < MaxPathPoints; ++i) {
            // Script arrays count from 0 and path arrays from 1: script entry 0, with X = 1, is
            // expected in path entry 1.
            script.ControlPoints[i] = {static_cast<float>(i + 1), 2, 3};
            script.ViewPoints[i] = {7, 8, static_cast<float>(i + 1)};
        }
        path.ReplaceFromScript(script);
        EXPECT_EQ(path.PathType(), ptInPanorama);
        EXPECT_EQ(path.PointCount(), c.Kept);
        EXPECT_EQ(path.Selected(), 5);
        EXPECT_EQ(path.MinPoints(), 1);
        EXPECT_EQ(path.MaxPoints(), 1);
        for (int i = 1; i <= MaxPathPoints; ++i) {
            if (i <= c.Kept) {
                EXPECT_TRUE(IsAt(path.ControlPoints()[i], static_cast<float>(i), 2, 3)) << i;
                EXPECT_TRUE(IsAt(path.ViewPoints()[i], 7, 8, static_cast<float>(i))) << i;
            } else {
                // Beyond the count the stored points stay: the appended pair 1, point 3 moved.
                const float x = i == 1 ? 1 : i == 3 ? 33 : 0;
                EXPECT_EQ(path.ControlPoints()[i].X, x) << i;
                EXPECT_EQ(path.ViewPoints()[i].Z, i == 1 ? 1 : 0) << i;
            }
        }
    }
}

}  // namespace
