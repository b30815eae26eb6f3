// World positions of the served terrain as longitude and latitude (WGS 84), through GDAL/OGR's
// coordinate transformation from the terrain's spatial reference.
#pragma once

#include <vector>

#include "flight/frame_export.h"
#include "host/dem/host_terrain.h"

// A world position: X and Z as the host serves them, Y the height.
struct TWorldPosition {
    double X, Y, Z;
};

// Each position's longitude, latitude and height. Throws THostError when the terrain has no spatial
// reference (the demo terrain, rasters without georeferencing or in degrees) or the transformation
// fails.
std::vector<TGeoPosition> ToLongitudeLatitude(const std::vector<TWorldPosition>& positions, const THostTerrain& terrain,
                                              const std::string& source);
