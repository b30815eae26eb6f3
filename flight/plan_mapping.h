// The plan view of the dialog as the flight tools need it: its size for a grid, and the mapping of
// its pixels to world X and Z, the same arithmetic as the dialog's.
#pragma once

#include <cstdint>

#include "util/fitted_size.h"

// The plan view's longer side in pixels: the width of the frame the dialog fits the map into.
inline constexpr int PlanViewSide = 321;

using TPlanSize = TFittedSize;

// The size the dialog gives its plan view for a grid of gridWidth x gridDepth cells (FitLongerSide to
// PlanViewSide pixels).
inline TPlanSize PlanSizeOf(int32_t gridWidth, int32_t gridDepth)
{
    return FitLongerSide(gridWidth, gridDepth, PlanViewSide);
}

// Plan-view pixels to world X and Z: X := (px / W) * (WorldMaxX - WorldMinX) + WorldMinX, Z likewise,
// in double, unclamped.
class TPlanMapping {
public:
    TPlanMapping(TPlanSize size, double worldMinX, double worldMaxX, double worldMinZ, double worldMaxZ);

    double WorldX(double px) const;
    double WorldZ(double pz) const;
    TPlanSize Size() const { return FSize; }

private:
    TPlanSize FSize;
    double FWorldMinX, FWorldMaxX, FWorldMinZ, FWorldMaxZ;
};
