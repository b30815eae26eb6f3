// World X and Z, in metres, of a raster's edges.
//
// X runs east along the columns: WorldMinX is the left (west) edge, WorldMaxX the right edge.
// Z runs south down the rows: WorldMinZ is the top (north) row's edge, WorldMaxZ the bottom row's,
// and Z is the negated northing, so that X east, Y up and Z south form a right-handed frame and a
// north-up raster has WorldMinZ < WorldMaxZ.
//   projected rasters: the geotransform's coordinates in metres (X = easting, Z = -northing);
//   geographic rasters: metres east (X) and south (Z) of the raster's centre, from the ellipsoid's
//     radii of curvature at the centre's latitude;
//   rasters without georeferencing: one metre per cell, X = column and Z = row from the top-left corner.
#pragma once

#include "host/host_terrain.h"
#include "host/raster_source.h"

#include <string>

// Sets the world extents and cell sizes of `terrain` (already Width x Depth at the served size) for a
// source raster of sourceWidth x sourceHeight cells. Throws THostError, naming `name`, for a rotated
// or sheared geotransform.
void SetWorldExtents(THostTerrain& terrain, const TRasterGeoreference& georeference, int sourceWidth,
                     int sourceHeight, const std::string& name);
