// The size of the plan view for a grid: the rule by which the dialog fits its map into the plan view's
// frame, followed by the tools that map plan-view pixels to the world.
#pragma once

#include <cstdint>

// The side of the dialog's square plan-view frame in pixels, into which the map's longer side is fitted.
inline constexpr int PlanViewSide = 321;

struct TPlanSize {
    int Width = 0;
    int Height = 0;
};

// The longer side of a gridWidth x gridDepth grid becomes `side` pixels (both sides, for a square
// grid) and the other side follows the grid's proportion, rounded to the nearest integer (halves to
// even); either side is at least 1, so that a grid too elongated for a pixel still shows a line.
TPlanSize FitLongerSide(int32_t gridWidth, int32_t gridDepth, int side);

// The plan view the dialog gives a grid of gridWidth x gridDepth cells.
inline TPlanSize PlanSizeOf(int32_t gridWidth, int32_t gridDepth)
{
    return FitLongerSide(gridWidth, gridDepth, PlanViewSide);
}
