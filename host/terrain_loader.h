// Turns a raster into the terrain the host serves: served size, no-data fill, bounds, world extents.
#pragma once

#include "host/host_terrain.h"
#include "host/raster_source.h"

#include <string>

// Reads `source` whole at the served size (longer side at most maxSize cells, 0 for no limit; area
// average when smaller). No-data cells get the lowest valid elevation, so the colour map and the
// profile show them as the terrain's lowest ground. Throws THostError for a grid too large for the
// plug-in interface, a raster without a single valid cell, or one without relief.
THostTerrain LoadTerrain(TRasterSource& source, int maxSize);

// Opens `path` (an .asc through our own reader, anything else through GDAL) and loads it as above.
// band: 1-based, 0 when not chosen. Throws THostError naming the file and the reason.
THostTerrain LoadTerrainFile(const std::string& path, int band, int maxSize);
