// The built-in terrain served when no file is given: 513 x 385 cells of 30 m, hills and ridges cut by
// a winding river valley, elevations from 120 m to 1450 m. The same every run, on every machine.
#pragma once

#include <vector>

#include "host/dem/host_terrain.h"

constexpr int DemoTerrainWidth = 513;
constexpr int DemoTerrainDepth = 385;
constexpr double DemoTerrainCellSize = 30.0;   // metres
constexpr double DemoTerrainLowest = 120.0;    // metres
constexpr double DemoTerrainHighest = 1450.0;  // metres

// The elevations, row-major, row 0 at the north edge.
std::vector<float> DemoTerrainHeights();

// The demo terrain as served (longer side at most maxSize cells, 0 for no limit). World X runs from
// 0 at the west edge, Z from 0 at the north edge, both in metres.
THostTerrain MakeDemoTerrain(int maxSize);
