// Turns a raster into the terrain the host serves: north up, square ground cells, served size, voids
// filled, bounds, world extents and a local origin for large coordinates.
#pragma once

#include <string>

#include "host/dem/georeference.h"
#include "host/dem/host_terrain.h"
#include "host/dem/raster_source.h"

// What no-data cells become.
enum class TNoDataRule {
    FillInside,  // voids enclosed by data filled as Fill does; no-data reaching the raster's edge Lowest
    Fill,        // GDAL's no-data filling: inverse-distance interpolation from the edges of each void
    Lowest,      // the lowest valid elevation
};

// How a raster is served; the defaults are what a user gets without options.
struct TTerrainChoices {
    int Band = 0;            // 1-based; 0 when not chosen
    int MaxSize = 0;         // longest side of the served grid; 0 for the raster's own size
    bool KeepCells = false;  // serve the raster's cells even when they are not square on the ground
    TNoDataRule NoData = TNoDataRule::FillInside;
    TOriginRule Origin = TOriginRule::Local;
};

// Reads `source` whole at the served size (longer side at most MaxSize cells; area average when
// smaller), fills its no-data cells and places its world coordinates. Throws THostError for a grid too
// large for the plug-in interface (before the grid is allocated), a raster without a single valid
// cell, or one without relief.
THostTerrain LoadTerrain(TRasterSource& source, const TTerrainChoices& choices);

// Opens `path` (an .asc through our own reader, anything else through GDAL), warps it onto square
// cells when its cells are not square on the ground (unless KeepCells), and loads it as above.
// Throws THostError naming the file and the reason.
THostTerrain LoadTerrainFile(const std::string& path, const TTerrainChoices& choices);

// The same with the default choices but for the band (0 when not chosen) and the served size (0 for the
// raster's own).
THostTerrain LoadTerrainFile(const std::string& path, int band, int maxSize);
