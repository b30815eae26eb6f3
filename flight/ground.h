// The ground surface of a height grid, one definition for every flight tool and the renderer.
//
// Cell (column i, row j) has its elevation at its centre, world X = WorldMinX + (i + 0.5) * (WorldMaxX -
// WorldMinX) / Width and Z = WorldMinZ + (j + 0.5) * (WorldMaxZ - WorldMinZ) / Depth. Between centres
// the ground is bilinear in the four surrounding centres; between the outermost centres and the grid's
// edge it takes the value at the nearest point of the centres' hull; beyond the edges there is none.
#pragma once

#include <cstdint>
#include <optional>

// A height grid and its world bounds. The grid is not owned: it must outlive every TGround on it.
struct TGroundGrid {
    const float* Heights = nullptr;  // Width x Depth elevations, row-major, row 0 along WorldMinZ
    int32_t Width = 0;               // columns, along X
    int32_t Depth = 0;               // rows, along Z
    double WorldMinX = 0;            // X of the grid's first (west) column edge
    double WorldMaxX = 0;            // X of its last column edge
    double WorldMinZ = 0;            // Z of the grid's first (north) row edge
    double WorldMaxZ = 0;            // Z of its last row edge
};

class TGround {
public:
    explicit TGround(const TGroundGrid& grid);

    // The ground's height at world X, Z; nothing outside the grid's edges (the edges themselves
    // belong to it), for a grid without cells, and where a cell around the point holds no finite
    // number.
    std::optional<double> HeightAt(double x, double z) const;

    // Whether world X, Z lies on the grid, its edges included.
    bool Contains(double x, double z) const;

    // World X of column i's centre, Z of row j's centre.
    double ColumnCentreX(int32_t column) const;
    double RowCentreZ(int32_t row) const;

    const TGroundGrid& Grid() const { return FGrid; }

private:
    // The position along one axis in cells from the grid's first edge: 0 at that edge, `cells` at
    // the other; nothing beyond either edge.
    static std::optional<double> CellPosition(double world, double minEdge, double maxEdge, int32_t cells);

    TGroundGrid FGrid;
};
