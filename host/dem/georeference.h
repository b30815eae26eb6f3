// World X and Z, in metres, of a raster's edges.
//
// X runs east along the columns: WorldMinX is the left (west) edge, WorldMaxX the right edge.
// Z runs south down the rows: WorldMinZ is the top (north) row's edge, WorldMaxZ the bottom row's,
// and Z is the negated northing, so that X east, Y up and Z south form a right-handed frame and a
// north-up raster has WorldMinZ < WorldMaxZ. Rasters reach here north up (see NorthUp).
//   projected rasters (and those warped onto square cells): the transform's coordinates in metres
//     (X = easting, Z = -northing);
//   geographic rasters served with their own cells: metres east (X) and south (Z) of the raster's
//     centre, from the ellipsoid's radii of curvature at the centre's latitude;
//   rasters without georeferencing: one metre per cell, X = column and Z = row from the top-left corner.
// Large coordinates are then moved to a local origin (PlaceOrigin).
#pragma once

#include <string>

#include "host/dem/host_terrain.h"
#include "host/dem/raster_source.h"
#include "host/dem/terrain_loader.h"

// Metres on the ground per map unit along a row (X) and along a column (Y) at the centre of a raster
// `height` rows tall:
// for a geographic raster from the ellipsoid at the centre's latitude, otherwise MetresPerUnit (1 for
// rasters without georeferencing).
struct TGroundScale {
    double X;
    double Y;
};
TGroundScale GroundScaleAtCentre(const TRasterGeoreference& georeference, int height);

// Sets the world extents and cell sizes of `terrain` (already Width x Depth at the served size) for a
// source raster of sourceWidth x sourceHeight cells. Throws THostError, naming `name`, for a rotated
// or sheared geotransform.
void SetWorldExtents(THostTerrain& terrain, const TRasterGeoreference& georeference, int sourceWidth, int sourceHeight,
                     const std::string& name);

// With TOriginRule::Local and a world bound beyond LocalOriginThreshold in magnitude, moves the world
// coordinates to the origin at the north-west corner (WorldMinX, WorldMinZ) rounded to the nearest
// whole kilometre and records it in OriginX and OriginZ; otherwise leaves the terrain as it is.
void PlaceOrigin(THostTerrain& terrain, TOriginRule rule);
