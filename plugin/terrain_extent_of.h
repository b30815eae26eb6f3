// The part of the host's terrain description that the dialog and the terrain views use.
#pragma once

#include "plugin/kelmsdkdef.h"
#include "terrain/terrain_grid.h"

inline TTerrainExtent TerrainExtentOf(const TTerrainInfo& info)
{
    TTerrainExtent extent;
    extent.Width = info.Width;
    extent.Depth = info.Depth;
    extent.MinElevation = info.MinElevation;
    extent.MaxElevation = info.MaxElevation;
    extent.WorldMinX = info.WorldMinX;
    extent.WorldMinZ = info.WorldMinZ;
    extent.WorldMaxX = info.WorldMaxX;
    extent.WorldMaxZ = info.WorldMaxZ;
    return extent;
}
