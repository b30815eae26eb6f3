// The plan view of the dialog as the flight tools need it: its size for a grid, and the mapping of
// its pixels to world X and Z, the same arithmetic as the dialog's.
#pragma once

#include <cstdint>

// The plan view's longer side in pixels: the width of the frame the dialog fits the map into.
inline constexpr int PlanViewSide = 321;

struct TPlanSize {
    int Width = 0;
    int Height = 0;
};

// The size the dialog gives its plan view for a grid of gridWidth x gridDepth cells: the longer side
// PlanViewSide pixels, the other in the grid's proportion rounded to the nearest integer (halves to
// even), at least 1.
TPlanSize PlanSizeOf(int32_t gridWidth, int32_t gridDepth);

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
