// Land beyond the terrain's grid: a second, coarser elevation raster (any GDAL reads, opened through
// the terrain's checks) warped into the terrain's spatial reference and world coordinates at its own
// resolution, for the renderer to draw wherever the grid ends.
#pragma once

#include <string>

#include "host/dem/host_terrain.h"

// The surround over the (exaggerated) terrain, its heights scaled by `heightFactor` about the
// terrain's lowest elevation as the terrain's were. Throws THostError "--surround PATH: ..." for a
// file that is no raster, has no spatial reference (or the terrain none), or does not overlap the
// terrain.
THostTerrain LoadSurround(const std::string& path, const THostTerrain& terrain, double heightFactor);
