// The three coordinate spaces of a run: plan-view pixels, grid cells and world X/Z.
#pragma once

#include <cstdint>

#include "grid/grid_view.h"

struct TGridCell {
    int64_t Column;
    int64_t Row;
    int64_t Index;       // Row * Width + Column; may lie outside the grid
    bool Representable;  // false when the position maps beyond any integer cell (NaN, huge values)
};

struct TWorldXZ {
    double X;
    double Z;
};

// The terrain of one run under the plan view. The grid's owner keeps its heights, and the plan size
// follows the present size of PathBox.
class TTerrainGrid {
public:
    explicit TTerrainGrid(const TGridView& grid);

    void SetPlanSize(int width, int height);
    int PlanWidth() const { return PlanW; }
    int PlanHeight() const { return PlanH; }
    const TGridView& Grid() const { return FGrid; }

    // column := Round((px / W) * Width), row := Round((pz / H) * Depth); not clamped.
    TGridCell PlanToCell(double px, double pz) const;
    // X := (px / W) * (WorldMaxX - WorldMinX) + WorldMinX, Z likewise; not clamped.
    TWorldXZ PlanToWorld(double px, double pz) const;
    // Elevation of the cell under a plan-view position, 0.0 when that cell lies outside the grid or
    // holds NaN or an infinity.
    double HeightUnder(double px, double pz) const;

private:
    TGridView FGrid;
    int PlanW = 0;
    int PlanH = 0;
};
