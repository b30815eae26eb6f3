// terrain-host lift: a flight's camera raised where it is too close to the ground.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/dem/terrain_options.h"

struct TLiftOptions {
    std::string Script;
    TTerrainOptions Terrain;
    std::optional<double> MinClearance;  // the least height of the camera above the ground
    std::string Out;                     // the new script
    bool Help = false;
};

// Throws THostError for unknown options, malformed or missing values, a missing script, minimum or
// output.
TLiftOptions ParseLiftOptions(const std::vector<std::string>& arguments);

int RunLiftCommand(const std::vector<std::string>& arguments);
