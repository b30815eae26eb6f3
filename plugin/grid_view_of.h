// The host's terrain description as the rest of the plug-in reads it: turned into the grid view once,
// where the record enters.
#pragma once

#include "grid/grid_view.h"
#include "plugin/kelmsdkdef.h"

// The view of `heights`, the Width x Depth grid that goes with `info`.
inline TGridView GridViewOf(const TTerrainInfo& info, const float* heights)
{
    TGridView grid;
    grid.Width = info.Width;
    grid.Depth = info.Depth;
    grid.Heights = heights;
    grid.WorldMinX = info.WorldMinX;
    grid.WorldMaxX = info.WorldMaxX;
    grid.WorldMinZ = info.WorldMinZ;
    grid.WorldMaxZ = info.WorldMaxZ;
    grid.MinElevation = info.MinElevation;
    grid.MaxElevation = info.MaxElevation;
    return grid;
}
