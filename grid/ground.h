// The ground surface of a height grid, one definition for every flight tool; the renderer's ray
// caster meets the same surface.
//
// Cell (column i, row j) has its elevation at its centre, world X = WorldMinX + (i + 0.5) * (WorldMaxX -
// WorldMinX) / Width and Z = WorldMinZ + (j + 0.5) * (WorldMaxZ - WorldMinZ) / Depth. Between centres
// the ground is bilinear in the four surrounding centres; between the outermost centres and the grid's
// edge it takes the value at the nearest point of the centres' hull; beyond the edges there is none.
#pragma once

#include <cstdint>
#include <optional>

#include "grid/grid_view.h"

class TGround {
public:
    // The grid's heights must outlive the ground.
    explicit TGround(const TGridView& grid);

    // The ground's height at world X, Z; nothing outside the grid's edges (the edges themselves
    // belong to it), for a grid without cells, and where a cell around the point holds no finite
    // number.
    std::optional<double> HeightAt(double x, double z) const;

    // Whether world X, Z lies on the grid, its edges included.
    bool Contains(double x, double z) const;

    // World X of column i's centre, Z of row j's centre.
    double ColumnCentreX(int32_t column) const;
    double RowCentreZ(int32_t row) const;

    const TGridView& Grid() const { return FGrid; }

private:
    // The position along one axis in cells from the grid's first edge: 0 at that edge, `cells` at
    // the other; nothing beyond either edge.
    static std::optional<double> CellPosition(double world, double minEdge, double maxEdge, int32_t cells);

    TGridView FGrid;
};
