// The size of a picture of a grid whose longer side is given: the rule by which the plan view is fitted
// to a terrain, shared by the map the dialog shows and the tools that map plan-view pixels to the world.
#pragma once

#include <cstdint>

struct TFittedSize {
    int Width = 0;
    int Height = 0;
};

// The longer side of a gridWidth x gridDepth grid becomes `side` pixels (both sides, for a square
// grid) and the other side follows the grid's proportion, rounded to the nearest integer (halves to
// even); either side is at least 1, so that a grid too elongated for a pixel still shows a line.
TFittedSize FitLongerSide(int32_t gridWidth, int32_t gridDepth, int side);
