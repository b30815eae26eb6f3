// The three coordinate spaces of a run: plan-view pixels, grid cells and world X/Z.
#pragma once

#include <cstdint>

// What the terrain views need of the host's terrain description: the grid's size, its elevation
// range and its world extents.
struct TTerrainExtent {
    int32_t Width = 0;          // grid columns, along X (cells)
    int32_t Depth = 0;          // grid rows, along Z (cells)
    double MinElevation = 0.0;  // lowest elevation (elevation units)
    double MaxElevation = 0.0;  // highest elevation (elevation units)
    double WorldMinX = 0.0;     // world X of the grid's left edge
    double WorldMinZ = 0.0;     // world Z of the grid's top edge
    double WorldMaxX = 0.0;     // world X of the grid's right edge
    double WorldMaxZ = 0.0;     // world Z of the grid's bottom edge
};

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

// A view of the terrain of one run. It owns nothing: its owner keeps the extent and HeightGrid, and
// the plan size follows the present size of PathBox.
class TTerrainGrid {
public:
    TTerrainGrid(const TTerrainExtent& extent, const float* heightGrid);

    void SetPlanSize(int width, int height);
    int PlanWidth() const { return PlanW; }
    int PlanHeight() const { return PlanH; }
    const TTerrainExtent& Extent() const { return TerrainExtent; }
    const float* Heights() const { return HeightGrid; }

    // column := Round((px / W) * Width), row := Round((pz / H) * Depth); not clamped.
    TGridCell PlanToCell(double px, double pz) const;
    // X := (px / W) * (WorldMaxX - WorldMinX) + WorldMinX, Z likewise; not clamped.
    TWorldXZ PlanToWorld(double px, double pz) const;
    // Elevation of the cell under a plan-view position, 0.0 when that cell lies outside the grid or
    // holds NaN or an infinity.
    double HeightUnder(double px, double pz) const;

private:
    const TTerrainExtent& TerrainExtent;
    const float* HeightGrid;
    int PlanW = 0;
    int PlanH = 0;
};
