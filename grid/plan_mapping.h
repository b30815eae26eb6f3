// The three coordinate spaces of a run: plan-view pixels, grid cells and world X/Z, mapped once for the
// dialog, the flight tools and the player's plan.
#pragma once

#include <cstdint>

#include "grid/grid_view.h"
#include "grid/plan_fit.h"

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

// A position on the plan view in pixels: x to the right, z downwards, 0 at the top-left corner.
struct TPlanXZ {
    double X;
    double Z;
};

// A plan view of W x H pixels over a grid: pixel (0, 0) lies at (WorldMinX, WorldMinZ) and pixel
// (W, H) at (WorldMaxX, WorldMaxZ). It keeps a copy of the view; the grid's owner keeps the heights.
class TPlanMapping {
public:
    // The plan view the dialog gives the grid (PlanSizeOf).
    explicit TPlanMapping(const TGridView& grid);
    TPlanMapping(const TGridView& grid, TPlanSize size);

    // The dialog's plan view follows the present size of PathBox.
    void SetPlanSize(int width, int height);
    int PlanWidth() const { return FSize.Width; }
    int PlanHeight() const { return FSize.Height; }
    TPlanSize PlanSize() const { return FSize; }
    const TGridView& Grid() const { return FGrid; }

    // column := Round((px / W) * Width), row := Round((pz / H) * Depth); not clamped.
    TGridCell PlanToCell(double px, double pz) const;
    // X := (px / W) * (WorldMaxX - WorldMinX) + WorldMinX, Z likewise; not clamped.
    TWorldXZ PlanToWorld(double px, double pz) const;
    // px := (x - WorldMinX) / (WorldMaxX - WorldMinX) * W, pz likewise; not clamped.
    TPlanXZ WorldToPlan(double x, double z) const;
    // Elevation of the cell under a plan-view position, 0.0 when that cell lies outside the grid or
    // holds NaN or an infinity.
    double HeightUnder(double px, double pz) const;

private:
    TGridView FGrid;
    TPlanSize FSize;
};
