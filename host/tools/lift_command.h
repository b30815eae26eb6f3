// terrain-host lift: a flight's camera raised where it is too close to the ground, or held a
// clearance above it all along; each target rises with its camera.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/dem/terrain_options.h"

struct TLiftOptions {
    std::string Script;
    TTerrainOptions Terrain;
    std::optional<double> MinClearance;   // the least height of the camera above the ground
    std::optional<double> TerrainFollow;  // or the height the camera holds above the ground all along
    std::optional<double> MaxGrade;       // the steepest climb or descent of the terrain-following camera
    std::string Out;                      // the new script
    bool Help = false;
};

// Throws THostError for unknown options, malformed or missing values, a missing script or output,
// neither or both of the minimum and the terrain following, and clearances out of range.
TLiftOptions ParseLiftOptions(const std::vector<std::string>& arguments);

int RunLiftCommand(const std::vector<std::string>& arguments);
