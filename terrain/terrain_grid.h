// The three coordinate spaces of a run: plan-view pixels, grid cells and world X/Z.
#pragma once

#include <cstdint>

#include "plugin/kelmsdkdef.h"

struct TGridCell {
    int64_t Column;
    int64_t Row;
    int64_t Index;  // Row * Width + Column; may lie outside the grid
    bool Representable;  // false when the position maps beyond any integer cell (NaN, huge values)
};

struct TWorldXZ {
    double X;
    double Z;
};

// Rounds to the nearest integer, halves to the even neighbour (the default rounding mode).
double RoundHalfEven(double value);

// A view of the terrain of one run. It owns nothing: the run owns TerrainInfo and HeightGrid, and the
// plan size follows the present size of PathBox.
class TTerrainGrid {
public:
    TTerrainGrid(const TTerrainInfo& info, const float* heightGrid);

    void SetPlanSize(int width, int height);
    int PlanWidth() const { return PlanW; }
    int PlanHeight() const { return PlanH; }
    const TTerrainInfo& Info() const { return TerrainInfo; }
    const float* Heights() const { return HeightGrid; }

    // column := Round((px / W) * Width), row := Round((pz / H) * Depth); not clamped.
    TGridCell PlanToCell(double px, double pz) const;
    // X := (px / W) * (WorldMaxX - WorldMinX) + WorldMinX, Z likewise; not clamped.
    TWorldXZ PlanToWorld(double px, double pz) const;
    // Elevation of the cell under a plan-view position, 0.0 when that cell lies outside the grid or
    // holds NaN or an infinity.
    double HeightUnder(double px, double pz) const;

private:
    const TTerrainInfo& TerrainInfo;
    const float* HeightGrid;
    int PlanW = 0;
    int PlanH = 0;
};
