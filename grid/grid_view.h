// A height grid with its world bounds and elevation range: the terrain as every floor reads it.
#pragma once

#include <cstdint>

// A read-only view; it owns nothing, and the grid's owner keeps the heights while a view is in use.
struct TGridView {
    int32_t Width = 0;               // columns, along world X
    int32_t Depth = 0;               // rows, along world Z
    const float* Heights = nullptr;  // Width x Depth elevations, row-major, row 0 along WorldMinZ
    double WorldMinX = 0;            // world X of the grid's left (west) edge
    double WorldMaxX = 0;            // world X of its right (east) edge
    double WorldMinZ = 0;            // world Z of the grid's top (north) edge
    double WorldMaxZ = 0;            // world Z of its bottom (south) edge
    double MinElevation = 0;         // lowest elevation (elevation units)
    double MaxElevation = 0;         // highest elevation (elevation units)
};
