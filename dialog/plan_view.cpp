// The plan-view overlay and its press, move and release handlers.
//
// The overlay is drawn by inverting pixels, so a dragged point's marks are erased by drawing them
// again at their old place and then drawn at the new one; the plan view itself is never repainted
// during a drag.
#include <algorithm>
#include <cmath>

#include "dialog/path_controls.h"
#include "dialog/path_model.h"
#include "dialog/plan_canvas.h"
#include "grid/plan_mapping.h"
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
}  // namespace

void TPathModel::PathBoxPaint()
{
    const TPathPoint* const control = FPathState.ControlPoints();
    const TPathPoint* const view = FPathState.ViewPoints();
    const int N = std::clamp(FPathState.PointCount(), 0, MaxPathPoints);
    for (int i = 1; i <= N - 1; ++i) {
        InvertSegment(FCanvas, control[i], control[i + 1]);
        InvertSegment(FCanvas, control[i], view[i]);
    }
    if (N >= 1) InvertSegment(FCanvas, control[N], view[N]);
    for (int i = 1; i <= N; ++i) InvertSquare(FCanvas, control[i]);
}

void TPathModel::ToggleLine(const TPathPoint& from, const TPathPoint& to)
{
    InvertSegment(FCanvas, from, to);
}

void TPathModel::ToggleSelection()
{
    const int S = FPathState.Selected();
    if (S < 1 || S > MaxPathPoints) return;  // no point selected: no marks
    const int N = FPathState.PointCount();
    const TPathPoint* const control = FPathState.ControlPoints();
    InvertSquare(FCanvas, control[S]);
    if (N <= 1) return;
    if (S > 1) ToggleLine(control[S], control[S - 1]);
    if (S < N && S < MaxPathPoints) ToggleLine(control[S], control[S + 1]);
    ToggleLine(control[S], FPathState.ViewPoints()[S]);
}

void TPathModel::PathBoxMouseDown(TMouseButton button, const TShiftState& state, int X, int Y)
{
    FMouseDown = true;
    FEditTarget = false;

    const bool shiftLeftOnly =
        state.Shift && state.Left && !state.Alt && !state.Ctrl && !state.Right && !state.Middle && !state.Double;
    const bool target = button != TMouseButton::Left || shiftLeftOnly;
    const int N = std::clamp(FPathState.PointCount(), 0, MaxPathPoints);
    const auto x = static_cast<float>(X), z = static_cast<float>(Y);

    if (!target) {
        for (int i = 1; i <= N; ++i) {
            if (!Near(FPathState.ControlPoints()[i], X, Y, GrabTolerance)) continue;
            FPathState.Grab(i);
            ToggleSelection();
            FPathState.MoveControlPoint(i, x, z);  // its view point stays
            FPointMoved = true;
            SetPointHeights(i);
            ToggleSelection();
            return;
        }
        if (const int added = FPathState.AppendPair(x, z)) {
            FPointMoved = false;
            SetPointHeights(added);
            ToggleSelection();
        }
    } else {
        FEditTarget = true;
        for (int i = 1; i <= N; ++i) {
            if (!Near(FPathState.ViewPoints()[i], X, Y, GrabTolerance)) continue;
            FPathState.Grab(i);
            ToggleSelection();
            FPathState.MoveViewPoint(i, x, z);
            ToggleSelection();
            return;
        }
    }
    if (FPathState.PointCount() >= FPathState.MinPoints()) FControls.SetGenerateEnabled(true);
}

void TPathModel::PathBoxMouseMove(int X, int Y)
{
    if (!FMouseDown) return;
    const int S = FPathState.Selected();
    if (S < 1 || S > MaxPathPoints) return;  // nothing was ever selected: nothing to move or show

    ToggleSelection();
    X = std::clamp(X, 0, std::max(FTerrain.PlanWidth(), 0));
    Y = std::clamp(Y, 0, std::max(FTerrain.PlanHeight(), 0));
    const auto x = static_cast<float>(X), z = static_cast<float>(Y);
    if (FEditTarget) {
        FPathState.MoveViewPoint(S, x, z);
    } else {
        // Judged on the positions before this move.
        const TPathPoint& control = FPathState.ControlPoints()[S];
        if (Near(FPathState.ViewPoints()[S], control.X, control.Z, FollowTolerance)) FPathState.MoveViewPoint(S, x, z);
        FPathState.MoveControlPoint(S, x, z);
        SetPointHeights(S);
    }
    ToggleSelection();
}

void TPathModel::PathBoxMouseUp()
{
    FMouseDown = false;
    RebuildProfile(FPointMoved);
    if (FPathState.PointCount() > 3) GeneratePath();
}
