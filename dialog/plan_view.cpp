// The plan-view overlay and its press, move and release handlers.
//
// The overlay is drawn by inverting pixels, so a dragged point's marks are erased by drawing them
// again at their old place and then drawn at the new one; the plan view itself is never repainted
// during a drag.
#include "dialog/path_model.h"

#include <algorithm>
#include <cmath>

#include "dialog/path_controls.h"
#include "dialog/plan_canvas.h"
#include "terrain/terrain_grid.h"
#include "util/rounding.h"

namespace {
constexpr double GrabTolerance = 6.0;    // per axis, inclusive
constexpr double FollowTolerance = 6.0;  // per axis, inclusive
constexpr int SquareHalfSize = 6;

// A point coordinate as its nearest pixel, halves to even, held within a range. Coordinates from a
// loaded script may be huge or not numbers at all; they are held far outside the plan view so that
// the drawing stays safe.
int ClampedPixel(float value)
{
    constexpr double Far = 1'000'000.0;
    const double pixel = RoundHalfEven(value);
    if (std::isnan(pixel)) return static_cast<int>(-Far);
    return static_cast<int>(std::clamp(pixel, -Far, Far));
}

bool Near(const TPathPoint& point, double x, double z, double tolerance)
{
    return std::fabs(point.X - x) <= tolerance && std::fabs(point.Z - z) <= tolerance;
}

void InvertSegment(TPlanCanvas& canvas, const TPathPoint& from, const TPathPoint& to)
{
    canvas.InvertLine(ClampedPixel(from.X), ClampedPixel(from.Z), ClampedPixel(to.X), ClampedPixel(to.Z));
}

// The hollow square of a control point: columns x-6 .. x+5, rows z-6 .. z+5.
void InvertSquare(TPlanCanvas& canvas, const TPathPoint& point)
{
    const int x = ClampedPixel(point.X), z = ClampedPixel(point.Z);
    canvas.InvertFrame(x - SquareHalfSize, z - SquareHalfSize, x + SquareHalfSize, z + SquareHalfSize);
}

void MoveTo(TPathPoint& point, int X, int Y)
{
    point.X = static_cast<float>(X);
    point.Z = static_cast<float>(Y);
}
}  // namespace

void TPathModel::PathBoxPaint()
{
    const int N = std::clamp(FPointCount, 0, MaxPathPoints);
    for (int i = 1; i <= N - 1; ++i) {
        InvertSegment(Canvas, FControlPoints[i], FControlPoints[i + 1]);
        InvertSegment(Canvas, FControlPoints[i], FViewPoints[i]);
    }
    if (N >= 1) InvertSegment(Canvas, FControlPoints[N], FViewPoints[N]);
    for (int i = 1; i <= N; ++i) InvertSquare(Canvas, FControlPoints[i]);
}

void TPathModel::ToggleLine(const TPathPoint& from, const TPathPoint& to)
{
    InvertSegment(Canvas, from, to);
}

void TPathModel::ToggleSelection()
{
    const int S = FSelected;
    if (S < 1 || S > MaxPathPoints) return;  // no point selected: no marks
    const int N = FPointCount;
    InvertSquare(Canvas, FControlPoints[S]);
    if (N <= 1) return;
    if (S > 1) ToggleLine(FControlPoints[S], FControlPoints[S - 1]);
    if (S < N && S < MaxPathPoints) ToggleLine(FControlPoints[S], FControlPoints[S + 1]);
    ToggleLine(FControlPoints[S], FViewPoints[S]);
}

void TPathModel::PathBoxMouseDown(TMouseButton button, const TShiftState& state, int X, int Y)
{
    FMouseDown = true;
    FEditTarget = false;

    const bool shiftLeftOnly = state.Shift && state.Left && !state.Alt && !state.Ctrl && !state.Right &&
                               !state.Middle && !state.Double;
    const bool target = button != TMouseButton::Left || shiftLeftOnly;
    const int N = std::clamp(FPointCount, 0, MaxPathPoints);

    if (!target) {
        for (int i = 1; i <= N; ++i) {
            if (!Near(FControlPoints[i], X, Y, GrabTolerance)) continue;
            FSelected = i;
            ToggleSelection();
            MoveTo(FControlPoints[i], X, Y);  // its view point stays
            FPointMoved = true;
            SetPointHeights(i);
            ToggleSelection();
            return;
        }
        if (FPointCount < FMaxPoints && FPointCount < MaxPathPoints) {
            const int added = ++FPointCount;
            MoveTo(FControlPoints[added], X, Y);
            MoveTo(FViewPoints[added], X, Y);
            FPointMoved = false;
            FSelected = added;
            SetPointHeights(added);
            ToggleSelection();
        }
    } else {
        FEditTarget = true;
        for (int i = 1; i <= N; ++i) {
            if (!Near(FViewPoints[i], X, Y, GrabTolerance)) continue;
            FSelected = i;
            ToggleSelection();
            MoveTo(FViewPoints[i], X, Y);
            ToggleSelection();
            return;
        }
    }
    if (FPointCount >= FMinPoints) Controls.SetGenerateEnabled(true);
}

void TPathModel::PathBoxMouseMove(int X, int Y)
{
    if (!FMouseDown) return;
    const int S = FSelected;
    if (S < 1 || S > MaxPathPoints) return;  // nothing was ever selected: nothing to move or show

    ToggleSelection();
    X = std::clamp(X, 0, std::max(Terrain.PlanWidth(), 0));
    Y = std::clamp(Y, 0, std::max(Terrain.PlanHeight(), 0));
    if (FEditTarget) {
        MoveTo(FViewPoints[S], X, Y);
    } else {
        // Judged on the positions before this move.
        if (Near(FViewPoints[S], FControlPoints[S].X, FControlPoints[S].Z, FollowTolerance))
            MoveTo(FViewPoints[S], X, Y);
        MoveTo(FControlPoints[S], X, Y);
        SetPointHeights(S);
    }
    ToggleSelection();
}

void TPathModel::PathBoxMouseUp()
{
    FMouseDown = false;
    RebuildProfile(FPointMoved);
    if (FPointCount > 3) GeneratePath();
}
